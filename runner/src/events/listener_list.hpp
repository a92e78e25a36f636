#pragma once

#include <memory>
#include <vector>

#include "events/listener.hpp"

namespace verdict {

// Hands every event to each of its listeners in the order they were added.
class ListenerList final : public Listener {
  public:
    void add(std::unique_ptr<Listener> listener) { listeners_.push_back(std::move(listener)); }

    void run_start(const RunStart& start) override;
    void test_start(const TestDescriptor& test) override;
    void timeout(const TestDescriptor& test) override;
    void test_result(const TestResult& result) override;
    void run_end(const RunSummary& summary) override;

    void list_start() override;
    void list_test(const TestDescriptor& test, ListedKind kind) override;
    void list_end(const ListingCounts& counts) override;

  private:
    std::vector<std::unique_ptr<Listener>> listeners_;
};

}  // namespace verdict
