// davuz: start, frame loop and end.
#include "davuz/davuz.h"
#include "pc/pc.h"

byte* IMMAGINI = nullptr;

std::int16_t create_screen() {
    IMMAGINI = static_cast<byte*>(pc_malloc(16800));
    if (!IMMAGINI) {
        pc_printf("MEMORIA NON DISPONIBILE");
        getch();
        return 1;
    }
    return 0;
}

void gioco() {
    spritebuffer("imm5.pcx", 0, 0, 1, virtualscreen);
    enerate_fire_palette(firepall);
    // set_palette takes 256 entries, so the colours at 256 to 511 stay unseen until rotpal moves
    // them down.
    set_palette(firepall);
    ball.frame = 0;
    ball.x = 110;
    ball.y = 320;  // below the display: the ball climbs in
    ball.speedx = 3;
    ball.speedy = 1;
    ball.sugiu = 1;
    ball.destsin = 0;
    // Offsets wrap modulo 65536: 320 * 320 + 110 = 102510 becomes 36974, so this first stamp
    // starts at row 115, column 174.
    PaintBall();
    do {
        davuz();
        sfuma_davuz();
    } while (!kbhit());  // the key is left in the buffer
}

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"davuz", "one ball over a black screen, leaving a long glowing trail, 70 frames a second",
                  "Reads imm5.pcx from its folder; any key ends it."});
    // The argument picks the engine's overload, which sets physicalscreen and allocates
    // virtualscreen; gioco needs both.
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    pc_srand(std::uint16_t(pc_time()));
    gioco();
    set_text_mode();
    return 0;
}
