// A main that adds a listener of its own, which fails a test that leaves a
// parcel open, then reads the results of the run, passed or failed.

#include <iostream>
#include <memory>
#include <string>

#include "verdict/listener.hpp"
#include "verdict/registry.hpp"
#include "verdict/test.hpp"

namespace {

int open_parcels = 0;

// Fails each test that ends with more parcels open than it started with, and
// writes each failed check's place to standard error.
class OpenParcels final : public verdict::TestListener {
  public:
    void on_test_start(std::string_view /*name*/) override { at_start_ = open_parcels; }
    void on_check_failed(const verdict::CheckFailure& failure) override {
        std::cerr << "check failed at " << failure.file << ':' << failure.line << '\n';
    }
    void on_test_end(std::string_view /*name*/) override {
        if (open_parcels > at_start_) {
            verdict::fail_test(std::to_string(open_parcels - at_start_) + " parcel(s) left open");
        }
    }

  private:
    int at_start_ = 0;
};

}  // namespace

VERDICT_TEST(adds_up) {
    VERDICT_CHECK_EQ(2 + 2, 4);
}

VERDICT_TEST(closes_what_it_opens) {
    ++open_parcels;
    --open_parcels;
}

int main(int argc, char** argv) {
    verdict::add_listener(std::make_unique<OpenParcels>());
    const int status = verdict::run_all_tests(argc, argv);
    for (const verdict::TestRecord& result : verdict::last_run_results()) {
        if (!result.duration) continue;  // an ignored test never ran
        std::cerr << result.name << " took " << result.duration->count() << " ns\n";
    }
    return status;
}
