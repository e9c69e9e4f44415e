#include "bounce/speed_rules.h"
#include "davuz/davuz.h"

Davuz ball = {};

void PaintBall() { copyimmtrasp(physicalscreen, virtualscreen, 40, 40, 0, 0, ball.x, ball.y, 0); }

void NoBall() { copyimmtrasp(physicalscreen, virtualscreen, 40, 40, 200, 0, ball.x, ball.y, 1); }

namespace {
inline void move_and_stamp(int dx, int dy) {
    ball.x = std::int16_t(ball.x + dx * ball.speedx);
    ball.y = std::int16_t(ball.y + dy * ball.speedy);
    PaintBall();
}
}  // namespace

// The limits differ by direction, as the original game tuned them.
void davuz() {
    wait_retrace();
    Davuz& b = ball;
    if (b.sugiu == 1 && b.destsin == 0) {  // up-left
        up_left_walls(b);
        move_and_stamp(-1, -1);
    }
    if (b.sugiu == 1 && b.destsin == 1) {  // up-right
        if (b.x + b.speedx + 40 >= 250 && b.y - b.speedy > 24) {
            b.destsin = 0;
            side_rule(b);
        } else if (b.y - b.speedy <= 18) {
            b.sugiu = 0;
            end_rule(b);
        }
        move_and_stamp(+1, -1);
    }
    if (b.sugiu == 0 && b.destsin == 0) {  // down-left
        if (b.x - b.speedx <= 11) {
            b.destsin = 1;
            side_rule(b);
        } else if (b.y + b.speedy > 121) {
            b.sugiu = 1;
            end_rule(b);
        }
        move_and_stamp(-1, +1);
    }
    if (b.sugiu == 0 && b.destsin == 1) {  // down-right
        if (b.x + b.speedx + 40 >= 258) {
            b.destsin = 0;
            side_rule(b);
        }
        // Tested whether or not the right wall was hit, with the speeds as they are now.
        if (b.y + b.speedy > 120 && b.x + b.speedx + 40 < 258) {
            b.sugiu = 1;
            end_rule(b);
        }
        move_and_stamp(+1, +1);
    }
}
