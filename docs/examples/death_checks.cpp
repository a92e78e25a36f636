#include <cstdlib>
#include <iostream>
#include <vector>

#include "verdict/test.hpp"

namespace {

// Ends the process when the ledger it is given is corrupt.
void settle(const std::vector<int>& ledger) {
    if (ledger.empty()) {
        std::cerr << "fatal: the ledger is empty" << std::endl;
        std::abort();
    }
}

}  // namespace

VERDICT_TEST(settling_an_empty_ledger_ends_the_process) {
    VERDICT_CHECK_DEATH(settle({}), "the ledger is empty");
}

VERDICT_TEST(a_non_zero_exit_counts_as_a_death) {
    VERDICT_CHECK_DEATH(std::exit(3));
}
