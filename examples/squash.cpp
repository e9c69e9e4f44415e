// squash: a game with a bat and a ball against three walls. Space (or
// Enter) serves, the arrows move the bat, each return scores a point and
// the ball comes back a little askew; three balls missed and the game is
// over. The court is drawn once into tempscreen, each picture copied from it
// with the bat, the ball and the score laid over, and shown whole.
#include <cstdio>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

enum : std::int8_t { WALL = 1, BAT = 2, BALL = 3, TEXT = 4 };
constexpr int TOP = 20, BAT_Y = 186, BAT_W = 40, SIZE = 4;

// A font of its own, 3 x 5: each glyph five rows of three pixels.
const char* glyph(char c) {
    static const char* const digits[] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                         "101101111001001", "111100111001111", "111100111101111", "111001010010010",
                                         "111101111101111", "111101111001111"};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
    case 'A': return "010101111101101";
    case 'C': return "111100100100111";
    case 'E': return "111100111100111";
    case 'G': return "111100101101111";
    case 'M': return "101111111101101";
    case 'O': return digits[0];
    case 'P': return "111101111100100";
    case 'Q': return "111101101110011";
    case 'R': return "111101110101101";
    case 'S': return digits[5];
    case 'U': return "101101101101111";
    case 'V': return "101101101101010";
    default: return "000000000000000";
    }
}

// Text at (x, y), each font pixel `scale` screen pixels square.
void text(const char* s, int x, int y, int scale, std::int8_t colour, byte* screen) {
    for (; *s; ++s, x += 4 * scale)
        for (int i = 0; i < 15; ++i)
            if (glyph(*s)[i] == '1')
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        putpixel(std::uint16_t(x + i % 3 * scale + dx), std::uint16_t(y + i / 3 * scale + dy), colour,
                                 screen);
}

void box(int x, int y, int w, int h, std::int8_t colour, byte* screen) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) putpixel(std::uint16_t(i), std::uint16_t(j), colour, screen);
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(
        argc, argv,
        {"squash", "a bat, a ball and three walls: a small game", "Space serves, the arrows move the bat, Esc ends."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    change_pal(WALL, 20, 24, 40);
    change_pal(BAT, 63, 52, 10);
    change_pal(BALL, 63, 63, 63);
    change_pal(TEXT, 20, 63, 30);
    clrscreen(tempscreen);
    box(0, TOP, 320, 4, WALL, tempscreen);
    box(0, TOP, 4, 200 - TOP, WALL, tempscreen);
    box(316, TOP, 4, 200 - TOP, WALL, tempscreen);
    int bat = 140, x = 0, y = 0, vx = 0, vy = 0, score = 0, balls = 3;
    bool over = false, served = false;
    for (;;) {
        while (kbhit()) {
            const int c = getch(), scan = c == 0 ? getch() : 0;
            if (c == 27) {
                set_text_mode();
                return 0;
            }
            if (scan == 0x4B) bat -= 10;  // left
            if (scan == 0x4D) bat += 10;  // right
            if ((c == ' ' || c == 13) && !served) {
                if (over) score = 0, balls = 3, over = false;
                served = true, vx = 0, vy = -2;
            }
        }
        bat = bat < 4 ? 4 : bat > 316 - BAT_W ? 316 - BAT_W : bat;
        if (!served) x = bat + BAT_W / 2 - SIZE / 2, y = BAT_Y - SIZE;  // the ball waits on the bat
        else {
            x += vx, y += vy;
            if (x < 4) x = 4, vx = -vx;
            if (x > 316 - SIZE) x = 316 - SIZE, vx = -vx;
            if (y < TOP + 4) y = TOP + 4, vy = -vy;
            if (vy > 0 && y + SIZE >= BAT_Y && y + SIZE <= BAT_Y + 4 && x + SIZE > bat && x < bat + BAT_W) {
                vy = -vy, ++score;  // returned: askew by where it met the bat, and a little by chance
                vx = (x + SIZE / 2 - bat - BAT_W / 2) / 5 + random_n(3) - 1;
                vx = vx < -3 ? -3 : vx > 3 ? 3 : vx;
            }
            if (y >= 200) served = false, over = --balls == 0;  // missed
        }
        copyscr(virtualscreen, tempscreen);
        char line[24];
        std::snprintf(line, sizeof line, "SCORE %d", score);
        text(line, 6, 4, 2, TEXT, virtualscreen);
        for (int i = 0; i < balls; ++i) box(300 - 10 * i, 7, SIZE + 2, SIZE + 2, BALL, virtualscreen);
        if (over) text("GAME OVER", 88, 80, 4, TEXT, virtualscreen);
        if (!served) text("SPACE", 120, 120, 4, TEXT, virtualscreen);
        box(bat, BAT_Y, BAT_W, 4, BAT, virtualscreen);
        if (!over && y < 200) box(x, y, SIZE, SIZE, BALL, virtualscreen);
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    }
}
