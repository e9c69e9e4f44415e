// The speed rules that both bouncing-ball demos apply at a wall: new
// horizontal and vertical steps drawn from small ranges chosen by the steps
// the ball had. `speedx` is always drawn before `speedy`.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Left wall of the up-left step.
template <class Ball>
void up_left_side_rule(Ball& b) {
    if (b.speedx == 1 && b.speedy == 3) {
        b.speedx = std::int16_t(1 + random_n(3));
    } else if (b.speedx == 2 && b.speedy == 2) {
        b.speedx = std::int16_t(1 + random_n(2));
        b.speedy = std::int16_t(1 + random_n(2));
    } else if (b.speedx == 3 && (b.speedy == 1 || b.speedy == 2)) {
        b.speedx = std::int16_t(2 + random_n(2));
        b.speedy = std::int16_t(1 + random_n(2));
    } else {
        b.speedx = std::int16_t(1 + random_n(2));
        b.speedy = std::int16_t(2 + random_n(2));
    }
}

// Every other side wall.
template <class Ball>
void side_rule(Ball& b) {
    if (b.speedx == 1 && b.speedy == 3) {
        b.speedx = std::int16_t(1 + random_n(3));
    } else if (b.speedx == 3 && (b.speedy == 1 || b.speedy == 2)) {
        b.speedx = std::int16_t(2 + random_n(2));
        b.speedy = std::int16_t(2 + random_n(2));
    } else {
        b.speedx = std::int16_t(1 + random_n(2));
        b.speedy = std::int16_t(2 + random_n(2));
    }
}

// Every top and bottom wall.
template <class Ball>
void end_rule(Ball& b) {
    if (b.speedx == 1 && b.speedy == 3) {
        b.speedx = std::int16_t(1 + random_n(2));
    } else {
        b.speedx = std::int16_t(1 + random_n(2));
        b.speedy = std::int16_t(2 + random_n(2));
    }
}

// The walls of the up-left step, the same in both demos: the left wall counts
// only below row 24, the top wall only when the left one is not hit.
template <class Ball>
void up_left_walls(Ball& b) {
    if (b.x - b.speedx <= 11 && b.y - b.speedy > 24) {
        b.destsin = 1;
        up_left_side_rule(b);
    } else if (b.y - b.speedy < 18) {
        b.sugiu = 0;
        end_rule(b);
    }
}
