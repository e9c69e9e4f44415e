// PCX loading: the four loaders, run-length decoding and files that do not
// hold what the loaders expect.
#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/support.h"

namespace {

using pictures::Picture;

class Pcx : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        screens();
    }
    // A picture whose pixel (x, y) is (x + 3y) % 250 + 1, never 0.
    static Picture pattern(int w, int h) {
        Picture p = pictures::blank(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.at(x, y) = std::uint8_t((x + 3 * y) % 250 + 1);
        auto pal = ramp_palette();
        std::copy(pal.begin(), pal.end(), p.palette.begin());
        return p;
    }
    // A file of raw run-length data between a header for w x h and a palette.
    std::vector<std::uint8_t> raw_file(int w, int h, const std::vector<std::uint8_t>& data) {
        auto f = pictures::encode_pcx(pictures::blank(w, h));
        f.resize(128);
        f.insert(f.end(), data.begin(), data.end());
        f.push_back(12);
        auto pal = ramp_palette();
        f.insert(f.end(), pal.begin(), pal.end());
        return f;
    }
    static bool dac_is_ramp() {
        auto e = pc_test::dac(200);
        return e.r == 200 / 4 && e.g == 55 / 4 && e.b == 100 / 4;
    }
};

TEST_F(Pcx, FullScreenPictureFillsVirtualscreenAndLoadsThePalette) {
    write("a.pcx", pictures::encode_pcx(pattern(320, 200)));
    std::memset(physicalscreen, 0, 64000);
    EXPECT_EQ(pcx("a.pcx"), 1);
    for (int i : {0, 319, 320, 31999, 63999}) EXPECT_EQ(virtualscreen[i], (i % 320 + 3 * (i / 320)) % 250 + 1) << i;
    EXPECT_TRUE(std::all_of(physicalscreen, physicalscreen + 64000, [](byte b) { return b == 0; }));
    EXPECT_TRUE(dac_is_ramp());
}

TEST_F(Pcx, HalfHeightPictureLeavesTheLowerRows) {
    std::memset(virtualscreen, 77, 64000);
    write("half.pcx", pictures::encode_pcx(pattern(320, 100)));
    EXPECT_EQ(pcx("half.pcx"), 1);
    EXPECT_EQ(virtualscreen[99 * 320 + 5], (5 + 297) % 250 + 1);
    EXPECT_EQ(virtualscreen[100 * 320], 77);
    EXPECT_EQ(virtualscreen[63999], 77);
}

TEST_F(Pcx, PcxtraspComposesOverTheEarlierPictureAndShowsIt) {
    write("a.pcx", pictures::encode_pcx(pattern(320, 200)));
    Picture holes = pattern(320, 200);
    for (int x = 0; x < 320; ++x) holes.at(x, 10) = 0;
    holes.at(5, 5) = 99;
    write("b.pcx", pictures::encode_pcx(holes));
    ASSERT_EQ(pcx("a.pcx"), 1);
    std::memset(virtualscreen + 10 * 320, 42, 320);  // what the holes should keep
    EXPECT_EQ(pcxtrasp("b.pcx", 0), 1);
    EXPECT_EQ(virtualscreen[10 * 320 + 7], 42);
    EXPECT_EQ(virtualscreen[5 * 320 + 5], 99);
    EXPECT_EQ(std::memcmp(physicalscreen, virtualscreen, 64000), 0);
}

TEST_F(Pcx, SpritebufferPlacesThePictureAtItsCorner) {
    write("s.pcx", pictures::encode_pcx(pattern(40, 40)));
    clrscreen(virtualscreen);
    change_pal(std::int8_t(200), 1, 1, 1);
    EXPECT_EQ(spritebuffer("s.pcx", 100, 50, 0, virtualscreen), 1);
    for (int i = 0; i < 64000; ++i) {
        int x = i % 320, y = i / 320;
        bool inside = x >= 100 && x < 140 && y >= 50 && y < 90;
        ASSERT_EQ(virtualscreen[i] != 0, inside) << x << "," << y;
    }
    EXPECT_EQ(virtualscreen[50 * 320 + 100], 1);
    EXPECT_EQ(virtualscreen[89 * 320 + 139], (39 + 117) % 250 + 1);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 39);
    EXPECT_EQ(pc_test::dac(200).r, 1);  // pal 0 leaves the palette
    spritebuffer("s.pcx", 0, 0, 2, virtualscreen);
    EXPECT_EQ(pc_test::dac(200).r, 1);
    spritebuffer("s.pcx", 0, 0, 1, virtualscreen);
    EXPECT_TRUE(dac_is_ramp());
}

TEST_F(Pcx, MissingFilesPrintTheMessageAndChangeNothing) {
    std::memset(virtualscreen, 5, 65536);
    change_pal(3, 9, 9, 9);
    width = 11;
    // clang-format off
    struct Case { const char* what; std::function<int()> call; int result; } cases[] = {
        {"pcx", [] { return pcx("nope.pcx"); }, 0},
        {"pcxtrasp", [] { return pcxtrasp("nope.pcx", 0); }, 0},
        {"spritebuffer", [] { return spritebuffer("nope.pcx", 0, 0, 1, virtualscreen); }, 2},
        {"read_header", [] { return read_header("nope.pcx"); }, 1},
    };
    // clang-format on
    for (auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Errore: Impossibile trovare il file : nope.pcx") << c.what;
    }
    EXPECT_EQ(virtualscreen[0], 5);
    EXPECT_EQ(pc_test::dac(3).r, 9);
    EXPECT_EQ(width, 11);
}

TEST_F(Pcx, PcxtraspBeforeAnyScreenLoadsNothingAndReturnsLikePcx) {
    write("a.pcx", pictures::encode_pcx(pattern(320, 200)));
    pc_test::reset();
    reset_engine_globals();  // no create_screen: every screen pointer null
    testing::internal::CaptureStdout();
    EXPECT_EQ(pcx("a.pcx"), 1);
    EXPECT_EQ(pcxtrasp("a.pcx", 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(dac_is_ramp());
}

TEST_F(Pcx, FilesLargerThanA32BitSizeAreRefused) {
    // A sparse file just over 4 GiB: its size must not wrap to a small one.
    write("huge.pcx", pictures::encode_pcx(pattern(320, 200)));
    std::filesystem::resize_file(file("huge.pcx"), (std::uintmax_t(1) << 32) + 1000);
    std::memset(virtualscreen, 5, 65536);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(pcx("huge.pcx"), 0);
    EXPECT_EQ(pcxtrasp("huge.pcx", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Errore: Impossibile trovare il file : huge.pcxErrore: Impossibile trovare il file : huge.pcx");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than a PCX picture can hold"), std::string::npos);
    EXPECT_EQ(virtualscreen[0], 5);
    EXPECT_EQ(pc_test::heap_in_use(), 2u * 65536);
    std::filesystem::remove(file("huge.pcx"));
}

TEST_F(Pcx, NoMemoryForTheDataPrintsErrorOne) {
    write("a.pcx", pictures::encode_pcx(pattern(320, 200)));
    pc_test::set_heap_budget(long(pc_test::heap_in_use()) + 100);
    change_pal(std::int8_t(200), 1, 1, 1);
    std::memset(virtualscreen, 5, 64000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pcx("a.pcx"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error 1:\nSorry, not enough memory. :(\n");
    EXPECT_EQ(pc_test::dac(200).r, 1);
    EXPECT_EQ(virtualscreen[0], 5);
    // The file was closed and the heap is as it was.
    EXPECT_EQ(pc_test::heap_in_use(), 2u * 65536);
}

TEST_F(Pcx, RunLengthCodes) {
    // clang-format off
    struct Case { std::vector<std::uint8_t> data; std::vector<std::uint8_t> pixels; } cases[] = {
        {{0xC0, 5, 7}, {7}},                  // a run of 0 yields nothing
        {{0xBF}, {191}},                      // a single byte below 192 is a pixel
        {{0xC3, 200, 1}, {200, 200, 200, 1}},
        {{4, 0xC2}, {4}},                     // a run code with no value byte is dropped
    };
    // clang-format on
    for (auto& c : cases) {
        std::memset(virtualscreen, 0xEE, 65536);
        write_imm(c.data.data(), c.data.data() + c.data.size());
        for (std::size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(virtualscreen[i], c.pixels[i]) << i;
        EXPECT_EQ(virtualscreen[c.pixels.size()], 0xEE);
    }
    std::uint8_t full[] = {0xFF, 5};
    write_imm(full, full + 2);
    EXPECT_EQ(std::count(virtualscreen, virtualscreen + 64, 5), 63);

    std::memset(virtualscreen, 0xEE, 16);
    std::uint8_t t[] = {1, 9, 2};
    write_immtrasp(t, t + 3, 9);
    EXPECT_EQ((std::vector<int>(virtualscreen, virtualscreen + 3)), (std::vector<int>{1, 0xEE, 2}));
}

TEST_F(Pcx, DecodingAgreesWithTheByteDefinitionOnRandomData) {
    // Random run-length data of every length, ending anywhere (inside a run
    // code too), opaque and transparent, against the definition; what lies
    // past the last pixel decoded stays as it was.
    auto model = [](byte* screen, const std::vector<std::uint8_t>& d, std::size_t n, int transparent) {
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < n && offset < 64000;) {
            std::uint32_t count = 1;
            std::uint8_t v = d[i];
            if (d[i] >= 192) {
                if (n - i < 2) break;
                count = d[i] - 192u;
                v = d[i + 1];
                i += 2;
            } else {
                ++i;
            }
            for (std::uint32_t k = 0; k < count && offset < 64000; ++k, ++offset)
                if (transparent < 0 || v != transparent) screen[offset] = v;
        }
    };
    std::uint32_t seed = 77;
    auto next = [&](std::uint32_t n) { return seed = seed * 1664525u + 1013904223u, (seed >> 8) % n; };
    std::vector<byte> want(65536);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> data;
        const std::uint32_t wanted = round % 3 == 0 ? 70000 : next(70000);
        const std::uint32_t long_runs = next(4);  // how often a run is long
        while (data.size() < wanted) {
            std::uint32_t kind = next(8);
            if (kind < 3) data.push_back(std::uint8_t(next(192)));
            else if (kind < 7 - long_runs)
                data.insert(data.end(), {std::uint8_t(192 + next(8)), std::uint8_t(next(256))});
            else data.insert(data.end(), {std::uint8_t(192 + next(64)), std::uint8_t(next(256))});
        }
        const int transparent = round % 2 ? -1 : int(next(256));
        for (int i = 0; i < 65536; ++i) virtualscreen[i] = want[std::size_t(i)] = byte(next(256));
        model(want.data(), data, data.size(), transparent);
        if (transparent < 0) write_imm(data.data(), data.data() + data.size());
        else write_immtrasp(data.data(), data.data() + data.size(), std::uint8_t(transparent));
        ASSERT_EQ(std::memcmp(virtualscreen, want.data(), 65536), 0)
            << "round " << round << ": " << data.size() << " bytes" << (transparent < 0 ? "" : ", transparent");
    }
}

TEST_F(Pcx, DataInsideTheScreenIsReadAsTheRunsBeforeItLeaveIt) {
    // Run-length data kept in virtualscreen itself: each code is read after
    // the runs before it were written, so a run that covers codes not yet
    // read changes what they say.
    std::memset(virtualscreen, 0, 65536);
    const std::uint8_t codes[] = {0xD4, 7, 5};  // 20 pixels of 7 over offsets 0-19, then "5"
    std::memcpy(virtualscreen + 10, codes, 3);
    write_imm(virtualscreen + 10, virtualscreen + 13);
    EXPECT_EQ(virtualscreen[19], 7);
    EXPECT_EQ(virtualscreen[20], 7);  // offset 12 held 7 by the time it was read
    EXPECT_EQ(virtualscreen[21], 0);

    // Random data at random places in the screen (across its end too),
    // opaque and transparent, against the byte loop run on a copy.
    auto model = [](byte* screen, std::size_t at, std::size_t n, int transparent) {
        std::uint32_t offset = 0;
        for (std::size_t i = at; i < at + n && offset < 64000;) {
            std::uint32_t count = 1;
            std::uint8_t k = screen[i], v = k;
            if (k >= 192) {
                if (at + n - i < 2) break;
                count = k - 192u;
                v = screen[i + 1];
                i += 2;
            } else {
                ++i;
            }
            for (std::uint32_t c = 0; c < count && offset < 64000; ++c, ++offset)
                if (transparent < 0 || v != transparent) screen[offset] = v;
        }
    };
    std::uint32_t seed = 5;
    auto next = [&](std::uint32_t n) { return seed = seed * 1664525u + 1013904223u, (seed >> 8) % n; };
    std::vector<byte> want(65536);
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = 1 + next(round % 4 == 0 ? 40000 : 600);
        const std::size_t at = next(std::uint32_t(65536 - n));
        for (int i = 0; i < 65536; ++i) {
            const std::uint32_t kind = next(4);
            virtualscreen[i] = byte(kind == 0 ? 192 + next(64) : kind == 1 ? 192 + next(4) : next(192));
        }
        std::memcpy(want.data(), virtualscreen, 65536);
        const int transparent = round % 2 ? -1 : int(next(256));
        model(want.data(), at, n, transparent);
        if (transparent < 0) write_imm(virtualscreen + at, virtualscreen + at + n);
        else write_immtrasp(virtualscreen + at, virtualscreen + at + n, std::uint8_t(transparent));
        ASSERT_EQ(std::memcmp(virtualscreen, want.data(), 65536), 0)
            << "round " << round << ": " << n << " bytes at " << at << (transparent < 0 ? "" : ", transparent");
    }
}

TEST_F(Pcx, DataPastTheScreenStopsAtItsEnd) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 1100; ++i) data.insert(data.end(), {0xFF, 3});  // 69300 pixels
    std::memset(virtualscreen, 0xEE, 65536);
    write_imm(data.data(), data.data() + data.size());
    EXPECT_EQ(virtualscreen[63999], 3);
    EXPECT_EQ(virtualscreen[64000], 0xEE);
}

TEST_F(Pcx, LongRunLengthDataIsDecodedWhole) {
    // Every pixel 192 or more and unlike its neighbours: 128000 bytes of data.
    Picture p = pictures::blank(320, 200);
    for (int i = 0; i < 64000; ++i) p.pixels[i] = std::uint8_t(192 + i % 2);
    auto f = pictures::encode_pcx(p);
    ASSERT_GT(f.size() - 896, 65536u);
    write("long.pcx", f);
    EXPECT_EQ(pcx("long.pcx"), 1);
    EXPECT_EQ(virtualscreen[63998], 192);
    EXPECT_EQ(virtualscreen[63999], 193);
}

TEST_F(Pcx, FilesTooShortOrNotFilesAreRefusedLikeMissingOnes) {
    write("empty.pcx", {});
    write("short.pcx", std::vector<std::uint8_t>(896, 0xC5));
    std::filesystem::create_directory(file("dir.pcx"));
    std::memset(virtualscreen, 5, 65536);
    change_pal(3, 9, 9, 9);
    for (const char* name : {"empty.pcx", "short.pcx", "dir.pcx"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(pcx(name), 0) << name;
        EXPECT_EQ(spritebuffer(name, 0, 0, 1, virtualscreen), 2) << name;
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(std::string("Impossibile trovare il file : ") + name), std::string::npos);
    }
    EXPECT_EQ(virtualscreen[0], 5);
    EXPECT_EQ(pc_test::dac(3).r, 9);
    EXPECT_EQ(pc_test::heap_in_use(), 2u * 65536);
}

TEST_F(Pcx, SpritebufferNeverWritesPastTheScreen) {
    std::memset(virtualscreen, 0xEE, 65536);
    // clang-format off
    struct Case { const char* what; std::vector<std::uint8_t> file; std::int16_t x, y; } cases[] = {
        // 40 x 40 whose right part and last row lie past the screen.
        {"does not fit", pictures::encode_pcx(pattern(40, 40)), 300, 160},
        // Its end offset wraps below its start in 16 bits: nothing is placed.
        {"end wraps", pictures::encode_pcx(pattern(40, 40)), 300, 190},
        // Ends after a few codes: the picture ends there.
        {"ends early", raw_file(40, 40, {0xC5, 7, 0xC2}), 0, 0},
        // One run of 63 for a 2 x 2 picture: the run goes on past the picture.
        {"run past the end", raw_file(2, 2, {0xFF, 8}), 10, 10},
    };
    // clang-format on
    for (auto& c : cases) {
        write("c.pcx", c.file);
        EXPECT_EQ(spritebuffer("c.pcx", c.x, c.y, 0, virtualscreen), 1) << c.what;
        EXPECT_TRUE(std::all_of(virtualscreen + 64000, virtualscreen + 65536, [](byte b) { return b == 0xEE; }))
            << c.what;
    }
    EXPECT_EQ(virtualscreen[199 * 320 + 300], (0 + 3 * 39) % 250 + 1);
    EXPECT_EQ(virtualscreen[199 * 320 + 319], (19 + 3 * 39) % 250 + 1);
    EXPECT_EQ(virtualscreen[161 * 320 + 0], (20 + 3 * 0) % 250 + 1);  // past column 319: the next row
    EXPECT_EQ(virtualscreen[0], 7);
    // The run continues past the 2 x 2 picture, row after row.
    EXPECT_EQ(virtualscreen[10 * 320 + 10], 8);
    EXPECT_EQ(virtualscreen[11 * 320 + 11], 8);
    EXPECT_EQ(virtualscreen[12 * 320 + 10], 8);
}

TEST_F(Pcx, HeaderSetsWidthAndHeight) {
    write("s.pcx", pictures::encode_pcx(pattern(33, 17)));
    EXPECT_EQ(read_header("s.pcx"), 1);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 17);
}

}  // namespace
