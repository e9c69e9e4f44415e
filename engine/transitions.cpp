// Palette fades and screen transitions. Each runs to its end; none looks at
// the keyboard.
#include <cstring>

#include "engine/engine.h"
#include "engine/picture_file.h"
#include "pc/pc.h"

// Fades work on the DAC palette alone, while pixelizza, effect1 and effect2 draw over the screen
// itself. fadein also loads a picture: its palette goes to pal_buf as the target, and fade_in
// raises pal_mia from black until the two match. Both arrays are shared globals, overwritten by
// the next fadein.
char pal_buf[768] = {};
char pal_mia[768] = {};

namespace {
// The test also keeps a negative time from turning into a huge unsigned delay.
inline void pause(std::int16_t time) {
    if (time > 0) delay(unsigned(time));
}
}  // namespace

void fade_out(std::int16_t time) {
    // Each step reads every entry and writes it back one less
    // (read_pal, then change_pal), as one run for the PC; with no pause
    // between them, the 64 steps are one run.
    if (time <= 0) return pc_dac_fade_entries(0, 64 * 256);
    for (int volte = 0; volte < 64; ++volte) {
        pc_dac_fade_entries(0, 256);
        pause(time);
    }
}

// Values are 0-255 and set_pal divides them by 4: a target of 200 is reached from 0 on pass 200
// and shows as 50. No start needs more than 255 passes, as a byte above its target wraps through
// 255 to 0.
void fade_in(const char* target, char* working, std::int16_t time) {
    for (int step = 0; step < 256; ++step) {
        for (int volte = 0; volte < 768; ++volte)
            if (working[volte] != target[volte]) working[volte] = char(std::uint8_t(working[volte]) + 1);
        set_pal(working);
        pause(time);
    }
}

std::int16_t fadein(const char* nomefile, std::int16_t time) {
    using namespace engine_detail;
    PictureFile pf = open_picture(nomefile);
    if (!pf.file) return 0;
    PictureData pd;
    if (!read_picture(pf, nomefile, pd)) {
        std::fclose(pf.file);
        return 0;
    }
    std::memcpy(pal_buf, pd.palette, sizeof pal_buf);
    std::memset(pal_mia, 0, sizeof pal_mia);
    // Black goes out before decoding, so the picture's colours first appear through fade_in.
    set_pal(pal_mia);
    write_imm(pd.data, pd.data + pd.length - 1);
    wait_retrace();
    fade_in(pal_buf, pal_mia, time);
    std::fclose(pf.file);
    pc_free(pd.data);
    return 1;
}

// Entry 0 ends black, whatever it held before.
void white(std::int16_t time) {
    for (int count = 0; count <= 63; ++count) {
        change_pal(0, std::int8_t(count), std::int8_t(count), std::int8_t(count));
        pause(time);
    }
    for (int count = 63; count >= 0; --count) {
        change_pal(0, std::int8_t(count), std::int8_t(count), std::int8_t(count));
        pause(time);
    }
}

void pixelizza(std::int8_t color) {
    pc_srand(std::uint16_t(pc_time()));
    std::int32_t numnonneri = 0;
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; ++y)
            if (read_pixel(std::int16_t(x), std::int16_t(y)) != 0) ++numnonneri;
    // Counts down hits on non-zero pixels; draws that land on zero are simply repeated.
    std::int32_t num = numnonneri;
    while (num != 0) {
        std::int16_t x = random_n(320);
        std::int16_t y = random_n(200);
        std::int8_t col = read_pixel(x, y);
        if (col != 0) {
            --num;
            putpixel(std::uint16_t(x), std::uint16_t(y), color, physicalscreen);
        }
    }
}

void effect1(std::int8_t colore, std::int16_t time) {
    std::int16_t x1 = 0, y1 = 0, x2 = 319, y2 = 199;
    // The last step has corners (99,99) and (220,100); one more would cross y1 over y2.
    for (int step = 0; step < 100; ++step) {
        rettangolo(x1, y1, x2, y2, colore);
        ++x1;
        ++y1;
        --x2;
        --y2;
        pause(time);
    }
}

void effect2(std::int8_t colore) {
    // For each column, the next row to paint, then a flag set when a draw finds it full at 200, so
    // count takes it once.
    std::int16_t colonne[320][2] = {};
    std::int16_t count = 0;
    pc_srand(std::uint16_t(pc_time()));
    while (count < 320) {
        std::int16_t r = random_n(320);
        if (colonne[r][0] == 200) {
            if (colonne[r][1] == 0) {
                colonne[r][1] = 1;
                ++count;
            }
        } else {
            putpixel(std::uint16_t(r), std::uint16_t(colonne[r][0]), colore, physicalscreen);
            ++colonne[r][0];
        }
    }
}
