#include "verdict/registry.hpp"

#include <algorithm>
#include <forward_list>
#include <mutex>
#include <tuple>
#include <utility>
#include <variant>

#include "fatal.hpp"
#include "registry/order.hpp"
#include "registry/tables.hpp"
#include "verdict/label.hpp"

namespace verdict {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<TestDescriptor> tests;
    // What is wrong with the tables, told before any test runs.
    std::string table_problems;
    // A list, so a kept name never moves while the views of it are in use.
    std::forward_list<std::string> names;
    // Tables whose rows are listed when the tests are first read.
    std::vector<std::pair<TestDescriptor, RowLister>> listed_tables;
};

// Constructed on first use, so registrations from any translation unit's
// static initialisation find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

// Adds each row as a test, or the problems of the table's labels; under the lock.
void add_rows(Registry& r, const TestDescriptor& table, const std::vector<TableRow>& rows) {
    std::string problems = table_label_problems(table, rows);
    if (!problems.empty()) {
        r.table_problems += problems;
        return;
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
}

// Lists the rows of the tables registered with a row source, once.
void list_tables(Registry& r) {
    for (const auto& [table, list] : r.listed_tables) {
        std::vector<TableRow> rows;
        list(rows);
        add_rows(r, table, rows);
    }
    r.listed_tables.clear();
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
    Registry& r = registry();
    const std::scoped_lock lock(r.mutex);
    // Out of memory during static initialisation ends the program here.
    add_rows(r, table, rows);
    return true;
}

bool register_table(const TestDescriptor& table, RowLister list) noexcept {
    Registry& r = registry();
    const std::scoped_lock lock(r.mutex);
    r.listed_tables.emplace_back(table, list);
    return true;
}

bool register_typed_test(const TestDescriptor& test, std::string_view prefix,
                         std::string_view type) noexcept {
    std::string name;
    if (!prefix.empty()) {
        name += prefix;
        name += "::";
    }
    name += test.name;
    name += "::";
    // A type of a file's own (in an unnamed namespace) is named without it,
    // as g++ and clang spell that namespace.
    std::string spelled(type);
    for (const std::string_view unnamed : {"{anonymous}::", "(anonymous namespace)::"}) {
        for (auto at = spelled.find(unnamed); at != std::string::npos; at = spelled.find(unnamed))
            spelled.erase(at, unnamed.size());
    }
    name += test_label(spelled);
    TestDescriptor instance = test;
    instance.name = keep_name(std::move(name));
    return register_test(instance);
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
        list_tables(r);
        tests = r.tests;
        message = r.table_problems;
    }
    sort_by_name(tests);
    message += duplicate_names_message(tests);
    if (!message.empty()) exit_with_errors(message);
    return tests;
}

}  // namespace verdict
