/*
 * Fans each event of a run or listing out by plain calls on the caller's thread: a listener
 * returns from its hook before the next one hears the same event. With no listeners the hooks do
 * nothing.
 */
#include "events/listener_list.hpp"

namespace verdict {

// The loop walks listeners_ itself, so a hook must not add to this list: growth would invalidate
// the iterators.
void ListenerList::run_start(const RunStart& start) {
    for (const auto& listener : listeners_) listener->run_start(start);
}

void ListenerList::test_start(const TestDescriptor& test) {
    for (const auto& listener : listeners_) listener->test_start(test);
}

void ListenerList::timeout(const TestDescriptor& test) {
    for (const auto& listener : listeners_) listener->timeout(test);
}

void ListenerList::test_result(const TestResult& result) {
    for (const auto& listener : listeners_) listener->test_result(result);
}

void ListenerList::run_end(const RunSummary& summary) {
    for (const auto& listener : listeners_) listener->run_end(summary);
}

void ListenerList::list_start() {
    for (const auto& listener : listeners_) listener->list_start();
}

void ListenerList::list_test(const TestDescriptor& test, ListedKind kind) {
    for (const auto& listener : listeners_) listener->list_test(test, kind);
}

void ListenerList::list_end(const ListingCounts& counts) {
    for (const auto& listener : listeners_) listener->list_end(counts);
}

}  // namespace verdict
