// The palette through the DAC ports: mask, index and the three components
// are written afresh for every entry.
#include "engine/engine.h"
#include "pc/pc.h"

namespace {
constexpr std::uint16_t MASK = 0x3C6, READ_INDEX = 0x3C7, WRITE_INDEX = 0x3C8, DATA = 0x3C9;

inline void write_entry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    outp(MASK, 0xFF);
    outp(WRITE_INDEX, index);
    outp(DATA, r);
    outp(DATA, g);
    outp(DATA, b);
}
}  // namespace

void change_pal(std::int8_t colore, std::int8_t r, std::int8_t g, std::int8_t b) {
    write_entry(std::uint8_t(colore), std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

void read_pal(std::int8_t colore, std::int8_t* r, std::int8_t* g, std::int8_t* b) {
    outp(MASK, 0xFF);
    outp(READ_INDEX, std::uint8_t(colore));
    *r = std::int8_t(inp(DATA));
    *g = std::int8_t(inp(DATA));
    *b = std::int8_t(inp(DATA));
}

// The whole palette: 256 entries through the ports, handed to the PC in
// one run (the same calls, done at once where nothing can see them).
void set_pal(const char* pal_buf) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(pal_buf);
    std::uint8_t rgb[768];
    for (std::size_t i = 0; i < 768; ++i) rgb[i] = p[i] / 4;
    pc_dac_write_entries(0, rgb, 256);
}

void set_palette(const PAL* pal_buf) {
    std::uint8_t rgb[768];
    for (std::size_t i = 0; i < 256; ++i) {
        rgb[3 * i] = std::uint8_t(pal_buf[i].r);
        rgb[3 * i + 1] = std::uint8_t(pal_buf[i].g);
        rgb[3 * i + 2] = std::uint8_t(pal_buf[i].b);
    }
    pc_dac_write_entries(0, rgb, 256);
}
