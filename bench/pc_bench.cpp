// A port call on the real clock and on the virtual clock, beside the same
// five operations on the DAC itself, in line: the array and registers the
// calls stand for, with no machine around them.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"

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

void BM_port_call_array(benchmark::State& s) {
    static Vga dac;
    for (auto _ : s) {
        dac.out(0x3C8, 7);
        dac.out(0x3C9, 10);
        dac.out(0x3C9, 20);
        dac.out(0x3C9, 30);
        benchmark::DoNotOptimize(dac.in(0x3C9));
        benchmark::ClobberMemory();  // each round's stores made, as the calls' are
    }
    s.SetItemsProcessed(std::int64_t(s.iterations()) * 5);
}
BENCHMARK(BM_port_call_array);

}  // namespace
