#include <cstdlib>

#include "verdict/test.hpp"
#include "verdict/thread.hpp"

VERDICT_TEST(needs_a_network) {
    const char* server = std::getenv("SHIPPING_API");
    if (server == nullptr) VERDICT_SKIP("SHIPPING_API is not set");
    VERDICT_CHECK(*server != '\0', "SHIPPING_API names a server");
}

VERDICT_TEST(workers_check_too) {
    // A check on a verdict::thread counts against this test; the thread
    // joins when it goes out of scope.
    verdict::thread worker([](int parcels) { VERDICT_CHECK_EQ(parcels % 2, 0); }, 4);
    worker.join();
}
