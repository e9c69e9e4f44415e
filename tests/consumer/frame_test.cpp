// Someone else's test of their own program's frames: the PC on its virtual
// clock, held to a frame, read back.
#include <cstdio>

#include "engine/engine.h"
#include "pc/pc.h"
#include "pc/testing.h"

int main() {
    pc_test::reset();
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    change_pal(7, 63, 0, 0);
    putpixel(10, 20, 7, physicalscreen);
    wait_retrace();
    const Frame& f = pc_test::last_frame();
    const std::uint8_t* c = f.colour(10, 20);
    if (f.mode != 0x13 || f.index[20 * 320 + 10] != 7 || c[0] != 255 || c[1] != 0) {
        std::printf("frame %llu: index %d, colour %d,%d,%d\n", static_cast<unsigned long long>(f.number),
                    f.index[20 * 320 + 10], c[0], c[1], c[2]);
        return 1;
    }
    return 0;
}
