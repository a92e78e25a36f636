# The runner's sources, relative to runner/. Listed rather than globbed, so
# that adding a file is a change CMake sees; the test build.source_lists
# fails when a .cpp under runner/src is in no list.

# Pure code: parsing, escaping, the failure texts of checks, selection and
# terminal descriptions. It takes plain inputs and returns plain outputs, and
# also builds as C++20 with clang for the fuzzers (fuzz/CMakeLists.txt reads
# this list too).
set(VERDICT_PURE_SOURCES
    src/checks/failure_texts.cpp
    src/checks/operands.cpp
    src/checks/quoted.cpp
    src/checks/value_forms.cpp
    src/env.cpp
    src/options/arguments.cpp
    src/options/command_line.cpp
    src/options/help.cpp
    src/options/number.cpp
    src/options/option_table.cpp
    src/options/settings.cpp
    src/selection/selection.cpp
    src/terminal/console_colour.cpp
    src/terminal/database.cpp
    src/terminal/palette.cpp
    src/terminal/parameters.cpp
    src/terminal/terminfo.cpp
    src/text/json.cpp
    src/text/label.cpp
    src/text/numbers.cpp
    src/text/status.cpp
    src/text/utf8.cpp
    src/text/xml.cpp)

# The running part: threads, capture, failure reports, formats and output.
set(VERDICT_RUNNER_SOURCES
    src/bench.cpp
    src/capture/capture.cpp
    src/capture/output_buffer.cpp
    src/capture/stream_state.cpp
    src/checks/check_failures.cpp
    src/checks/context.cpp
    src/checks/exception_text.cpp
    src/checks/fail.cpp
    src/checks/matchers.cpp
    src/checks/throws.cpp
    src/engine/engine_files.cpp
    src/engine/engine_settings.cpp
    src/events/kept_results.cpp
    src/events/listener_list.cpp
    src/events/public_listener.cpp
    src/failure/backtrace.cpp
    src/failure/crash_report.cpp
    src/failure/escaped_check.cpp
    src/failure/fatal_signal.cpp
    src/failure/memory_reserve.cpp
    src/failure/report.cpp
    src/failure/running_tests.cpp
    src/failure/terminate.cpp
    src/failure/test_state.cpp
    src/failure/text_profile.cpp
    src/failure/thread_name.cpp
    src/formats/console_formatter.cpp
    src/formats/json.cpp
    src/formats/junit.cpp
    src/formats/log.cpp
    src/formats/make_format.cpp
    src/formats/pretty.cpp
    src/formats/report.cpp
    src/formats/result_words.cpp
    src/formats/terse.cpp
    src/formats/xml_line.cpp
    src/isolation/death_check.cpp
    src/isolation/death_child.cpp
    src/isolation/isolation.cpp
    src/isolation/process.cpp
    src/isolation/settings.cpp
    src/isolation/supervisor.cpp
    src/isolation/wire.cpp
    src/isolation/worker.cpp
    src/main.cpp
    src/output/colours.cpp
    src/output/held_output.cpp
    src/output/output_file.cpp
    src/output/sink.cpp
    src/registry/order.cpp
    src/registry/registry.cpp
    src/registry/tables.cpp
    src/run/outcome_rules.cpp
    src/run/parker.cpp
    src/run/run.cpp
    src/run/slow_tests.cpp
    src/run/test_thread.cpp
    src/run/worker_pool.cpp
    src/sections/sections.cpp)

# The platform room: everything the runner asks of the operating system, one
# header per facility and one implementation file per system. The build takes
# the lists of the system it targets (runner/CMakeLists.txt).
set(VERDICT_POSIX_SOURCES
    src/platform/fault_posix.cpp
    src/platform/file_posix.cpp
    src/platform/handle_posix.cpp
    src/platform/memory_posix.cpp
    src/platform/process_posix.cpp
    src/platform/stop_posix.cpp
    src/platform/terminal_posix.cpp
    src/platform/this_process_posix.cpp
    src/platform/write_posix.cpp)

# What POSIX leaves to each system; on Linux: futex, gettid, thread names,
# libdw's backtraces and the pthread_create interposition.
set(VERDICT_LINUX_SOURCES
    src/platform/backtrace_linux.cpp
    src/platform/park_linux.cpp
    src/platform/thread_linux.cpp
    src/platform/thread_start_linux.cpp)

# Linux backtraces built without libdw's headers (runner/CMakeLists.txt swaps
# it for backtrace_linux.cpp): names from the dynamic symbol table, no lines.
set(VERDICT_PLAIN_BACKTRACE_SOURCES
    src/platform/backtrace_plain_posix.cpp)

# Windows (MinGW-w64): the Win32 forms of the facilities ported so far.
set(VERDICT_WINDOWS_SOURCES
    src/platform/file_windows.cpp
    src/platform/handle_windows.cpp
    src/platform/memory_windows.cpp
    src/platform/park_windows.cpp
    src/platform/process_windows.cpp
    src/platform/stop_windows.cpp
    src/platform/terminal_windows.cpp
    src/platform/this_process_windows.cpp
    src/platform/thread_windows.cpp
    src/platform/write_windows.cpp)
