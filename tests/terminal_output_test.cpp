// What a terminal is sent: its colours, its answers read, cells in two
// colours, pixels by kitty's graphics and sixels.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/display/terminal/sixels.h"
#include "pc/display/terminal/terminal_cells.h"
#include "pc/display/terminal/terminal_colours.h"
#include "pc/display/terminal/terminal_picture.h"
#include "pc/display/terminal/terminal_query.h"
#include "tests/support.h"

namespace {

// Each expected 256-colour index is 16 or more: the colour cube is 16 + 36r + 6g + b, and the
// grays are 232 + n for a level of 8 + 10n. So 0x5F87AF is 16 + 36 + 12 + 3 = 67 exactly, 0x808080
// is gray 12, or 244, and 0xCD0000 goes to 160, whose red of 215 is nearer to 205 than the 175
// below it.
TEST(TerminalColours, TheNearestATerminalCanShow) {
    // clang-format off
    struct Case { std::uint32_t rgb; int c256, c16; } cases[] = {
        {0x000000, 16, 0},   {0xFFFFFF, 231, 15}, {0xFF0000, 196, 9},  {0x00FF00, 46, 10},
        {0x0000FF, 21, 4},   {0x808080, 244, 8},  {0x5F87AF, 67, 8},   {0xCD0000, 160, 1},
        {0x121212, 233, 0},  {0xEEEEEE, 255, 7},
    };
    // clang-format on
    for (auto c : cases) {
        EXPECT_EQ(nearest_256(c.rgb), c.c256) << std::hex << c.rgb;
        EXPECT_EQ(nearest_16(c.rgb), c.c16) << std::hex << c.rgb;
    }
    std::string s;
    // The flag picks foreground (true) or background (false). At 16 colours a bright background
    // counts from 100, so 9 gives 101, and a plain foreground from 30, so 2 gives 32.
    append_sgr(s, ColourDepth::C256, true, 196);
    append_sgr(s, ColourDepth::C16, false, 9);
    append_sgr(s, ColourDepth::C16, true, 2);
    append_sgr(s, ColourDepth::True, false, 0x102030);
    EXPECT_EQ(s, "\x1b[38;5;196m\x1b[101m\x1b[32m\x1b[48;2;16;32;48m");
}

// Without an answer from kitty's graphics, a 4 among the attributes before the final c means
// sixels. The size answer gives height before width, so 6;20;10 is a cell 10 wide and 20 tall. An
// answer ending in u sets kitty_keys whether its flags are 0 or 1, and kitty_edits needs OK for
// image 32 as well as 31.
TEST(TerminalQuery, TheAnswersTellPixelsAndCellSize) {
    // clang-format off
    struct Case { std::string reply; PixelProtocol protocol; int cell_w, cell_h; bool keys, edits; } cases[] = {
        {"\x1b[?62;4;6;22c", PixelProtocol::Sixels, 0, 0, false, false},  // xterm as a VT340
        {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=1;OK\x1b\\\x1b[6;20;10t\x1b[?0u\x1b[?62;c", PixelProtocol::Kitty, 10, 20, true,
         true},  // kitty
        {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:no\x1b\\\x1b[?62;c", PixelProtocol::Kitty, 0, 0, false, false},  // no edits
        {"\x1b[?1u\x1b[?62;4c", PixelProtocol::Sixels, 0, 0, true, false},   // foot, say
        {"\x1b[6;13;6t\x1b[?1;2c", PixelProtocol::None, 6, 13, false, false},  // text only
        {"", PixelProtocol::None, 0, 0, false, false},                         // no answer at all
    };
    // clang-format on
    for (auto& c : cases) {
        // The whole reply is put in the pipe beforehand, short enough to fit without a reader. The
        // write end stays open until the query is over, so the reader meets silence after the last
        // byte and not an end of file.
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::write(in[1], c.reply.data(), c.reply.size()), ssize_t(c.reply.size()));
        int out = ::open("/dev/null", O_WRONLY);
        TerminalAbilities a = query_terminal(in[0], out, 50);
        EXPECT_EQ(a.protocol, c.protocol) << c.reply.substr(1);
        EXPECT_EQ(a.cell_w, c.cell_w) << c.reply.substr(1);
        EXPECT_EQ(a.cell_h, c.cell_h) << c.reply.substr(1);
        EXPECT_EQ(a.kitty_keys, c.keys) << c.reply.substr(1);
        EXPECT_EQ(a.kitty_edits, c.edits) << c.reply.substr(1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out);
    }
    // The sixels' colour registers, and a 24-bit colour kept (xterm's form
    // with colons, others' with semicolons) or not (mapped to 256 colours).
    struct Colours {
        std::string reply;
        int registers;
        bool direct;
    } colours[] = {
        {"\x1b[?1;0;1024S\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?62;4c", 1024, true},
        {"\x1bP1$r0;48;2;1;2;3m\x1b\\\x1b[?62;c", 0, true},
        {"\x1b[?1;3;0S\x1bP1$r0;48;5;16m\x1b\\\x1b[?62;4c", 0, false},
        {"\x1bP0$r\x1b\\\x1b[?62;c", 0, false},
    };
    for (auto& c : colours) {
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::write(in[1], c.reply.data(), c.reply.size()), ssize_t(c.reply.size()));
        int out = ::open("/dev/null", O_WRONLY);
        TerminalAbilities a = query_terminal(in[0], out, 50);
        EXPECT_EQ(a.sixel_registers, c.registers) << c.reply.substr(1);
        EXPECT_EQ(a.direct_colour, c.direct) << c.reply.substr(1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out);
    }
}

TEST(TerminalCells, EachCellShowsItsClosestSplitInTwoColours) {
    const std::uint32_t A = 0x102030, B = 0xF0E0D0, C = 0xF4E4D4;
    // clang-format off
    struct Case {
        CellShape shape;
        std::vector<std::uint32_t> parts;
        // In the quadrant and sextant cases the first part's colour is the background. Sextant
        // part n counts 1 << n, and the glyph is 0x1FB00 + bits - 1, less one for each of the
        // patterns 21 and 42 already passed, since those two halves are in Block Elements: parts 1
        // to 5 make 62, and 62 - 1 - 2 is 0x3B.
        std::uint32_t glyph, fg, bg;
    } cases[] = {
        {CellShape::HalfBlocks, {A, B}, 0x2580, A, B},
        {CellShape::Quadrants, {A, A, B, B}, 0x2584, B, A},          // lower half
        {CellShape::Quadrants, {A, B, B, A}, 0x259E, B, A},          // a diagonal
        {CellShape::Quadrants, {A, A, A, A}, 0x20, A, A},            // one colour: a space
        {CellShape::Quadrants, {A, B, C, A}, 0x259E, 0xF2E2D2, A},  // two close colours share their mean
        {CellShape::Sextants, {A, B, A, A, A, A}, 0x1FB01, B, A},    // the first and last of the block
        {CellShape::Sextants, {A, B, B, B, B, B}, 0x1FB3B, B, A},
        {CellShape::Sextants, {A, B, A, B, A, B}, 0x2590, B, A},     // the right half, from Block Elements
        {CellShape::Sextants, {A, A, A, A, B, B}, 0x1FB2D, B, A},
    };
    // clang-format on
    for (auto& c : cases) {
        TerminalCells cells(c.shape, ColourDepth::True);
        TerminalCells::Cell got = cells.encode(c.parts.data());
        EXPECT_EQ(got.glyph, c.glyph) << std::hex << c.parts[1];
        EXPECT_EQ(got.fg, c.fg) << std::hex << c.glyph;
        EXPECT_EQ(got.bg, c.bg) << std::hex << c.glyph;
    }
    // Two colours that are one at 16 colours: a space.
    const std::uint32_t near[] = {0xC00000, 0xD00000, 0xC00000, 0xD00000};
    EXPECT_EQ(TerminalCells(CellShape::Quadrants, ColourDepth::C16).encode(near).glyph, 0x20u);
}

TEST(TerminalCells, OnlyTheCellsThatChangedAreSentAgain) {
    std::vector<std::uint32_t> rgb(320 * 200, 0x204060);
    TerminalCells cells(CellShape::Sextants, ColourDepth::True);
    std::string first, second, third;
    cells.draw(rgb.data(), 3, 2, 40, 20, first);
    cells.draw(rgb.data(), 3, 2, 40, 20, second);
    EXPECT_NE(first.find("\x1b[3;4H"), std::string::npos);
    EXPECT_EQ(second, "");
    rgb[100 * 320 + 160] = 0xFFFFFF;  // under cell (20, 10)
    cells.draw(rgb.data(), 3, 2, 40, 20, third);
    // Cells cover 8 x 10 picture pixels here, so the pixel is in column 160 / 8 = 20 and row 100 /
    // 10 = 10. Cursor addresses count from 1 and give the row first: 2 + 10 + 1, then 3 + 20 + 1.
    EXPECT_EQ(third.rfind("\x1b[13;24H", 0), 0u) << third;
    EXPECT_LT(third.size(), 64u);
    cells.forget();
    third.clear();
    cells.draw(rgb.data(), 3, 2, 40, 20, third);
    EXPECT_GT(third.size(), first.size() / 2);
}

TEST(TerminalPixels, AfterTheFirstPictureOnlyTheChangedCellsAreSent) {
    std::vector<std::uint32_t> rgb(320 * 200);
    for (int i = 0; i < 320 * 200; ++i)
        rgb[std::size_t(i)] = std::uint32_t(i % 320 * 0x10203 + i / 320 * 0x30201) & 0xFFFFFF;
    for (PixelProtocol protocol : {PixelProtocol::Kitty, PixelProtocol::Sixels}) {
        if (protocol == PixelProtocol::Sixels && !sixels_available()) continue;
        TerminalPicture picture(protocol);
        // 32 x 12 cells of 10 x 20 are 320 x 240 pixels. Columns stay as they are and 200 rows
        // become 240, so picture row 100 lands at 100 * 6 / 5 = 120.
        std::string whole = picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
        EXPECT_EQ(picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20), "");
        rgb[100 * 320 + 160] ^= 0xFFFFFF;  // the middle of the picture
        std::string part = picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
        EXPECT_LT(part.size() * 8, whole.size()) << int(protocol);
        if (protocol == PixelProtocol::Kitty) {
            EXPECT_NE(whole.find("a=T,f=24,s=320,v=240,i=213,p=1,c=32,r=12"), std::string::npos);
            // Only the pixels that changed: x 160, y 120 (at 4:3) and the rows beside it.
            EXPECT_EQ(part.find("\x1b_Ga=f,r=1,i=213,f=24,x=160,y=119,s=1,v=3,"), 0u) << part.substr(0, 60);
        } else {
            // The change reaches up to y 119, and 119 / 20 is 5, so the part starts a cell row
            // above y 120: row 1 + 5 + 1 = 7, column 2 + 16 + 1 = 19.
            EXPECT_EQ(part.find("\x1b[7;19H"), 0u) << part.substr(0, 20);  // its cell, (16, 5) of the picture
        }
        rgb[100 * 320 + 160] ^= 0xFFFFFF;
        picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
    }
    {
        // A large change is one edit (kitty composes the image once for
        // each), its keys on every piece of it, as every kitty reads them.
        TerminalPicture picture(PixelProtocol::Kitty);
        picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
        std::vector<std::uint32_t> changed = rgb;
        std::uint32_t noise = 1;
        for (std::size_t i = 20 * 320; i < 180 * 320; ++i) changed[i] = (noise = noise * 1664525u + 1013904223u) >> 8;
        const std::string part = picture.draw(changed.data(), 2, 1, 32, 12, 10, 20);
        std::size_t pieces = 0, keyed = 0;
        for (std::size_t at = part.find("\x1b_G"); at != std::string::npos; at = part.find("\x1b_G", at + 1)) {
            ++pieces;
            // 43 is the length of the text compared. Rows 20 to 179 cover y 24 to 215 at 6 / 5,
            // and one row more on each side makes y 23 to 216, which is v=194.
            keyed += part.compare(at, 43, "\x1b_Ga=f,r=1,i=213,f=24,x=0,y=23,s=320,v=194,") == 0;
        }
        EXPECT_GT(pieces, 10u);
        EXPECT_EQ(keyed, pieces - 1) << part.substr(0, 70);  // all but the one that shows it again
    }
    // A kitty-like terminal that cannot edit an image gets each changed picture whole.
    TerminalPicture whole_only(PixelProtocol::Kitty, false);
    whole_only.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
    EXPECT_EQ(whole_only.draw(rgb.data(), 2, 1, 32, 12, 10, 20), "");
    rgb[0] ^= 0xFFFFFF;
    EXPECT_NE(whole_only.draw(rgb.data(), 2, 1, 32, 12, 10, 20).find("a=T,"), std::string::npos);
}

// What a terminal makes of a sixel image: the colour register of each pixel
// (-1 where none is drawn) and the registers' colours, in percent.
struct DecodedSixels {
    int w = 0, h = 0;
    std::vector<int> pixels;
    std::map<int, std::array<int, 3>> colours;
};
// Takes exactly one image, from its ESC P to its closing ESC and backslash, with nothing before or
// after. Past the first q, each turn of the loop reads one command: size, colour, return, next
// band or data. Failures are recorded with EXPECT, so decoding still goes on to the end.
DecodedSixels decode_sixels(const std::string& s) {
    DecodedSixels d;
    std::size_t i = s.find('q');
    EXPECT_EQ(s.compare(0, 2, "\x1bP"), 0);
    EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
    const auto number = [&] {
        int n = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
        return n;
    };
    int x = 0, band = 0, colour = 0;
    for (++i; i + 2 < s.size();) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            // The two aspect numbers are passed over, then width and height are kept. The pixels
            // are made here, so an image that drew before giving its size would fail the bounds
            // check below.
            number(), ++i, number(), ++i;
            d.w = number(), ++i, d.h = number();
            d.pixels.assign(std::size_t(d.w) * std::size_t(d.h), -1);
        } else if (c == '#') {
            ++i;
            colour = number();
            // A bare #5 only selects register 5; #5;2;100;0;50 also sets it to 100, 0 and 50
            // percent.
            if (s[i] == ';') {
                std::array<int, 3> rgb{};
                ++i, number(), ++i;  // 2: RGB
                rgb[0] = number(), ++i, rgb[1] = number(), ++i, rgb[2] = number();
                d.colours[colour] = rgb;
            }
        } else if (c == '$' || c == '-') {
            // Both go back to the left edge: $ stays in the band so that another colour can be
            // laid over it, while - goes six rows down.
            x = 0;
            band += c == '-';
            ++i;
        } else {
            int count = 1;
            if (c == '!') ++i, count = number();
            // The character less 63 holds six pixels, lowest bit on top: @ is 1, the top row
            // alone, and ~ is 63, all six. With !12 before it, the column is repeated 12 times.
            const int bits = s[i++] - 63;
            for (int k = 0; k < count; ++k, ++x)
                for (int r = 0; r < 6; ++r)
                    if (bits >> r & 1) {
                        const int y = band * 6 + r;
                        // A band can hang below the picture, as the third one does at height 13,
                        // where only row 12 is inside; bits set for rows beyond it fail here.
                        EXPECT_TRUE(x < d.w && y < d.h) << x << "," << y;
                        if (x < d.w && y < d.h) d.pixels[std::size_t(y) * std::size_t(d.w) + std::size_t(x)] = colour;
                    }
        }
    }
    return d;
}

TEST(Sixels, EveryPixelIsItsOwnPaletteEntryAndNothingElseIsDrawn) {
    std::uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) rgb[i] = std::uint8_t(i * 37 % 256);
    // Sizes across band edges, runs long and short, pixels left alone.
    for (auto [w, h] : {std::pair{1, 1}, {7, 6}, {33, 13}, {300, 20}}) {
        // The picture starts five entries, or 10 bytes, into the buffer, so the writer cannot
        // count on an aligned start.
        std::vector<std::uint16_t> pixels(std::size_t(w) * std::size_t(h) + 5);
        std::uint32_t seed = std::uint32_t(w * 131 + h);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const int r = int(seed >> 16) % 10;
            pixels[i] = r < 2   ? SixelWriter::NONE
                        : r < 6 ? std::uint16_t(i / 50 % 256)
                                : std::uint16_t(seed >> 8 & 255);
        }
        SixelWriter writer;
        std::string out;
        writer.write(pixels.data() + 5, w, h, w, rgb, out);
        DecodedSixels d = decode_sixels(out);
        ASSERT_EQ(d.w, w);
        ASSERT_EQ(d.h, h);
        for (int i = 0; i < w * h; ++i) {
            const std::uint16_t want = pixels[std::size_t(i) + 5];
            ASSERT_EQ(d.pixels[std::size_t(i)], want == SixelWriter::NONE ? -1 : int(want))
                << w << "x" << h << " @" << i;
            if (want == SixelWriter::NONE) continue;
            ASSERT_TRUE(d.colours.count(want));
            // Registers are in percent, rounded to the nearest: 37 gives (3700 + 127) / 255 = 15,
            // where plain division would cut it to 14.
            for (int c = 0; c < 3; ++c) EXPECT_EQ(d.colours[want][c], (rgb[3 * want + c] * 100 + 127) / 255);
        }
    }
}

TEST(TerminalPixels, IndexedSixelsShowThePicturesOwnColoursInWholeBlocks) {
    std::vector<std::uint8_t> index(64000), palette(768);
    for (int i = 0; i < 64000; ++i) index[std::size_t(i)] = std::uint8_t(i % 320 / 2 + i / 320);
    // Entry k is (3k, 3k + 1, 3k + 2) modulo 256, so no two entries are the same colour and a
    // changed index is also a changed colour.
    for (int i = 0; i < 768; ++i) palette[std::size_t(i)] = std::uint8_t(i % 256);
    std::vector<std::uint32_t> rgb(64000);
    // draw gets the picture twice, as indexes and as colours, and the two have to agree.
    for (int i = 0; i < 64000; ++i) {
        const std::uint8_t* c = &palette[std::size_t(index[std::size_t(i)]) * 3];
        rgb[std::size_t(i)] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    TerminalPicture picture(PixelProtocol::Sixels, true, 256);
    // 64 x 20 cells of 10 x 20: 640 x 400 pixels, the picture 533 x 400 at 53, 0.
    const std::string whole = picture.draw(rgb.data(), 0, 0, 64, 20, 10, 20, index.data(), palette.data());
    ASSERT_EQ(whole.find("\x1b[1;1H\x1bP"), 0u);
    // decode_sixels wants the image alone: the 6 characters of the cursor move before it and the 4
    // that follow its end are cut off.
    DecodedSixels d = decode_sixels(whole.substr(6, whole.size() - 6 - 4));
    ASSERT_EQ(d.w, 640);
    ASSERT_EQ(d.h, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const int got = d.pixels[std::size_t(y) * 640 + std::size_t(x)];
            if (x < 53 || x >= 53 + 533) {
                ASSERT_EQ(got, -1) << x << "," << y;  // around the picture: the screen as it is
                continue;
            }
            // Each screen pixel takes the picture pixel under its centre: x 319 gives 533 * 320 /
            // 1066 = 160, and y 201 gives 403 * 200 / 800 = 100.
            const int px = (2 * (x - 53) + 1) * 320 / (2 * 533), py = (2 * y + 1) * 200 / (2 * 400);
            ASSERT_EQ(got, index[std::size_t(py) * 320 + std::size_t(px)]) << x << "," << y;
        }
    // A changed pixel: only its cells are sent again (its block, x 319-320, spans two).
    index[100 * 320 + 160] ^= 0x55;
    const std::uint8_t* c = &palette[std::size_t(index[100 * 320 + 160]) * 3];
    rgb[100 * 320 + 160] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    const std::string part = picture.draw(rgb.data(), 0, 0, 64, 20, 10, 20, index.data(), palette.data());
    // The block is at x 319 to 320 and y 200 to 201, so it touches cell columns 31 and 32 of cell
    // row 10. Counted from 1 the cursor goes to row 11, column 32, and the part is two cells of 10
    // wide and 20 tall.
    EXPECT_EQ(part.find("\x1b[11;32H\x1bP9;1q\"1;1;20;20"), 0u) << part.substr(0, 30);
}

}  // namespace
