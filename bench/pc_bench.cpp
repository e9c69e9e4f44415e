// A port call on the real clock beside the same call on the virtual clock.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

void port_calls(benchmark::State& s, bool real) {
    bench::screens();
    machine().clock.reset(real, 0);
    for (auto _ : s) {
        outp(0x3C8, 7);
        outp(0x3C9, 10);
        outp(0x3C9, 20);
        outp(0x3C9, 30);
        benchmark::DoNotOptimize(inp(0x3C9));
    }
    s.SetItemsProcessed(std::int64_t(s.iterations()) * 5);
    machine().clock.reset(false, 0);
}

void BM_port_call(benchmark::State& s) { port_calls(s, true); }
BENCHMARK(BM_port_call);

void BM_port_call_reference(benchmark::State& s) { port_calls(s, false); }
BENCHMARK(BM_port_call_reference);

}  // namespace
