// The showcase runs every effect to its end headless, and Esc ends it early.
#include <filesystem>

#include "tests/run_program.h"
#include "tests/support.h"

namespace {

// Runs the showcase as a child process that records its frames as PNG files, then judges how long
// it played by counting them. One run gets no key and must finish by itself; the other gets a key
// and must stop well short of that.
class Showcase : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::copy_file(std::filesystem::path(SAMPLE_PICTURES) / "vista.pcx", dir / "vista.pcx");
    }
    int frames_recorded() const {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir / "frames")) n += e.path().extension() == ".png";
        return n;
    }
};

TEST_F(Showcase, PlaysEveryEffectAndEndsByItself) {
    std::filesystem::create_directory(dir / "frames");
    // With no key coming, only the program's own end stops it before run_program's 120-second
    // limit kills it.
    ProgramRun r = run_program(
        SHOWCASE_BIN, dir.string(),
        {"TREDICI_KEYS=none", "TREDICI_MOUSE=on", "TREDICI_TIME=1000000", "TREDICI_PNG_FRAMES=" + file("frames")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_GT(frames_recorded(), 2000);  // about 35 seconds of effects
}

TEST_F(Showcase, EscEndsIt) {
    std::filesystem::create_directory(dir / "frames");
    ProgramRun r =
        run_program(SHOWCASE_BIN, dir.string(), {"TREDICI_KEYS=300", "TREDICI_PNG_FRAMES=" + file("frames")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The key comes at retrace 300, and a full run records over 2000 frames, so staying under 1000
    // shows it was cut short.
    EXPECT_LT(frames_recorded(), 1000);
}

}  // namespace
