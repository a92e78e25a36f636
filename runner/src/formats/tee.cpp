/*
 * Relays each event to two formats, first_ before second_, and keeps no state between events. Only
 * test_result does more than relay: it decides whether both formats can work on the same result
 * object.
 */
#include "formats/tee.hpp"

namespace verdict {

void TeeFormatter::run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    first_->run_start(test_count, shuffle_seed);
    second_->run_start(test_count, shuffle_seed);
}

void TeeFormatter::test_start(const TestDescriptor& test) {
    first_->test_start(test);
    second_->test_start(test);
}

void TeeFormatter::timeout(const TestDescriptor& test) {
    first_->timeout(test);
    second_->timeout(test);
}

void TeeFormatter::test_result(TestResult& result, const RunState& state) {
    if (!second_->takes_output()) {
        first_->test_result(result, state);
        second_->test_result(result, state);
        return;
    }
    // The copy is made before first_ runs, because the result is passed by mutable reference and
    // first_ may take the output out of it; copied afterwards, second_ could find it gone.
    TestResult copy = result;
    first_->test_result(result, state);
    second_->test_result(copy, state);
}

void TeeFormatter::run_end(const RunState& state) {
    first_->run_end(state);
    second_->run_end(state);
}

void TeeFormatter::list_start() {
    first_->list_start();
    second_->list_start();
}

void TeeFormatter::list_test(const TestDescriptor& test, ListedKind kind) {
    first_->list_test(test, kind);
    second_->list_test(test, kind);
}

void TeeFormatter::list_end(std::size_t tests, std::size_t benchmarks, std::size_t ignored) {
    first_->list_end(tests, benchmarks, ignored);
    second_->list_end(tests, benchmarks, ignored);
}

}  // namespace verdict
