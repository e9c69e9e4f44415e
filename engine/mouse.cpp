// The mouse driver through interrupt 33h.
#include "engine/engine.h"
#include "pc/pc.h"

namespace {
pc_regs call(std::uint16_t function, std::int16_t cx = 0, std::int16_t dx = 0) {
    pc_regs in, out;
    in.ax = function;
    in.cx = std::uint16_t(cx);
    in.dx = std::uint16_t(dx);
    int86(0x33, &in, &out);
    return out;
}
}  // namespace

std::int16_t load_mouse() {
    std::int16_t stato = 0;
    // Function 0 resets the driver; AX comes back 0xFFFF only when one is installed.
    if (call(0x0000).ax == 0xFFFF) stato = 1;
    return stato;
}

void mouse() { call(0x0001); }
// The driver counts hides, so each nomouse() needs its own mouse() to undo it.
void nomouse() { call(0x0002); }

void set_mouselimits(std::int16_t xmin, std::int16_t xmax, std::int16_t ymin, std::int16_t ymax) {
    call(0x0007, xmin, xmax);
    call(0x0008, ymin, ymax);
}

// Both values are mickeys per 8 pixels, so larger ones slow the pointer.
void set_mousespeed(std::int16_t x, std::int16_t y) { call(0x000F, x, y); }
