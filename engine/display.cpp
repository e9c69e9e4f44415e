// Screens, the video mode, pixels, whole-screen clear and copy, the retrace
// wait and the rectangle outline.
#include <cstring>

#include "engine/engine.h"
#include "pc/pc.h"

byte* physicalscreen = nullptr;
byte* virtualscreen = nullptr;
byte* tempscreen = nullptr;

std::int16_t X_SIZE = 320;
std::int16_t Y_SIZE = 200;
std::uint16_t SCREEN_SIZE = 0;
std::int8_t FIRE_HEIGHT = 1;
std::uint8_t MAX_HEIGHT = 128;
std::int16_t star_first = 1;

namespace {
// Set before main, as the original start-up code did.
const bool screen_size_set = (SCREEN_SIZE = std::uint16_t(Y_SIZE * 320), true);

constexpr std::size_t SHOWN = 64000;

inline std::uint16_t offset_of(std::uint16_t x, std::uint16_t y) { return std::uint16_t((y << 8) + (y << 6) + x); }

void bios_set_mode(std::uint8_t mode) {
    pc_regs r;
    r.ax = mode;  // AH = 00h set mode, AL = mode
    int86(0x10, &r, &r);
}
}  // namespace

std::int16_t create_screen(std::int16_t numscreen) {
    (void)screen_size_set;
    physicalscreen = pc_video_memory();
    if (numscreen == 1 || numscreen == 2) {
        virtualscreen = static_cast<byte*>(pc_malloc(PC_VIDEO_WINDOW));
        if (!virtualscreen) return 1;
    }
    if (numscreen == 2) {
        tempscreen = static_cast<byte*>(pc_malloc(PC_VIDEO_WINDOW));
        if (!tempscreen) return 1;
    }
    return 0;
}

void set_vga_mode() { bios_set_mode(0x13); }
void set_text_mode() { bios_set_mode(0x03); }

void clrscreen(byte* screen) { std::memset(screen, 0, SHOWN); }

void copyscr(byte* destscreen, const byte* srcscreen) {
    if (destscreen > srcscreen && destscreen < srcscreen + SHOWN) {
        // Overlapping, destination above: the forward copy in four-byte
        // units repeats what it has already written. Each unit is read
        // whole before it is written, as one 32-bit move does.
        for (std::size_t i = 0; i < SHOWN; i += 4) {
            std::uint32_t unit;
            std::memcpy(&unit, srcscreen + i, 4);
            std::memcpy(destscreen + i, &unit, 4);
        }
        return;
    }
    std::memmove(destscreen, srcscreen, SHOWN);
}

void putpixel(std::uint16_t x, std::uint16_t y, std::int8_t color, byte* vscr) { vscr[offset_of(x, y)] = byte(color); }

void putoffpixel(std::uint16_t offs, std::int8_t color, byte* vscr) { vscr[offs] = byte(color); }

std::int8_t read_pixel(std::int16_t x, std::int16_t y) {
    return std::int8_t(pc_video_memory()[offset_of(std::uint16_t(x), std::uint16_t(y))]);
}

std::int8_t readoff_pixel(std::uint16_t offset) { return std::int8_t(pc_video_memory()[offset]); }

void wait_retrace() {
    // The two polling loops, each run by the PC, which knows what they wait for.
    inp_until(0x3DA, 8, 8);  // until a retrace has begun
    inp_until(0x3DA, 8, 0);  // until it has ended
}

void rettangolo(std::int16_t xstart, std::int16_t ystart, std::int16_t xend, std::int16_t yend, std::int8_t colore) {
    if (xend < xstart && yend < ystart) {
        std::int16_t t = xstart;
        xstart = xend;
        xend = t;
        t = ystart;
        ystart = yend;
        yend = t;
    }
    // Counters wider than the corners, so that a corner at 32767 ends the loop.
    for (std::int32_t y = ystart; y <= yend; ++y) {
        putpixel(std::uint16_t(xstart), std::uint16_t(y), colore, virtualscreen);
        putpixel(std::uint16_t(xend), std::uint16_t(y), colore, virtualscreen);
    }
    for (std::int32_t x = xstart; x <= xend; ++x) {
        putpixel(std::uint16_t(x), std::uint16_t(ystart), colore, virtualscreen);
        putpixel(std::uint16_t(x), std::uint16_t(yend), colore, virtualscreen);
    }
    wait_retrace();
    copyscr(physicalscreen, virtualscreen);
}
