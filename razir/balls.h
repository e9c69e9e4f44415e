// The seven balls that razir and urti fly: their records, their launch and
// the flight step of one ball with its four walls.
#pragma once

#include <cstdint>

struct ball {
    std::int16_t x, y;     // top-left corner of the 33 x 33 sprite
    std::int16_t sugiu;    // 1 up, 0 down
    std::int16_t destsin;  // 1 right, 0 left
    std::int16_t speedx, speedy;
    std::int16_t texture;  // which of the six ball pictures, 0-5
    std::int16_t davanti;  // 1 in front of the band, 0 behind it
};
typedef ball davuz;

constexpr int BALLS = 7;
constexpr int BALL_SIZE = 33;
extern ball razir[BALLS];

// Seeds the generator from the calendar and launches the seven balls.
void Init();
// One retrace wait, then the flight step of ball `numpalle`.
void muovipalla(std::int16_t numpalle);
