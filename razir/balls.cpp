/*
 * Launches the balls and flies one of them per call, in a global array that the scene also reads
 * and changes. Init() must come first, since all speeds are zero until then. A flight step waits
 * for a retrace, applies the wall rules and moves the ball along its two direction flags.
 */
#include "razir/balls.h"

#include "bounce/speed_rules.h"
#include "engine/engine.h"
#include "pc/pc.h"

ball razir[BALLS] = {};

void Init() {
    pc_srand(std::uint16_t(pc_time()));
    for (ball& b : razir) {
        // At most 286 here and 166 for y, so the 33-pixel sprite starts wholly on the screen.
        b.x = std::int16_t(pc_rand() % 287);
        b.y = std::int16_t(pc_rand() % 167);
        b.sugiu = pc_rand() % 3000 > 1500 ? 1 : 0;
        b.destsin = pc_rand() % 3000 > 1500 ? 1 : 0;
        b.davanti = pc_rand() % 3000 < 1500 ? 1 : 0;
        b.speedx = std::int16_t(pc_rand() % 3 + 1);
        b.speedy = std::int16_t(pc_rand() % 3 + 1);
        b.texture = std::int16_t(pc_rand() % 6);
    }
}

namespace {
inline void step(ball& b, int dx, int dy) {
    b.x = std::int16_t(b.x + dx * b.speedx);
    b.y = std::int16_t(b.y + dy * b.speedy);
}
}  // namespace

void muovipalla(std::int16_t numpalle) {
    wait_retrace();
    ball& b = razir[numpalle];
    const int S = BALL_SIZE;
    // The four tests are not exclusive: a flag flipped in one block can make a later block match
    // and step the ball again in the same call.
    if (b.sugiu == 1 && b.destsin == 0) {  // up-left
        up_left_walls(b);
        step(b, -1, -1);
    }
    if (b.sugiu == 1 && b.destsin == 1) {  // up-right
        // With x 275 and speedx 2, 275 + 2 + 33 reaches 310 and the ball turns left.
        if (b.x + b.speedx + S >= 310 && b.y - b.speedy > 24) {
            b.destsin = 0;
            side_rule(b);
        } else if (b.y - b.speedy <= 18) {
            b.sugiu = 0;
            end_rule(b);
        }
        step(b, +1, -1);
    }
    if (b.sugiu == 0 && b.destsin == 0) {  // down-left
        if (b.x - b.speedx <= 11) {
            b.destsin = 1;
            side_rule(b);
        } else if (b.y + b.speedy + S > 190) {
            b.sugiu = 1;
            end_rule(b);
        }
        step(b, -1, +1);
    }
    if (b.sugiu == 0 && b.destsin == 1) {  // down-right
        if (b.x + b.speedx + S >= 310 && b.y + b.speedy + S < 190) {
            b.destsin = 0;
            side_rule(b);
        } else if (b.y + b.speedy + S > 190) {
            b.sugiu = 1;
            end_rule(b);
        }
        step(b, +1, +1);
    }
}
