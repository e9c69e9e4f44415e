// The picture as the PC shows it: headless, on the virtual clock.
#include <cstdio>

#include "engine/engine.h"
#include "pc/testing.h"
#include "picture.h"

int main() {
    pc_test::reset();
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    set_colours();
    draw(8);
    copyscr(physicalscreen, virtualscreen);
    wait_retrace();
    const Frame& frame = pc_test::last_frame();
    // Pixel (0, 0) at step 8 has colour 2: red 2, green 1, blue 61, each 6-bit value shown in 8 bits.
    const std::uint8_t* c = frame.colour(0, 0);
    if (frame.mode != 0x13 || c[0] != dac_to_8bit(2) || c[1] != dac_to_8bit(1) || c[2] != dac_to_8bit(61)) {
        std::printf("pixel (0, 0): %d %d %d\n", c[0], c[1], c[2]);
        return 1;
    }
    std::printf("the picture is as drawn\n");
    return 0;
}
