// Rotation and scaling of a full-screen picture with fixed-point tables
// (1024 is 1.0). Screen offsets are 16-bit and wrap, as everywhere.
#include <cassert>
#include <cmath>

#include "engine/engine.h"

std::int32_t cosTab[256] = {};
std::int32_t sinTab[256] = {};
std::int16_t yTab[200] = {};
std::int32_t scaleTab[1010] = {};

void InitTables() {
    for (int i = 0; i < 256; ++i) {
        double a = i * 0.02453125;  // 3.14 / 128: a little short of a full turn in 256 steps
        cosTab[i] = std::int32_t(std::cos(a) * 1024);
        sinTab[i] = std::int32_t(std::sin(a) * 1024);
    }
    // 320 x i in an int: from row 103 on it passes 32767 and reads negative,
    // which is why offsets are taken as unsigned 16-bit where they are used.
    for (int i = 0; i < 200; ++i) yTab[i] = std::int16_t(std::uint16_t(320 * i));
    float scale = 0.015625f;
    for (int i = 0; i < 1010; ++i) {
        scaleTab[i] = std::int32_t(scale * 1024);
        scale += 0.015625f;
    }
}

void RotateFullScreenImage(const byte* image, byte* screen, std::int16_t angle, std::int16_t scale) {
    // The caller keeps to the tables; outside them the angle goes round the
    // circle and the scale stops at its ends, rather than reading past them.
    assert(angle >= 0 && angle <= 255 && "RotateFullScreenImage: angle outside 0-255");
    assert(scale >= 0 && scale <= 1009 && "RotateFullScreenImage: scale outside 0-1009");
    const int turn = 255 - (angle & 255);
    const int step = scale < 0 ? 0 : scale > 1009 ? 1009 : scale;
    const std::int32_t c = cosTab[turn], s = sinTab[turn];
    const std::int32_t k = scaleTab[step];
    for (std::int32_t y = -100; y < 100; ++y) {
        const std::int16_t ys = std::int16_t((y * s) >> 10);
        const std::int16_t yc = std::int16_t((y * c) >> 10);
        const std::uint16_t row = std::uint16_t(yTab[y + 100]);
        for (std::int32_t x = -160; x < 160; ++x) {
            const std::int16_t xT = std::int16_t(((((x * c) >> 10) - ys) * k) >> 10);
            const std::int16_t yT = std::int16_t(((((x * s) >> 10) + yc) * k) >> 10);
            if (xT > -160 && xT < 160 && yT > -100 && yT < 100) {
                std::uint16_t from = std::uint16_t(std::uint16_t(yTab[yT + 100]) + xT + 160);
                screen[std::uint16_t(row + x + 160)] = image[from];
            }
        }
    }
}
