// Rectangle blits.
#include <algorithm>
#include <cstring>

#include "kernels/vector_paths.h"
#include "tests/support.h"

namespace {

class Blit : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        screens();
        for (int i = 0; i < 65536; ++i) virtualscreen[i] = byte(i % 251 + 1);
        std::memset(tempscreen, 0, 65536);
    }
    // Offsets of tempscreen that are no longer 0.
    std::vector<int> written() const {
        std::vector<int> r;
        for (int i = 0; i < 65536; ++i)
            if (tempscreen[i]) r.push_back(i);
        return r;
    }
    void check_random_blits(int rounds);
    static std::vector<int> range(int from, int to) {
        std::vector<int> r;
        for (int i = from; i <= to; ++i) r.push_back(i);
        return r;
    }
};

TEST_F(Blit, NegativeSizesMultiplyIn16Bits) {
    // -1 x -1 is 65535 x 65535: the product 1 in 16 bits, so one byte is copied.
    copyimm(tempscreen, virtualscreen, -1, -1, 10, 0, 20, 0);
    EXPECT_EQ(written(), std::vector<int>{20});
    EXPECT_EQ(width, 65535);
    EXPECT_EQ(height, 65535);
    std::memset(tempscreen, 0, 65536);
    // -2 x -3 is 65534 x 65533, 6 in 16 bits: six bytes along one row.
    copyimmtrasp(tempscreen, virtualscreen, -2, -3, 0, 1, 0, 2, 0);
    EXPECT_EQ(written(), range(640, 645));
}

TEST_F(Blit, CopiesRectanglesRowByRow) {
    copyimm(tempscreen, virtualscreen, 3, 2, 10, 5, 100, 50);
    std::vector<int> want = {50 * 320 + 100, 50 * 320 + 101, 50 * 320 + 102,
                             51 * 320 + 100, 51 * 320 + 101, 51 * 320 + 102};
    EXPECT_EQ(written(), want);
    EXPECT_EQ(tempscreen[51 * 320 + 102], virtualscreen[6 * 320 + 12]);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

TEST_F(Blit, EdgeCases) {
    copyimm(tempscreen, virtualscreen, 0, 40, 0, 0, 0, 0);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 40);
    copyimm(tempscreen, virtualscreen, 25, 0, 0, 0, 0, 0);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(width, 25);

    // A whole band of rows.
    copyimm(tempscreen, virtualscreen, 320, 142, 0, 58, 0, 58);
    EXPECT_EQ(written(), range(58 * 320, 64000 - 1));
    EXPECT_EQ(std::memcmp(tempscreen + 58 * 320, virtualscreen + 58 * 320, 142 * 320), 0);

    // Past column 319 the rectangle goes on in the next row.
    std::memset(tempscreen, 0, 65536);
    copyimm(tempscreen, virtualscreen, 10, 1, 315, 0, 315, 0);
    EXPECT_EQ(written(), range(315, 324));

    // Positions wrap within the window: row -1 lands in its tail, never shown.
    std::memset(tempscreen, 0, 65536);
    copyimm(tempscreen, virtualscreen, 33, 2, 0, 0, 0, -1);
    std::vector<int> want = range(0, 32);
    for (int i : range(65216, 65248)) want.push_back(i);
    EXPECT_EQ(written(), want);
}

TEST_F(Blit, TransparentCopySkipsOneColour) {
    std::memset(virtualscreen, 0, 64000);
    std::memset(tempscreen, 9, 64000);
    copyimmtrasp(tempscreen, virtualscreen, 50, 50, 0, 0, 10, 10, 0);
    EXPECT_TRUE(std::all_of(tempscreen, tempscreen + 64000, [](byte b) { return b == 9; }));
    virtualscreen[1] = 4;
    virtualscreen[2] = 200;
    copyimmtrasp(tempscreen, virtualscreen, 3, 1, 0, 0, 0, 0, -56);  // -56 is 200
    EXPECT_EQ((std::vector<int>(tempscreen, tempscreen + 3)), (std::vector<int>{0, 4, 9}));
}

TEST_F(Blit, TransparentCopyAgreesWithAByteLoop) {
    // Rectangles of every width from 1 to 40 at odd corners, over data rich
    // in the transparent colour, against the plain definition.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, byte((seed >> 16) % 4 == 0 ? 5 : seed >> 24); };
    for (int i = 0; i < 65536; ++i) virtualscreen[i] = next();
    std::vector<byte> want(65536);
    for (int w = 1; w <= 40; ++w) {
        for (int i = 0; i < 65536; ++i) tempscreen[i] = want[i] = next();
        int x = (w * 37) % 280, y = (w * 13) % 150, xd = (w * 53) % 280 + 1, yd = (w * 7) % 150;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < w; ++c) {
                byte v = virtualscreen[(y + r) * 320 + x + c];
                if (v != 5) want[(yd + r) * 320 + xd + c] = v;
            }
        copyimmtrasp(tempscreen, virtualscreen, std::int16_t(w), 9, std::int16_t(x), std::int16_t(y), std::int16_t(xd),
                     std::int16_t(yd), 5);
        ASSERT_EQ(std::memcmp(tempscreen, want.data(), 65536), 0) << "width " << w;
    }
}

TEST_F(Blit, OverlapInOneBufferCopiesForwardByteByByte) {
    for (int i = 0; i < 16; ++i) virtualscreen[i] = byte(i + 1);
    // Destination one byte on: the first byte repeats along the row.
    copyimm(virtualscreen, virtualscreen, 8, 1, 0, 0, 1, 0);
    EXPECT_EQ((std::vector<int>(virtualscreen, virtualscreen + 10)), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 10}));
    for (int i = 0; i < 16; ++i) virtualscreen[i] = byte(i + 1);
    copyimmtrasp(virtualscreen, virtualscreen, 8, 1, 2, 0, 0, 0, 0);
    EXPECT_EQ((std::vector<int>(virtualscreen, virtualscreen + 10)),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 9, 10}));
}

// The blits as defined, a byte at a time: 16-bit positions, rows left to
// right, every byte read just before it is written.
void model_blit(byte* dest, const byte* src, int w, int h, int x, int y, int xd, int yd, int skip) {
    std::uint16_t width = std::uint16_t(w), height = std::uint16_t(h);
    std::uint16_t s = std::uint16_t(y * 320 + x), d = std::uint16_t(yd * 320 + xd);
    std::uint32_t remaining = std::uint16_t(std::uint32_t(width) * height);
    std::uint16_t pw = 0;
    for (; remaining > 0; --remaining, ++pw, ++s, ++d) {
        if (pw == width) {
            pw = 0;
            s = std::uint16_t(s + 320 - width);
            d = std::uint16_t(d + 320 - width);
        }
        byte v = src[s];
        if (skip < 0 || v != skip) dest[d] = v;
    }
}

TEST_F(Blit, EveryPathAgreesWithTheByteDefinition) {
    // Random rectangles: apart or overlapping in one buffer, wrapping or
    // not, narrow, wide and whole rows, against the definition; on every
    // vector path this machine has.
    for (int path = 0; path <= int(best_vector_path()); ++path) {
        use_vector_path(VectorPath(path));
        SCOPED_TRACE(vector_path_name(VectorPath(path)));
        check_random_blits(1500);
    }
    use_vector_path(best_vector_path());
    say_vector_paths_checked("the blits");
}

void Blit::check_random_blits(int rounds) {
    std::uint32_t seed = 99;
    auto next = [&](std::uint32_t n) { return seed = seed * 1664525u + 1013904223u, (seed >> 8) % n; };
    std::vector<byte> a(65536), b(65536), want_a(65536), want_b(65536);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 65536; ++i) {
            a[std::size_t(i)] = byte(next(4) == 0 ? 7 : next(256));
            b[std::size_t(i)] = byte(next(256));
        }
        const int widths[] = {1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 319, 320};
        int w = next(8) == 0 ? int(next(400)) - 40 : widths[next(14)];
        int h = next(8) == 0 ? int(next(260)) - 20 : int(next(60)) + 1;
        int x = int(next(400)) - 40, y = int(next(260)) - 30, xd = int(next(400)) - 40, yd = int(next(260)) - 30;
        if (next(3) == 0) {  // near the source, in the same buffer
            xd = x + int(next(9)) - 4;
            yd = y + int(next(3)) - 1;
        }
        bool same = next(2) == 0, transparent = next(2) == 0;
        want_a = a;
        want_b = b;
        byte* dest = same ? a.data() : b.data();
        byte* want_dest = same ? want_a.data() : want_b.data();
        model_blit(want_dest, want_a.data(), w, h, x, y, xd, yd, transparent ? 7 : -1);
        if (transparent)
            copyimmtrasp(dest, a.data(), std::int16_t(w), std::int16_t(h), std::int16_t(x), std::int16_t(y),
                         std::int16_t(xd), std::int16_t(yd), 7);
        else
            copyimm(dest, a.data(), std::int16_t(w), std::int16_t(h), std::int16_t(x), std::int16_t(y),
                    std::int16_t(xd), std::int16_t(yd));
        ASSERT_TRUE(a == want_a && b == want_b)
            << "round " << round << ": " << w << " x " << h << " from " << x << "," << y << " to " << xd << "," << yd
            << (same ? " in one buffer" : "") << (transparent ? ", transparent" : "");
    }
}

TEST_F(Blit, NothingReachesOutsideTheWindow) {
    // Extreme corners and sizes: every position stays inside 64 KiB.
    // clang-format off
    struct Case { std::int16_t w, h, x, y, xd, yd; } cases[] = {
        {-1, 1, 0, 0, 0, 0}, {320, 205, 0, 0, 0, 0}, {40, 40, 300, 199, -30, -30}, {32767, 2, 0, 0, 0, 0}};
    for (auto c : cases) {
        copyimm(tempscreen, virtualscreen, c.w, c.h, c.x, c.y, c.xd, c.yd);
        copyimmtrasp(tempscreen, virtualscreen, c.w, c.h, c.x, c.y, c.xd, c.yd, 0);
    }
    // clang-format on
    SUCCEED();  // the sanitizer build checks the accesses
}

}  // namespace
