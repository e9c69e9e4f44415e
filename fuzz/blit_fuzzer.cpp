// libFuzzer target: rectangles, positions and sizes from the input for the
// blits, whole-screen copies and rotation, between and within the screens
// and display memory. The sanitizers check that nothing leaves a window.
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "pc/testing.h"

namespace {
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::int16_t i16() {
        std::uint16_t v = 0;
        for (int k = 0; k < 2; ++k) v = std::uint16_t(v << 8 | (n ? (--n, *p++) : 0));
        return std::int16_t(v);
    }
    std::uint8_t u8() { return n ? (--n, *p++) : 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        pc_test::reset();
        pc_test::scanout(false);
        create_screen(2);
        set_vga_mode();
        InitTables();
        for (int i = 0; i < 65536; ++i) virtualscreen[i] = byte(i * 7);
        ready = true;
    }
    Reader r{data, size};
    byte* screens[] = {physicalscreen, virtualscreen, tempscreen};
    while (r.n > 0) {
        std::uint8_t op = r.u8();
        byte* dest = screens[op % 3];
        byte* src = screens[(op / 3) % 3];
        std::int16_t w = r.i16(), h = r.i16(), x = r.i16(), y = r.i16(), xd = r.i16(), yd = r.i16();
        // clang-format off
        switch ((op / 9) % 4) {
        case 0: copyimm(dest, src, w, h, x, y, xd, yd); break;
        case 1: copyimmtrasp(dest, src, w, h, x, y, xd, yd, std::int8_t(r.u8())); break;
        case 2: copyscr(dest + (std::uint16_t(w) % 1537), src); break;  // up to the end of the window
        case 3: RotateFullScreenImage(src, dest, x, y); break;
        }
        // clang-format on
    }
    return 0;
}
