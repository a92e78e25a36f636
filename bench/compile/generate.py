#!/usr/bin/env python3
"""Writes a test file of COUNT tests with three equality checks each, for one
runner: verdict, doctest, gtest or catch2. Every test body is referenced, as
a registration list does (verdict's fixed list; the others register
themselves). No main: each runner's main is built once, elsewhere."""

import sys

HEADERS = {
    "verdict": '#include "verdict/main.hpp"\n#include "verdict/test.hpp"\n',
    "doctest": "#include <doctest/doctest.h>\n",
    "gtest": "#include <gtest/gtest.h>\n",
    "catch2": "#include <catch2/catch.hpp>\n",
}


def body(runner, i):
    checks = [
        (f"number + 1", f"{i + 1}"),
        (f"name", f'"test_{i}"'),
        (f"name.size()", f"std::size_t{{{len(f'test_{i}')}}}"),
    ]
    setup = f"    const int number = {i};\n    const std::string name = \"test_{i}\";\n"
    if runner == "verdict":
        lines = [f"    VERDICT_CHECK_EQ({a}, {b});" for a, b in checks]
    elif runner == "doctest":
        lines = [f"    CHECK_EQ({a}, {b});" for a, b in checks]
    elif runner == "gtest":
        lines = [f"    EXPECT_EQ({a}, {b});" for a, b in checks]
    else:
        lines = [f"    CHECK({a} == {b});" for a, b in checks]
    return setup + "\n".join(lines) + "\n"


def main():
    runner, count = sys.argv[1], int(sys.argv[2])
    out = [HEADERS[runner], "#include <cstddef>\n#include <string>\n"]
    for i in range(count):
        if runner == "verdict":
            head = f"VERDICT_TEST(test_{i})"
        elif runner == "gtest":
            head = f"TEST(Generated, test_{i})"
        else:
            head = f'TEST_CASE("test_{i}")'
        out.append(f"\n{head} {{\n{body(runner, i)}}}\n")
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
