// The examples, run headless on the virtual clock as a reader of the guide
// would first run them: each shows the same picture at a given retrace every
// time (the colours of each pixel, hashed), and answers --help.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/run_program.h"
#include "tools/png_io.h"

namespace {

struct Example {
    const char* name;
    int retrace;          // the key that ends it comes then; the last frame is the one checked
    std::uint64_t frame;  // FNV-1a of the frame's colours, pixel by pixel
};
// clang-format off
constexpr Example EXAMPLES[] = {
    {"plasma", 140, 762018599160400578ull},
    {"starfield", 140, 5300430420399254199ull},
    {"fire", 140, 10340935507122069324ull},
    {"scroller", 140, 17167185676163410337ull},
    {"paint", 140, 12672065792458097061ull},
    {"rotozoom", 140, 3174356670345453441ull},
    {"crossfade", 300, 5458610432070584120ull},
    {"squash", 140, 16373312496859633353ull},
    {"copper", 140, 7260974177350387813ull},
    {"walker", 140, 12702360425843935854ull},
    {"letters", 140, 1819691653383551375ull},
    {"tunnel", 140, 12101162764533120906ull},
};
// clang-format on

std::uint64_t colours_hash(const pictures::Picture& p) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t index : p.pixels)
        for (int c = 0; c < 3; ++c) h = (h ^ p.palette[index * 3 + c]) * 1099511628211ull;
    return h;
}

TEST(Examples, EachShowsItsFrame) {
    if (!pictures::png_supported()) GTEST_SKIP() << "built without libpng";
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "examples";
    fs::create_directories(dir);
    for (const Example& e : EXAMPLES) {
        const std::string png = (dir / (std::string(e.name) + ".png")).string();
        fs::remove(png);
        ProgramRun run = run_program(std::string(EXAMPLES_DIR) + "/" + e.name, dir.string(),
                                     {"TREDICI_TIME=1000000", "TREDICI_MOUSE=on",
                                      "TREDICI_KEYS=" + std::to_string(e.retrace), "TREDICI_PNG=" + png},
                                     "", {"--dir=" SAMPLE_PICTURES});
        ASSERT_EQ(run.status, 0) << e.name << ": " << run.err;
        pictures::Picture frame;
        std::string error;
        ASSERT_TRUE(pictures::load_png(png, frame, error)) << e.name << ": " << error;
        ASSERT_EQ(frame.width, 320);
        EXPECT_EQ(colours_hash(frame), e.frame) << e.name << " at retrace " << e.retrace;
    }
}

TEST(Examples, EachSaysWhatItIs) {
    for (const Example& e : EXAMPLES) {
        ProgramRun run = run_program(std::string(EXAMPLES_DIR) + "/" + e.name, testing::TempDir(), {}, "", {"--help"});
        EXPECT_EQ(run.status, 0) << e.name;
        EXPECT_NE(run.out.find(e.name), std::string::npos) << run.out;
    }
}

}  // namespace
