#include "verdict/registry.hpp"

#include <algorithm>
#include <forward_list>
#include <mutex>
#include <tuple>
#include <variant>

#include "fatal.hpp"
#include "registry/order.hpp"
#include "registry/tables.hpp"
#include "verdict/main.hpp"

namespace verdict {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<TestDescriptor> tests;
    // What is wrong with the tables, told before any test runs.
    std::string table_problems;
    // A list, so a kept name never moves while the views of it are in use.
    std::forward_list<std::string> names;
};

// Constructed on first use, so registrations from any translation unit's
// static initialisation find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool register_test(const TestDescriptor& test) noexcept {
    Registry& r = registry();
    const std::scoped_lock lock(r.mutex);
    // Out of memory during static initialisation ends the program here.
    r.tests.push_back(test);
    return true;
}

bool register_table(const TestDescriptor& table, const std::vector<TableRow>& rows) noexcept {
    // Out of memory during static initialisation ends the program here.
    std::string problems = table_label_problems(table, rows);
    Registry& r = registry();
    const std::scoped_lock lock(r.mutex);
    if (!problems.empty()) {
        r.table_problems += problems;
        return true;
    }
    for (const TableRow& row : rows) {
        TestDescriptor test = table;
        std::string name(table.name);
        name += "::";
        name += row.label;
        test.name = r.names.emplace_front(std::move(name));
        test.body = BoundBody{std::get<BoundBody>(table.body).fn, row.row};
        r.tests.push_back(test);
    }
    return true;
}

std::string_view keep_name(std::string name) {
    Registry& r = registry();
    const std::scoped_lock lock(r.mutex);
    return r.names.emplace_front(std::move(name));
}

std::vector<TestDescriptor> registered_tests() {
    std::vector<TestDescriptor> tests;
    std::string message;
    {
        Registry& r = registry();
        const std::scoped_lock lock(r.mutex);
        tests = r.tests;
        message = r.table_problems;
    }
    sort_by_name(tests);
    message += duplicate_names_message(tests);
    if (!message.empty()) exit_with_errors(message);
    return tests;
}

void run_registered(int argc, const char* const* argv) {
    test_main(std::vector<std::string>(argv, argv + argc), registered_tests(), std::nullopt);
}

}  // namespace verdict
