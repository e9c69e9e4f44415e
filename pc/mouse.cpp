/*
 * Keeps the pointer state behind interrupt 33h: the host puts motion in through move() or place(),
 * the program reads it and sets limits and ratio through call(), and each change of position or
 * range ends in clamp().
 */
#include "pc/mouse.h"

#include <algorithm>

#include "pc/pc.h"

void MouseDriver::reset() {
    shown_ = -1;
    xmin_ = 0;
    xmax_ = 639;
    ymin_ = 0;
    ymax_ = 199;
    // With the full range this is (0 + 639 + 1) / 2 = 320 across and 100 down.
    x_ = (xmin_ + xmax_ + 1) / 2;
    y_ = (ymin_ + ymax_ + 1) / 2;
    ratio_x_ = 8;
    ratio_y_ = 16;
    rest_x_ = rest_y_ = 0;
}

void MouseDriver::clamp() {
    x_ = std::clamp(x_, xmin_, xmax_);
    y_ = std::clamp(y_, ymin_, ymax_);
}

void MouseDriver::call(const pc_regs& in, pc_regs& out) {
    out = in;
    if (!installed_) return;
    auto s16 = [](std::uint16_t v) { return int(std::int16_t(v)); };
    switch (in.ax) {
    case 0x0000:  // reset and status
        reset();
        out.ax = 0xFFFF;
        out.bx = 2;
        break;
    case 0x0001:  // show pointer
        // Hides add up but shows stop at 0: after two hides from 0 it takes two shows to see the
        // pointer again.
        if (shown_ < 0) ++shown_;
        break;
    case 0x0002:  // hide pointer
        --shown_;
        break;
    case 0x0003:  // position and buttons
        out.bx = std::uint16_t(buttons_);
        out.cx = std::uint16_t(x_);
        out.dx = std::uint16_t(y_);
        break;
    case 0x0007:  // horizontal range
        // The bounds may come in either order; std::clamp needs the lower one first.
        xmin_ = std::min(s16(in.cx), s16(in.dx));
        xmax_ = std::max(s16(in.cx), s16(in.dx));
        clamp();
        break;
    case 0x0008:  // vertical range
        ymin_ = std::min(s16(in.cx), s16(in.dx));
        ymax_ = std::max(s16(in.cx), s16(in.dx));
        clamp();
        break;
    case 0x000F:  // mickeys per 8 pixels
        // move() divides by the ratios, so zero and negative ones are ignored.
        if (s16(in.cx) > 0) ratio_x_ = s16(in.cx);
        if (s16(in.dx) > 0) ratio_y_ = s16(in.dx);
        break;
    default: break;
    }
}

void MouseDriver::move(int mickeys_x, int mickeys_y) {
    if (!installed_) return;
    // The remainder carries over: at ratio 16, 3 mickeys make 24, which is one pixel with 8 kept
    // for the next call.
    rest_x_ += mickeys_x * 8;
    rest_y_ += mickeys_y * 8;
    x_ += rest_x_ / ratio_x_;
    y_ += rest_y_ / ratio_y_;
    rest_x_ %= ratio_x_;
    rest_y_ %= ratio_y_;
    clamp();
}

void MouseDriver::place(int x, int y) {
    if (!installed_) return;
    x_ = x;
    y_ = y;
    rest_x_ = rest_y_ = 0;
    clamp();
}
