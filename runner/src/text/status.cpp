/*
 * Builds the failure message for a test that returned a non-zero status, given in decimal.
 */
#include <string>

#include "verdict/status_text.hpp"

namespace verdict {

std::string nonzero_status_text(long long status) {
    return "the test returned a termination value with a non-zero status code (" +
           std::to_string(status) + ") which indicates a failure";
}

}  // namespace verdict
