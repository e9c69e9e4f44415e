// Runs of palette writes and fades, as a program on either clock would make
// them: in bulk (pc_dac_write_entries, pc_dac_fade_entries) or as the port
// calls they stand for, one by one. After each run it prints the DAC's
// colours and registers: whatever the clock and whenever the retraces fall,
// all four ways must print the same.
//   palette_clock_probe bulk|calls
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "pc/pc.h"
#include "pc/testing.h"

namespace {

std::uint32_t seed = 2024;
int next(int n) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % std::uint32_t(n));
}

void write_by_calls(std::uint8_t first, const std::uint8_t* rgb, int count) {
    for (int k = 0; k < count; ++k) {
        outp(0x3C6, 0xFF);
        outp(0x3C8, std::uint8_t(first + k));
        for (int c = 0; c < 3; ++c) outp(0x3C9, rgb[k * 3 + c]);
    }
}

void fade_by_calls(std::uint8_t first, int count) {
    for (int k = 0; k < count; ++k) {
        std::uint8_t v[3];
        outp(0x3C6, 0xFF);
        outp(0x3C7, std::uint8_t(first + k));
        for (auto& c : v) c = inp(0x3C9);
        outp(0x3C6, 0xFF);
        outp(0x3C8, std::uint8_t(first + k));
        for (auto c : v) outp(0x3C9, std::uint8_t(c - (c != 0)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool bulk = argc > 1 && std::strcmp(argv[1], "bulk") == 0;
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    static std::uint8_t rgb[300 * 3];
    for (int run = 0; run < 3000; ++run) {
        const auto first = std::uint8_t(next(256));
        const int count = next(300);
        if (next(2)) {
            for (int i = 0; i < count * 3; ++i) rgb[i] = std::uint8_t(next(64));
            if (bulk) pc_dac_write_entries(first, rgb, count);
            else write_by_calls(first, rgb, count);
        } else {
            if (bulk) pc_dac_fade_entries(first, count);
            else fade_by_calls(first, count);
        }
        std::uint32_t h = 2166136261u;
        for (int i = 0; i < 256; ++i) {
            const auto e = pc_test::dac(i);
            for (std::uint8_t c : {e.r, e.g, e.b}) h = (h ^ c) * 16777619u;
        }
        std::printf("%d %08x %s\n", run, h, pc_test::dac_registers().c_str());
    }
    set_text_mode();
    return 0;
}
