// starfield: the engine's stars, flying past at three speeds, on a night
// blue. stelle() moves and draws them in display memory; a retrace paces it.
#include "engine/engine.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"starfield", "seventy stars flying past at three speeds", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    clrscreen(physicalscreen);
    // The colours the stars are drawn in (by speed), and the sky.
    change_pal(0, 0, 0, 8);
    change_pal(37, 20, 20, 28);
    change_pal(86, 34, 34, 44);
    change_pal(std::int8_t(129), 48, 48, 56);  // indices above 127 are negative as a char
    change_pal(std::int8_t(215), 63, 63, 63);
    star_first = 1;  // place them anew
    while (!kbhit()) {
        stelle();
        wait_retrace();
    }
    getch();
    set_text_mode();
    return 0;
}
