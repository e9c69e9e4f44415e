// Recordings of a real program run: refused at start when they cannot be
// written, never written through what someone planted, and a failure later
// on is a failed run with nothing half-written left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/run_program.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

class Recording : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fs::copy_file(fs::path(SAMPLE_PICTURES) / "fondo.pcx", dir / "fondo.pcx");
    }
    ProgramRun run(const std::vector<std::string>& env, const std::string& before = "") {
        std::vector<std::string> all{"TREDICI_TIME=1000000", "TREDICI_KEYS=70"};
        all.insert(all.end(), env.begin(), env.end());
        return run_program(RAZIR_BIN, dir.string(), all, before);
    }
    std::vector<std::string> temporaries() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().filename().string().find(".part") != std::string::npos) out.push_back(e.path().string());
        return out;
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Recording, AFrameThatShowsWhatTheOneBeforeShowedIsASecondNameForIt) {
    fs::create_directory(dir / "frames");
    ProgramRun r = run({"TREDICI_PNG_FRAMES=frames"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<fs::path> frames;
    for (auto& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 70u);
    int linked = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        struct stat a {
        }, b{};
        ASSERT_EQ(::stat(frames[i - 1].c_str(), &a), 0);
        ASSERT_EQ(::stat(frames[i].c_str(), &b), 0);
        bool same_file = a.st_ino == b.st_ino;
        linked += same_file;
        // A link only where the picture is the same; a new file only where it is not.
        EXPECT_EQ(same_file, slurp(frames[i - 1]) == slurp(frames[i])) << frames[i];
    }
    EXPECT_GT(linked, int(frames.size()) / 2);  // razir changes its picture ten times a second
}

TEST_F(Recording, EachNumberedFrameIsWhatItsRetraceShowed) {
    // A run that ends at retrace 300 against one that goes on: the frames
    // both recorded are the same pictures, the last included, though the
    // short run's display changed once more after its last retrace.
    for (const char* keys : {"300", "400"}) {
        fs::create_directory(dir / keys);
        ProgramRun r = run({std::string("TREDICI_KEYS=") + keys, std::string("TREDICI_PNG_FRAMES=") + keys});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<fs::path> frames;
    for (auto& e : fs::directory_iterator(dir / "300")) frames.push_back(e.path().filename());
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 300u);
    for (auto& name : frames)
        EXPECT_EQ(slurp((dir / "300" / name).string()), slurp((dir / "400" / name).string())) << name;
}

TEST_F(Recording, PathsThatCannotBeWrittenAreRefusedBeforeTheRun) {
    fs::create_directories(dir / "folder");
    std::ofstream(file("plain")) << "";
    // clang-format off
    struct Case { std::string setting, says; } cases[] = {
        {"TREDICI_PNG=/proc/x.png", "TREDICI_PNG=\"/proc/x.png\""},
        {"TREDICI_PNG=missing/x.png", "the folder does not exist"},
        {"TREDICI_GIF=folder", "TREDICI_GIF=\"folder\" cannot be used: is a folder"},
        {"TREDICI_GIF=x.gif/", "names a folder"},
        {"TREDICI_PNG=bad\x1b[31mname/x.png", "TREDICI_PNG=\"bad\\x1b[31mname/x.png\""},
        {"TREDICI_PNG_FRAMES=plain", "TREDICI_PNG_FRAMES=\"plain\" cannot be used: is not a folder"},
        {"TREDICI_PNG_FRAMES=/proc", "TREDICI_PNG_FRAMES=\"/proc\" cannot be used"},
    };
    // clang-format on
    for (auto& c : cases) {
        ProgramRun r = run({c.setting, "TREDICI_KEYS=none"});  // a run that started would never end
        EXPECT_EQ(r.status, 2) << c.setting << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.setting << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(Recording, AWriteThatFailsLaterFailsTheRunAndLeavesNothing) {
    // A file size limit of one block (512 bytes in sh's units): less than
    // any file the recordings make, the first PNG frame (under 1 KB) too.
    for (std::string setting :
         {"TREDICI_GIF=run.gif", "TREDICI_PNG=last.png", "TREDICI_PNG_FRAMES=.", "TREDICI_PNG_FRAMES=new"}) {
        ProgramRun r = run({setting}, "ulimit -f 1;");
        EXPECT_EQ(r.status, 1) << setting << ": " << r.err;
        EXPECT_EQ(r.signal, 0) << setting;  // SIGXFSZ does not kill it
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << setting << ": " << r.err;
        EXPECT_FALSE(fs::exists(file("run.gif")));
        EXPECT_FALSE(fs::exists(file("last.png")));
        EXPECT_FALSE(fs::exists(file("new"))) << "the folder the run made, with nothing in it, stays";
        EXPECT_TRUE(temporaries().empty()) << setting;
    }
    ProgramRun r = run({"TREDICI_GIF=run.gif"}, "ulimit -f 1;");
    EXPECT_NE(r.err.find("\"run.gif\""), std::string::npos) << r.err;
}

// A run killed outright leaves its temporaries: the next run writing into
// the folder removes those whose process is gone, and only those.
TEST_F(Recording, TemporariesOfKilledRunsAreRemovedByTheNext) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = ".run.gif.abcdefGHIJ-" + std::to_string(gone) + ".part";
    const std::string alive = ".run.gif.abcdefGHIJ-" + std::to_string(::getpid()) + ".part";
    const std::string theirs = ".notes-" + std::to_string(gone) + ".part";  // not the shape of ours
    for (const std::string& name : {dead, alive, theirs}) std::ofstream(file(name)) << "half";
    fs::create_symlink("fondo.pcx", dir / (".x.abcdefGHIJ-" + std::to_string(gone) + ".part"));
    ProgramRun r = run({"TREDICI_GIF=run.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(file(dead)));
    EXPECT_TRUE(fs::exists(file(alive)));
    EXPECT_TRUE(fs::exists(file(theirs)));
    EXPECT_TRUE(fs::is_symlink(dir / (".x.abcdefGHIJ-" + std::to_string(gone) + ".part")));
}

TEST_F(Recording, APlantedLinkIsNeverWrittenThrough) {
    std::ofstream(file("victim")) << "precious";
    fs::create_symlink("victim", dir / "out.png.part");
    ProgramRun r = run({"TREDICI_PNG=out.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(file("victim")), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file("out.png"))));
}

TEST_F(Recording, AFifoTargetIsWrittenInPlaceWhenSomethingReadsIt) {
    ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
    // Nothing reads it: refused at the start, at once, instead of waiting.
    ProgramRun unread = run({"TREDICI_GIF=pipe"});
    EXPECT_EQ(unread.status, 2) << unread.err;
    EXPECT_NE(unread.err.find("TREDICI_GIF=\"pipe\" cannot be used: is a FIFO that nothing reads"), std::string::npos)
        << unread.err;
    // A reader: the run writes the GIF into it.
    int fd = ::open(file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false};
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        while (true) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, std::size_t(n));
            else if (n == 0 && done) break;  // no writer any more, and none will come
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ProgramRun r = run({"TREDICI_GIF=pipe"});
    done = true;
    reader.join();
    ::close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got.substr(0, 6), "GIF89a");
    EXPECT_EQ(got.back(), ';');  // the trailer: the stream was not cut short
    struct stat st;
    ASSERT_EQ(::lstat(file("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Recording, ALinkPlantedInTheFramesFolderIsNeverFollowed) {
    fs::create_directory(dir / "fr");
    std::ofstream(file("v.txt")) << "precious";
    fs::create_symlink("../v.txt", dir / "fr" / "frame-000009.png");
    ProgramRun r = run({"TREDICI_KEYS=20", "TREDICI_PNG_FRAMES=fr"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(file("v.txt")), "precious");
    struct stat victim {};
    ASSERT_EQ(::stat(file("v.txt").c_str(), &victim), 0);
    EXPECT_EQ(victim.st_nlink, 1u);  // nothing was linked to it
    for (int n = 1; n <= 20; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "fr/frame-%06d.png", n);
        struct stat st {};
        ASSERT_EQ(::lstat(file(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(slurp(file(name)).substr(1, 3), "PNG") << name;
    }
    EXPECT_TRUE(temporaries().empty());
}

// Frames are coded on other threads and written in order: the first that
// cannot be written is said, once, and none after it is written.
TEST_F(Recording, TheFirstFrameThatCannotBeWrittenIsTheLast) {
    fs::create_directories(dir / "fr" / "frame-000005.png");  // a folder where a frame would go
    ProgramRun r = run({"TREDICI_KEYS=40", "TREDICI_PNG_FRAMES=fr"});
    EXPECT_NE(r.status, 0);
    const std::string said = "no more frames are recorded";
    ASSERT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << r.err;  // said once
    EXPECT_NE(r.err.find("frame-000005.png"), std::string::npos) << r.err;
    for (int n = 1; n <= 40; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "fr/frame-%06d.png", n);
        if (n < 5) {
            EXPECT_EQ(slurp(file(name)).substr(1, 3), "PNG") << name;
        } else if (n > 5) {
            EXPECT_FALSE(fs::exists(file(name))) << name;
        }
    }
    EXPECT_TRUE(temporaries().empty());
}

}  // namespace
