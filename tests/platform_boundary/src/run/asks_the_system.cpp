// Asks the system itself instead of the platform room.
#include <unistd.h>

int page_size() {
    return static_cast<int>(sysconf(_SC_PAGESIZE));
}
