// paint: drawing with the mouse. The driver (interrupt 33h) shows its pointer
// and says where it is and which buttons are held; the left button paints,
// the right one takes the next colour, C clears, Esc ends.
#include "engine/engine.h"
#include "pc/pc.h"

namespace {

struct Mouse {
    int x, y, buttons;
};

// Function 3: position (the driver's 640 x 200 range) and buttons.
Mouse read_mouse() {
    pc_regs in, out;
    in.ax = 3;
    int86(0x33, &in, &out);
    return {out.cx / 2, out.dx, out.bx};
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"paint", "painting with the mouse in eight colours",
                  "Left button paints, right button changes colour, C clears, Esc ends."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    if (!load_mouse()) {
        set_text_mode();
        pc_printf("paint: no mouse driver\n");
        return 1;
    }
    const PAL colours[8] = {{63, 63, 63}, {63, 0, 0},  {63, 40, 0}, {63, 63, 0},
                            {0, 50, 0},   {0, 40, 63}, {40, 0, 50}, {0, 0, 0}};
    for (int i = 0; i < 8; ++i) change_pal(std::int8_t(i + 1), colours[i].r, colours[i].g, colours[i].b);
    change_pal(0, 12, 12, 16);
    clrscreen(physicalscreen);
    mouse();
    int colour = 1, held = 0;
    for (;;) {
        if (kbhit()) {
            const int key = getch();
            if (key == 27) break;
            if (key == 0) getch();  // an extended key: its scan code
            if (key == 'c' || key == 'C') clrscreen(physicalscreen);
        }
        const Mouse m = read_mouse();
        if ((m.buttons & 2) && !(held & 2)) colour = colour % 8 + 1;
        held = m.buttons;
        if (m.buttons & 1)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (m.x + dx >= 0 && m.x + dx < 320 && m.y + dy >= 0 && m.y + dy < 200)
                        putpixel(std::uint16_t(m.x + dx), std::uint16_t(m.y + dy), std::int8_t(colour), physicalscreen);
        // The colour in use, in the corner.
        for (int i = 0; i < 64; ++i)
            putpixel(std::uint16_t(i % 8), std::uint16_t(i / 8), std::int8_t(colour), physicalscreen);
        wait_retrace();
    }
    nomouse();
    set_text_mode();
    return 0;
}
