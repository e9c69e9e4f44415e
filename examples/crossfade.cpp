// crossfade: two pictures in turn, each faded out to black and the next
// faded in from it. fade_out dims the DAC a step a retrace. fadein decodes a
// picture into virtualscreen and brings its colours up from black: the
// picture is put on the screen first, while the palette is black.
#include "engine/engine.h"
#include "pc/pc.h"

namespace {

// Waits up to `ms` milliseconds for a key: true when one came.
bool key_within(int ms) {
    for (int t = 0; t < ms; t += 50) {
        if (kbhit()) return true;
        delay(50);
    }
    return kbhit();
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"crossfade", "two pictures, each fading out to black and the other in",
                  "Reads vista.pcx and fondo.pcx from its folder; any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    const char* pictures[] = {"vista.pcx", "fondo.pcx"};
    static const char black[768] = {};
    set_pal(black);
    for (int i = 0;; i = 1 - i) {
        wait_retrace();                // a whole picture's time for what follows
        if (!pcx(pictures[i])) break;  // into virtualscreen, its palette into the DAC...
        set_pal(black);                // ...and black again before a retrace shows it
        copyscr(physicalscreen, virtualscreen);
        fadein(pictures[i], 2);
        if (key_within(1500)) break;
        fade_out(2);
    }
    getch();
    set_text_mode();
    return 0;
}
