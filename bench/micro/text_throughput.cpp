// Throughput of the text hot paths on mixed text (see mixed_text.hpp), in
// bytes of input per second; memcpy of the same bytes into a reused buffer is
// the ceiling.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "mixed_text.hpp"
#include "selection/siphash.hpp"
#include "text/json.hpp"
#include "text/utf8.hpp"
#include "text/xml.hpp"
#include "verdict/debug.hpp"

namespace {

// Runs `step` on the input once per iteration and counts its bytes.
template <class Step>
void measure(benchmark::State& state, Step step) {
    const std::string input = bench::mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) step(input);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
}

void memcpy_reference(benchmark::State& state) {
    std::string out;
    measure(state, [&](const std::string& input) {
        out.resize(input.size());
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

// The floor for a function that returns a new string: a copy into a fresh
// allocation, whose pages may have to fault in again on every call.
void fresh_copy_reference(benchmark::State& state) {
    measure(state, [](const std::string& input) {
        std::string out(input);
        benchmark::DoNotOptimize(out.data());
    });
}

void json_escape(benchmark::State& state) {
    std::string out;
    measure(state, [&](const std::string& input) {
        out.clear();
        verdict::append_json_escaped(out, input);
        benchmark::DoNotOptimize(out.data());
    });
}

// As the JUnit report converts output: one writer and one buffer, reused.
void xml_cdata(benchmark::State& state) {
    std::string out;
    verdict::CdataWriter writer;
    measure(state, [&](const std::string& input) {
        out.clear();
        writer.feed(input, out);
        writer.finish(out);
        benchmark::DoNotOptimize(out.data());
    });
}

// A fresh result each time, as verdict::cdata gives it.
void xml_cdata_fresh(benchmark::State& state) {
    measure(state, [](const std::string& input) {
        std::string out = verdict::cdata(input);
        benchmark::DoNotOptimize(out.data());
    });
}

void quoted(benchmark::State& state) {
    std::string out;
    measure(state, [&](const std::string& input) {
        out.clear();
        verdict::write_quoted(out, input);
        benchmark::DoNotOptimize(out.data());
    });
}

void utf8_decode_lossy(benchmark::State& state) {
    measure(state, [](const std::string& input) {
        std::string out = verdict::decode_lossy(input);
        benchmark::DoNotOptimize(out.data());
    });
}

void siphash13(benchmark::State& state) {
    measure(state, [](const std::string& input) {
        verdict::SipHasher13 hasher(1, 2);
        hasher.write(input);
        benchmark::DoNotOptimize(hasher.finish());
    });
}

// A short line, as most test names and output lines are; 64 KiB, a large
// output that the allocator still serves from its heap; 1 MiB, where every
// fresh result is a new mapping whose pages fault in.
void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(64)->Arg(64 << 10)->Arg(1 << 20);
}

BENCHMARK(memcpy_reference)->Apply(sizes);
BENCHMARK(fresh_copy_reference)->Apply(sizes);
BENCHMARK(json_escape)->Apply(sizes);
BENCHMARK(xml_cdata)->Apply(sizes);
BENCHMARK(xml_cdata_fresh)->Apply(sizes);
BENCHMARK(quoted)->Apply(sizes);
BENCHMARK(utf8_decode_lossy)->Apply(sizes);
BENCHMARK(siphash13)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
