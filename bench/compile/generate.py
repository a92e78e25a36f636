#!/usr/bin/env python3
"""Writes a test file of COUNT tests for one runner: verdict, doctest, gtest or
catch2. KIND (default "equality") picks the checks of each test:

  equality    three equality checks (an int, a text, a size)
  decomposed  the same three written as conditions, `CHECK(a == b)`, which
              verdict, doctest and Catch2 take apart (GoogleTest has no such
              form and keeps EXPECT_EQ)
  realistic   a text, a vector and an optional compared as conditions, a
              closeness check and a throw check

Every test body is referenced, as a registration list does (verdict's fixed
list; the others register themselves). No main: each runner's main is built
once, elsewhere."""

import sys

HEADERS = {
    "verdict": '#include "verdict/main.hpp"\n#include "verdict/test.hpp"\n',
    "doctest": "#include <doctest/doctest.h>\n",
    "gtest": "#include <gtest/gtest.h>\n",
    "catch2": "#include <catch2/catch.hpp>\n",
}


def realistic(runner, i):
    setup = (
        f'    const std::string name = "parcel_{i}";\n'
        f"    const std::vector<int> sizes = {{{i}, {i + 1}, {i + 2}}};\n"
        f"    const std::vector<int> expected = {{{i}, {i + 1}, {i + 2}}};\n"
        f"    const std::optional<int> found = {i};\n"
        f"    const double ratio = {i} / 3.0;\n"
    )
    pairs = [("name", f'"parcel_{i}"'), ("sizes", "expected"), ("found", f"std::optional<int>({i})")]
    near = (f"ratio", f"{i / 3.0!r}", "1e-9")
    throwing = "std::stoi(name)"
    if runner == "verdict":
        lines = [f"    VERDICT_CHECK({a} == {b});" for a, b in pairs]
        lines.append(f"    VERDICT_CHECK_NEAR({near[0]}, {near[1]}, {near[2]});")
        lines.append(f"    VERDICT_CHECK_THROWS({throwing}, std::invalid_argument);")
    elif runner == "gtest":
        lines = [f"    EXPECT_EQ({a}, {b});" for a, b in pairs]
        lines.append(f"    EXPECT_NEAR({near[0]}, {near[1]}, {near[2]});")
        lines.append(f"    EXPECT_THROW({throwing}, std::invalid_argument);")
    else:
        approx = "doctest::Approx" if runner == "doctest" else "Approx"
        lines = [f"    CHECK({a} == {b});" for a, b in pairs]
        lines.append(f"    CHECK({near[0]} == {approx}({near[1]}).epsilon({near[2]}));")
        lines.append(f"    CHECK_THROWS_AS({throwing}, std::invalid_argument);")
    return setup + "\n".join(lines) + "\n"


def body(runner, i, kind):
    if kind == "realistic":
        return realistic(runner, i)
    checks = [
        (f"number + 1", f"{i + 1}"),
        (f"name", f'"test_{i}"'),
        (f"name.size()", f"std::size_t{{{len(f'test_{i}')}}}"),
    ]
    setup = f"    const int number = {i};\n    const std::string name = \"test_{i}\";\n"
    if runner == "verdict" and kind == "decomposed":
        lines = [f"    VERDICT_CHECK({a} == {b});" for a, b in checks]
    elif runner == "verdict":
        lines = [f"    VERDICT_CHECK_EQ({a}, {b});" for a, b in checks]
    elif runner == "doctest" and kind == "decomposed":
        lines = [f"    CHECK({a} == {b});" for a, b in checks]
    elif runner == "doctest":
        lines = [f"    CHECK_EQ({a}, {b});" for a, b in checks]
    elif runner == "gtest":
        lines = [f"    EXPECT_EQ({a}, {b});" for a, b in checks]
    else:
        lines = [f"    CHECK({a} == {b});" for a, b in checks]
    return setup + "\n".join(lines) + "\n"


def main():
    runner, count = sys.argv[1], int(sys.argv[2])
    kind = sys.argv[3] if len(sys.argv) > 3 else "equality"
    out = [
        HEADERS[runner],
        "#include <cstddef>\n#include <optional>\n#include <stdexcept>\n"
        "#include <string>\n#include <vector>\n",
    ]
    for i in range(count):
        if runner == "verdict":
            head = f"VERDICT_TEST(test_{i})"
        elif runner == "gtest":
            head = f"TEST(Generated, test_{i})"
        else:
            head = f'TEST_CASE("test_{i}")'
        out.append(f"\n{head} {{\n{body(runner, i, kind)}}}\n")
    if runner == "verdict":
        names = ",\n    ".join(f"&test_{i}_test" for i in range(count))
        out.append(
            "\nint run(int argc, char** argv);\n"
            "int run(int argc, char** argv) {\n"
            f"    static constexpr std::array tests{{\n    {names}}};\n"
            "    verdict::test_main_static(argc, argv, tests);\n"
            "    return 0;\n}\n"
        )
    sys.stdout.write("".join(out))


main()
