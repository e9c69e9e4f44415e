// The starfield: 70 stars drifting left at three speeds, some standing still.
#include "engine/engine.h"
#include "pc/pc.h"

star stars[70] = {};

void stelle() {
    static const std::int16_t speed[4] = {2, 4, 6, 0};
    static const std::int16_t colour[4] = {86, 129, 215, 37};
    if (star_first) {
        star_first = 0;
        for (star& s : stars) {
            s.x = std::int16_t(pc_rand() % 320);
            s.y = std::int16_t(pc_rand() % 199);  // row 199 never holds a star
            int kind = pc_rand() % 4;
            s.vel = speed[kind];
            s.color = colour[kind];
        }
        return;
    }
    for (star& s : stars) {
        putpixel(std::uint16_t(s.x), std::uint16_t(s.y), 0, physicalscreen);
        s.x = std::int16_t(s.x - s.vel);
        if (s.x <= 0) s.x = 319;
        putpixel(std::uint16_t(s.x), std::uint16_t(s.y), std::int8_t(s.color), physicalscreen);
    }
}
