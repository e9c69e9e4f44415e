// Palette entries through the DAC ports, in their fixed order.
#include <cstring>

#include "tests/support.h"

namespace {

using P = std::pair<std::uint16_t, std::uint16_t>;
class Palette : public EngineTest {};

TEST_F(Palette, ChangeAndReadGoThroughMaskIndexAndData) {
    pc_test::trace(true);
    change_pal(-1, 1, 2, 3);  // -1 is entry 255
    std::int8_t r, g, b;
    read_pal(-1, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
    auto ev = pc_test::traced();
    using E = pc_test::Event;
    std::vector<E> want = {{E::Out, 0x3C6, 0xFF}, {E::Out, 0x3C8, 255},  {E::Out, 0x3C9, 1},   {E::Out, 0x3C9, 2},
                           {E::Out, 0x3C9, 3},    {E::Out, 0x3C6, 0xFF}, {E::Out, 0x3C7, 255}, {E::In, 0x3C9, 1},
                           {E::In, 0x3C9, 2},     {E::In, 0x3C9, 3}};
    EXPECT_EQ(ev, want);
}

TEST_F(Palette, SetPalDividesFileFormByFourEntryByEntry) {
    char buf[768] = {};
    const std::uint8_t comps[] = {255, 128, 3};
    std::memcpy(buf + 3 * 9, comps, 3);
    pc_test::trace(true);
    set_pal(buf);
    auto e = pc_test::dac(9);
    EXPECT_EQ((std::vector<int>{e.r, e.g, e.b}), (std::vector<int>{63, 32, 0}));
    auto o = outs(pc_test::traced());
    ASSERT_EQ(o.size(), 256u * 5);
    // Mask and index again before every entry.
    EXPECT_EQ(o[9 * 5 + 0], P(0x3C6, 0xFF));
    EXPECT_EQ(o[9 * 5 + 1], P(0x3C8, 9));
    EXPECT_EQ(o[9 * 5 + 2], P(0x3C9, 63));
    EXPECT_EQ(o[255 * 5 + 1], P(0x3C8, 255));
}

TEST_F(Palette, SetPaletteSendsComponentsUnchanged) {
    PAL pal[256] = {};
    pal[7] = {63, 0, 0};
    pal[200] = {1, 2, 3};
    set_palette(pal);
    std::int8_t r, g, b;
    read_pal(7, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{63, 0, 0}));
    read_pal(-56, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
}

}  // namespace
