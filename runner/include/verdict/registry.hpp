#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/descriptor.hpp"

namespace verdict {

// Adds a test during static initialisation; returns true so a namespace-scope
// `static const bool` can hold the call. The descriptor is copied; the texts it
// views must live as long as the process (literals, or names from keep_name).
bool register_test(const TestDescriptor& test) noexcept;

// A table's row: the label that names its test, and the row its body gets,
// which must live as long as the process.
struct TableRow {
    std::string label;
    const void* row;
};

// Registers each row as the test "TABLE::LABEL": a copy of `table` (its
// name, position and attributes) whose bound body gets the row as context.
// The rows must live as long as the process. A table whose labels cannot name
// its rows (empty, not ASCII letters, digits and `_`, or shared) registers no
// row, and registered_tests() then stops the program, naming each problem.
bool register_table(const TestDescriptor& table, const std::vector<TableRow>& rows) noexcept;

// Appends the rows of a table's row source.
using RowLister = void (*)(std::vector<TableRow>& rows);

// The same, with the rows listed when the registry is first read, after
// static initialisation: a table's rows may then be defined anywhere,
// including after the table, in another file, or by a function.
bool register_table(const TestDescriptor& table, RowLister list) noexcept;

// Registers one instance of a typed test: `test` named "NAME::TYPE", or
// "PREFIX::NAME::TYPE" with a prefix, TYPE being test_label of the type's
// name (verdict/label.hpp).
bool register_typed_test(const TestDescriptor& test, std::string_view prefix,
                         std::string_view type) noexcept;

// Keeps a generated name (a table row's "NAME::ROW") alive for the process and
// returns a view of it that stays valid.
[[nodiscard]] std::string_view keep_name(std::string name);

// Every registered test, in ascending byte order of name: the order a list
// written by hand would have. Two tests of one name end the program with a
// message that names both source positions, and status 101; so does a table
// with bad labels.
[[nodiscard]] std::vector<TestDescriptor> registered_tests();

// Runs the registered tests with the command line: the entry of a program
// that needs a main of its own (verdict::main provides one that calls this).
void run_registered(int argc, const char* const* argv);

// The same, returning the exit status (0, or 101 when a selected test failed)
// instead of ending the process with a failed run, so that main can read
// last_run_results() and decide. A command line the runner refuses, a run it
// cannot report, or a run that --fail-fast stopped (its tests may still be
// running) still ends the process with 101.
[[nodiscard]] int run_all_tests(int argc, const char* const* argv);
[[nodiscard]] int run_all_tests(std::vector<std::string> args);

// For a main that takes flags of its own. Either it hands the runner the
// arguments left for it (the program name first)...
void run_registered(std::vector<std::string> args);

// ...or it names the positions in argv (counted from 0, the program name
// being 0) of the arguments it consumed, and the runner reads the others.
void run_registered(int argc, const char* const* argv, std::span<const int> consumed);

}  // namespace verdict

#endif  // VERDICT_CXX20
