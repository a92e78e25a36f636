#include "run/test_thread.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "capture/capture.hpp"
#include "failure/report.hpp"
#include "run/outcome.hpp"
#include "run/test_guard.hpp"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

std::string current_exception_type() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string text = status == 0 ? name : type->name();
    std::free(name);
    return text;
}

// What is left of a text when memory ran out: a short fixed one, held in the
// string itself rather than on the heap.
template <class Make>
std::string or_out_of_memory(Make&& make) noexcept {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}

ReportPosition position_of(const TestDescriptor& test) {
    return {test.source_path, test.start_line, test.start_col};
}

// Runs the body, turning every way it can end into a BodyEnd.
BodyEnd run_body(const TestDescriptor& test, Bencher& bencher) {
    try {
        if (test.body.is_benchmark()) {
            test.body.bench(bencher);
            return {};
        }
        BodyResult result = test.body.test();
        if (result.ok()) return {};
        report_failure(*result.failure, position_of(test));
        return {true, std::move(result.failure), {}};
    } catch (CheckFailure& failure) {
        return {true, std::move(failure.message), {}};
    } catch (const std::exception& error) {
        report_failure(error.what(), position_of(test));
        return {true, or_out_of_memory([&] { return std::string(error.what()); }), {}};
    } catch (...) {
        std::string type = or_out_of_memory(current_exception_type);
        report_failure(or_out_of_memory([&] {
                           return "test failed with a value of type `" + type +
                                  "` that is not text";
                       }),
                       position_of(test));
        return {true, std::nullopt, std::move(type)};
    }
}

}  // namespace

TestResult run_test(const TestDescriptor& test, const RunFlags& flags) {
    TestResult result{&test, {}, std::nullopt, {}};
    const bool measure = flags.bench_as_bench && test.body.is_benchmark();
    Bencher bencher(measure ? Bencher::Mode::Measure : Bencher::Mode::Once);
    const auto start = Clock::now();
    BodyEnd end;
    {
        const TestGuard guard(test, flags.capture);
        std::optional<ScopedCapture> capture;
        if (flags.capture) capture.emplace(result.output);
        end = run_body(test, bencher);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    if (measure && !end.failed) {
        result.outcome = {OutcomeKind::Bench, {}, bencher.summary()};
        return result;
    }
    if (flags.timed) result.exec_time = elapsed;
    try {
        result.outcome = determine_outcome(test, end);
    } catch (const std::bad_alloc&) {
        result.outcome = {OutcomeKind::Failed};
    }
    return result;
}

RunFlags flags_of(const Options& options) {
    return {!options.nocapture, options.time_options.has_value(), options.run_benchmarks};
}

}  // namespace verdict
