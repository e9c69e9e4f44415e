// squash played through to its end as a person plays it, by keys, looking
// at each picture: the start waits for Space, each return of the ball puts
// the score up, three balls missed end the game, and Esc then ends the
// program with status 0.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pc/testing.h"

int squash_main(int argc, char** argv);

namespace {

using Colour = std::array<std::uint8_t, 3>;
// The game's colours as it sets them (6 bits a component), as shown.
constexpr Colour shown(int r, int g, int b) {
    return {dac_to_8bit(std::uint8_t(r)), dac_to_8bit(std::uint8_t(g)), dac_to_8bit(std::uint8_t(b))};
}
const Colour BALL = shown(63, 63, 63), BAT = shown(63, 52, 10), TEXT = shown(20, 63, 30);

Colour at(int x, int y) {
    const auto c = pc_test::last_frame().colour(x, y);
    return {c[0], c[1], c[2]};
}
// The first x on row y, within [from, to), of that colour, or -1.
int find(const Colour& colour, int y, int from = 4, int to = 316) {
    for (int x = from; x < to; ++x)
        if (at(x, y) == colour) return x;
    return -1;
}
int count(const Colour& colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += at(x, y) == colour;
    return n;
}

TEST(Squash, PlayedByKeysFromStartToEnd) {
    pc_test::reset();
    enum { Waiting, Playing, Missing, Over } phase = Waiting;
    int returns = 0, misses = 0, still = 0, last_y = -1, serves = 0;
    std::uint64_t score_look = 0;
    bool start_said = false, over_said = false;
    pc_test::on_retrace([&](std::uint64_t frame) {
        if (frame > 30000) return pc_test::queue_key(0x01, 27);  // never ends: given up
        int ball_x = -1, ball_y = -1;
        for (int y = 24; y < 200 && ball_x < 0; ++y)
            if ((ball_x = find(BALL, y)) >= 0) ball_y = y;
        const int bat = find(BAT, 187);
        // The score, as it is drawn: any change to its pixels.
        std::uint64_t look = 0;
        for (int y = 4; y < 14; ++y)
            for (int x = 6; x < 90; ++x) look = look * 31 + (at(x, y) == TEXT);
        if (frame > 2 && look != score_look) {
            ++returns;
            EXPECT_GE(last_y, 170) << "the score went up with the ball away from the bat, at " << frame;
        }
        score_look = look;
        // The ball resting on the bat: served with Space, unless the game is over.
        still = ball_y == 182 && ball_y == last_y ? still + 1 : 0;
        last_y = ball_y;
        if (phase == Over) return;
        if (ball_x < 0 && count(TEXT, 80, 75, 240, 105) > 200) {
            over_said = true;
            phase = Over;
            return pc_test::queue_key(0x01, 27);
        }
        if (still == 10) {
            ++serves;
            if (phase == Waiting) start_said = count(TEXT, 110, 110, 210, 145) > 100, phase = Playing;
            return pc_test::queue_key(0x39, ' ');
        }
        if (phase == Playing && returns >= 5) phase = Missing;
        if (ball_x < 0 || bat < 0 || ball_y < 60) return;
        // Playing: the bat under the ball; missing: away from it.
        const int want = phase == Missing ? (ball_x < 160 ? 300 : 0) : ball_x + 2 - 20;
        if (want < bat - 4) pc_test::queue_key(0x4B, 0);
        if (want > bat + 4) pc_test::queue_key(0x4D, 0);
        if (phase == Missing && ball_y > 195) ++misses;
    });
    char name[] = "squash";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(squash_main(1, argv), 0);
    pc_test::on_retrace(nullptr);
    EXPECT_TRUE(start_said) << "no SPACE on the start screen";
    EXPECT_TRUE(over_said) << "never GAME OVER";
    EXPECT_GE(returns, 5);
    EXPECT_EQ(serves, 3) << "one serve for each of the three balls";
    EXPECT_LT(pc_test::frames(), 30000u);
}

}  // namespace
