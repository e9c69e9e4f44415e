// rotozoom: a picture turning and breathing in and out. The engine's
// rotation draws it, turned and scaled, into tempscreen, which is then shown
// whole at the retrace.
#include <cmath>

#include "engine/engine.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"rotozoom", "a picture turning and zooming", "Reads vista.pcx from its folder; any key ends it."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    if (!pcx("vista.pcx")) return 1;  // the picture to turn, in virtualscreen
    InitTables();
    for (int frame = 0; !kbhit(); ++frame) {
        const auto angle = std::int16_t(255 - frame % 256);                 // 255: upright
        const auto scale = std::int16_t(80 + 50 * std::sin(frame * 0.03));  // 63: actual size
        clrscreen(tempscreen);
        RotateFullScreenImage(virtualscreen, tempscreen, angle, scale);
        wait_retrace();
        copyscr(physicalscreen, tempscreen);
    }
    getch();
    set_text_mode();
    return 0;
}
