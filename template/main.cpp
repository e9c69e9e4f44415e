// myprogram: diagonal bands moving at 70 pictures a second.
#include "engine/engine.h"
#include "pc/pc.h"
#include "picture.h"

int main(int argc, char** argv) {
    // --help, --version and the settings (--host, --clock, --gif, ...).
    pc_arguments(argc, argv, {"myprogram", "diagonal bands moving", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    set_colours();
    for (int step = 0; !kbhit(); ++step) {
        draw(step);
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    }
    getch();
    set_text_mode();
    return 0;
}
