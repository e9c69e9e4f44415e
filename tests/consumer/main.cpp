// Someone else's mode-13h program: a frame of colour bars, shown until a key.
#include "engine/engine.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"consumer", "colour bars on the tredici engine", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    for (int i = 0; i < 256; ++i) change_pal(std::int8_t(i), std::int8_t(i / 4), std::int8_t(63 - i / 4), 20);
    for (std::uint16_t y = 0; y < 200; ++y)
        for (std::uint16_t x = 0; x < 320; ++x) putpixel(x, y, std::int8_t(x * 256 / 320), virtualscreen);
    do {
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    } while (!kbhit());
    set_text_mode();
    return 0;
}
