// fire: the engine's flames, with a word standing in front of them. The fire
// burns in virtualscreen; each picture is copied out and the word, kept in
// tempscreen, laid over it with colour 0 as the see-through colour.
#include <cstring>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

// 5 x 5 letters, one bit a pixel, the top row first.
struct Letter {
    char name;
    std::uint8_t rows[5];
};
constexpr Letter FONT[] = {{'T', {31, 4, 4, 4, 4}},     {'R', {30, 17, 30, 20, 18}}, {'E', {31, 16, 30, 16, 31}},
                           {'D', {30, 17, 17, 17, 30}}, {'I', {14, 4, 4, 4, 14}},    {'C', {15, 16, 16, 16, 15}}};
constexpr int BLOCK = 7;  // screen pixels a letter pixel

// The word in `screen` from (x, y), in colour 1 (the fire's near black).
void draw_word(const char* word, int x, int y, byte* screen) {
    for (; *word; ++word, x += 6 * BLOCK)
        for (const Letter& letter : FONT)
            if (letter.name == *word)
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                        if (letter.rows[r] & (16 >> c))
                            for (int i = 0; i < BLOCK * BLOCK; ++i)
                                putpixel(std::uint16_t(x + c * BLOCK + i % BLOCK),
                                         std::uint16_t(y + r * BLOCK + i / BLOCK), 1, screen);
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"fire", "flames rising behind a word", "Any key ends it."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    generate_fire_palette(firepal);
    set_palette(firepal);
    std::memset(virtualscreen, 0, 64640);  // the picture and the fire's seed rows below it
    clrscreen(tempscreen);
    const int width = 7 * 6 * BLOCK - BLOCK;
    draw_word("TREDICI", (320 - width) / 2, 135, tempscreen);  // dark against the flames
    while (!kbhit()) {
        update_last_lines();  // new heat in the seed rows
        move_firebasso();
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
        copyimmtrasp(physicalscreen, tempscreen, 320, 40, 0, 132, 0, 132, 0);  // the rows of the word
    }
    getch();
    set_text_mode();
    return 0;
}
