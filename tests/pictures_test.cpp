// The picture tool's codec and the committed sample pictures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "tools/pcx_codec.h"
#include "tools/png_io.h"
#include "tools/sample_pictures.h"

namespace {

using namespace pictures;

Picture noise(int w, int h) {
    Picture p = blank(w, h);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = std::uint8_t((i * 2654435761u) >> 24);
    for (int i = 0; i < 768; ++i) p.palette[i] = std::uint8_t(i * 7);
    return p;
}

TEST(PictureTool, CommittedSamplesAreWhatTheToolMakes) {
    // clang-format off
    struct Case { const char* file; Picture (*make)(); } cases[] = {
        {"fondo.pcx", make_fondo}, {"imm5.pcx", make_imm5}, {"vista.pcx", make_vista}};
    for (auto& c : cases) {
        std::vector<std::uint8_t> committed;
        ASSERT_TRUE(read_file(std::string(SAMPLE_PICTURES) + "/" + c.file, committed)) << c.file;
        EXPECT_EQ(committed, encode_pcx(c.make())) << c.file << " is stale: run tredici-pictures samples pictures";
        EXPECT_TRUE(engine_problems(committed).empty()) << c.file;
    }
    // clang-format on
}

TEST(PictureTool, SamplesHaveTheirShape) {
    Picture f = make_fondo();
    for (int t = 0; t < 6; ++t) EXPECT_NE(f.at(33 * t + 17, 16), 0) << "ball " << t;
    EXPECT_EQ(f.at(0, 0), 0);  // the backdrop around the balls
    EXPECT_EQ(f.at(250, 40), 0);
    EXPECT_NE(f.at(5, 90), 0);    // the band
    EXPECT_EQ(f.at(32, 130), 0);  // an opening in it
    Picture s = make_imm5();
    EXPECT_EQ(s.at(0, 0), 0);
    EXPECT_GE(s.at(20, 20), 150);  // long trails from the middle of the ball
}

TEST(PictureTool, RoundTripAndPaddedLines) {
    Picture p = noise(37, 23);
    Picture back;
    std::string error;
    ASSERT_TRUE(decode_pcx(encode_pcx(p), back, error)) << error;
    EXPECT_EQ(back.pixels, p.pixels);
    EXPECT_EQ(back.palette, p.palette);
    // Lines padded to bytesperline = width + 1: decoded right, reported.
    auto padded = encode_pcx(p, 1);
    ASSERT_TRUE(decode_pcx(padded, back, error)) << error;
    EXPECT_EQ(back.pixels, p.pixels);
    auto problems = engine_problems(padded);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("bytesperline 38"), std::string::npos);
    EXPECT_NE(describe(padded).find("shifted"), std::string::npos);
}

// A file of 905 bytes with the given window and line length, and `data` zero bytes.
std::vector<std::uint8_t> header(int x0, int y0, int x1, int y1, int bytesperline, int data) {
    auto f = encode_pcx(blank(1, 1));
    f.resize(128);
    auto put16 = [&](int at, int v) {
        f[at] = std::uint8_t(v);
        f[at + 1] = std::uint8_t(v >> 8);
    };
    put16(4, x0);
    put16(6, y0);
    put16(8, x1);
    put16(10, y1);
    put16(66, bytesperline);
    f.resize(128 + std::size_t(data), 0);
    f.push_back(12);
    f.resize(f.size() + 768, 0);
    return f;
}

TEST(PictureTool, InfoReportsWhatTheEngineWouldMishandle) {
    auto negative = header(0, 100, 319, 10, 320, 8);
    auto problems = engine_problems(negative);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("320 x -89"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("320 x 65447"), std::string::npos) << problems[0];
    EXPECT_EQ(describe(negative).find("shows it as it stands"), std::string::npos);
}

TEST(PictureTool, BrokenFilesGiveReasons) {
    auto good = encode_pcx(noise(20, 10));
    // clang-format off
    struct Case { std::vector<std::uint8_t> file; const char* reason; } cases[] = {
        {{}, "shorter than a PCX header"},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 200), "no 256-colour palette"},
        {[&] { auto f = good; f[0] = 7; return f; }(), "not a PCX file"},
        {[&] { auto f = good; f[3] = 4; return f; }(), "not an 8-bit"},
        {[&] { auto f = good; f.erase(f.begin() + 130, f.begin() + 160); return f; }(), "ends"},
        // A header the data cannot fill is refused before anything is allocated for it.
        {header(0, 0, 65534, 65534, 65535, 8), "the picture data ends early (65535 x 65535"},
        {header(0, 0, 65535, 9, 65535, 8), "larger than 65535 (65536 x 10)"},
        {header(0, 100, 319, 10, 320, 8), "empty or negative (320 x -89)"},
    };
    // clang-format on
    for (auto& c : cases) {
        Picture p;
        std::string error;
        EXPECT_FALSE(decode_pcx(c.file, p, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The tool's peak memory (the kernel's count of the process's resident
// pages, in KiB) converting `file` to a PNG, and its status. The file is
// written and let go first: a child starts with what its parent holds.
long peak_kib_of_to_png(std::vector<std::uint8_t> file, int& status) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "tool-peak";
    fs::create_directories(dir);
    std::ofstream(dir / "in.pcx", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::vector<std::uint8_t>().swap(file);
    const std::string in = (dir / "in.pcx").string(), out = (dir / "out.png").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execl(TOOL_BIN, TOOL_BIN, "to-png", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int wait_status = 0;
    rusage usage{};
    ::wait4(pid, &wait_status, 0, &usage);
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    fs::remove_all(dir);
    return usage.ru_maxrss;
}

// Built with the address sanitizer, the tool's memory is mostly the sanitizer's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

TEST(PictureTool, MemoryFollowsWhatTheDataCodes) {
    if (!png_supported()) GTEST_SKIP() << "built without libpng";
    if (SANITIZED) GTEST_SKIP() << "the sanitizer's memory is no measure of the tool's";
    // A header of w x h with `bytes` of data: single bytes, or runs of 63.
    auto with_data = [](int w, int h, std::size_t bytes, bool runs) {
        auto f = header(0, 0, w - 1, h - 1, w, int(bytes));
        for (std::size_t i = 0; i < bytes; ++i) f[128 + i] = runs && i % 2 == 0 ? 0xFF : 0x01;
        return f;
    };
    int status = 0;
    const long baseline = peak_kib_of_to_png(encode_pcx(noise(20, 10)), status);
    ASSERT_EQ(status, 0);
    constexpr std::size_t MiB = 1 << 20;
    // clang-format off
    struct Case { const char* what; int w, h; std::size_t bytes; bool runs; int status; std::uint64_t coded; } cases[] = {
        // 16 MiB of single bytes code 16 M pixels: the header wants 524 M,
        // which runs could have coded.
        {"single bytes that end early", 65535, 8000, 16 * MiB, false, 1, 16 * MiB},
        // 16 MiB of runs code 528 M pixels, not the 786 M the header wants.
        {"runs that end early", 65535, 12000, 16 * MiB, true, 1, 63 * 8 * MiB},
        // A whole picture of 12 M pixels in 381 kB of runs.
        {"a whole picture", 4000, 3000, 2 * (4000 * 3000 / 63 + 1), true, 0, 4000 * 3000},
    };
    // clang-format on
    for (auto& c : cases) {
        const long peak = peak_kib_of_to_png(with_data(c.w, c.h, c.bytes, c.runs), status);
        EXPECT_EQ(status, c.status) << c.what;
        // Never more than twice the pixels the data really codes, and the
        // file itself; data that ends early costs no picture at all.
        const long most = baseline + long(c.bytes / 1024) * 5 / 4 + (c.status == 0 ? long(2 * c.coded / 1024) : 0);
        EXPECT_LE(peak, most) << c.what << ": " << peak << " KiB at the peak, " << baseline << " KiB the baseline";
    }
}

TEST(PictureTool, PngBothWays) {
    if (!png_supported()) GTEST_SKIP() << "built without libpng";
    Picture p = noise(64, 32);
    std::string path = testing::TempDir() + "/tool.png", error;
    ASSERT_TRUE(save_png(path, p, error)) << error;
    Picture back;
    ASSERT_TRUE(load_png(path, back, error)) << error;
    EXPECT_EQ(back.width, 64);
    // Indices may be renumbered by the PNG writer; the colours must agree.
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(back.palette[back.pixels[i] * 3 + c], p.palette[p.pixels[i] * 3 + c]) << i;
}

// A PNG swapped for a FIFO with no writer under its name, over and over,
// while the tool reads it: the file it checked is the file it reads, so no
// run ever waits on the FIFO.
TEST(PictureTool, APngIsReadFromTheFileThatWasChecked) {
    if (!png_supported()) GTEST_SKIP() << "built without libpng";
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "tool-swap";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    ASSERT_TRUE(save_png((dir / "a.png").string(), noise(64, 32), error)) << error;
    const std::string name = (dir / "in.png").string(), spare = (dir / "spare").string();
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        for (;;) {
            // Each step may fail as the other side races it: that is the point.
            if (::link((dir / "a.png").c_str(), spare.c_str()) == 0) ::rename(spare.c_str(), name.c_str());
            ::mkfifo(spare.c_str(), 0600);
            ::rename(spare.c_str(), name.c_str());
        }
    }
    int hung = 0;
    for (int run = 0; run < 150; ++run) {
        const std::string cmd =
            "timeout 5 '" TOOL_BIN "' from-png '" + name + "' '" + (dir / "out.pcx").string() + "' 2>/dev/null";
        if (WEXITSTATUS(std::system(cmd.c_str())) == 124) ++hung;
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    EXPECT_EQ(hung, 0) << "runs that waited on the FIFO";
    fs::remove_all(dir);
}

// An icon is the square asked for, at 256 x 256: a frame whose every pixel
// names its own column and row shows which ones the icon took.
TEST(PictureTool, IconIsTheRegionAsked) {
    if (!png_supported()) GTEST_SKIP() << "built without libpng";
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "tool-icon";
    fs::create_directories(dir);
    Picture frame = blank(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) frame.at(x, y) = std::uint8_t(x < 160 ? y : 255 - y);
    for (int i = 0; i < 256; ++i) frame.palette[i * 3] = frame.palette[i * 3 + 1] = frame.palette[i * 3 + 2] = i;
    std::string error;
    ASSERT_TRUE(save_png((dir / "frame.png").string(), frame, error)) << error;
    struct Case {
        const char* region;
        int x, y, w;  // the square the icon must show
    } cases[] = {{"", 40, 0, 240}, {"--region=175,10,120", 175, 10, 120}, {"--region=0,190,12", 0, 190, 12}};
    for (auto& c : cases) {
        std::string cmd = "'" TOOL_BIN "' icon " + std::string(c.region) + " '" + (dir / "frame.png").string() + "' '" +
                          (dir / "icon.png").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Picture icon;
        ASSERT_TRUE(load_png((dir / "icon.png").string(), icon, error)) << error;
        ASSERT_EQ(icon.width, 256);
        ASSERT_EQ(icon.height, 256);
        const int h = c.w * 5 / 6;
        for (int v = 0; v < 256; v += 5)
            for (int u = 0; u < 256; u += 7) {
                int x = c.x + u * c.w / 256, y = c.y + v * h / 256;
                ASSERT_EQ(icon.palette[icon.at(u, v) * 3], frame.at(x, y)) << c.region << " at " << u << "," << v;
            }
    }
    // Squares that leave the frame, or too small, or badly written: refused with the form asked for.
    for (const char* bad :
         {"--region=0,0,400", "--region=300,0,40", "--region=0,101,120", "--region=1,2", "--region=0,0,11",
          "--region=-1,0,40", "--region=0,0,40x",
          // sums that would wrap in an int, and numbers beyond one
          "--region=2147483647,0,12", "--region=0,2147483647,12", "--region=0,0,2147483647",
          "--region=-2147483648,0,12", "--region=99999999999,0,12", "--region=+1,0,12", "--region= 1,0,12"}) {
        std::string cmd = "'" TOOL_BIN "' icon " + std::string(bad) + " '" + (dir / "frame.png").string() + "' '" +
                          (dir / "bad.png").string() + "' 2>/dev/null";
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << bad;
        EXPECT_FALSE(fs::exists(dir / "bad.png")) << bad;
    }
    fs::remove_all(dir);
}

// The tool itself: every message names its file, and nothing half-written stays.
TEST(PictureTool, MessagesNameTheirFileAndLeaveNothingBehind) {
    if (!png_supported()) GTEST_SKIP() << "built without libpng";
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "tool-messages";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.png");
    std::string error_sink;
    ASSERT_TRUE(write_file((dir / "ok.pcx").string(), encode_pcx(noise(8, 8)), error_sink));
    ASSERT_TRUE(write_file((dir / "bad.pcx").string(), header(0, 0, 65535, 9, 65535, 8), error_sink));
    auto run = [&](const std::string& args, const std::string& before = "") {
        std::string cmd = "cd '" + dir.string() + "' && " + before + " '" TOOL_BIN "' " + args + " 2>err.txt";
        int status = std::system(cmd.c_str());
        std::ifstream in(dir / "err.txt");
        std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::make_pair(status, err);
    };
    // clang-format off
    struct Case { std::string args, says; } cases[] = {
        {"to-png ok.pcx folder.png", "\"folder.png\": is a folder"},
        {"to-png ok.pcx missing/x.png", "\"missing/x.png\": the folder does not exist"},
        {"to-png bad.pcx out.png", "\"bad.pcx\": the header's picture size is larger than 65535"},
        {"to-png nothing.pcx out.png", "\"nothing.pcx\": No such file or directory"},
        {"info nothing.pcx", "\"nothing.pcx\": No such file or directory"},
        {"make fondo folder.png", "\"folder.png\": is a folder"},
        {"from-png nothing.png out.pcx", "\"nothing.png\""},
        // Input that is not a plain file of a picture's size: refused before reading.
        {"info /dev/zero", "\"/dev/zero\": is not a plain file"},
        {"info fifo", "\"fifo\": is not a plain file"},  // no writer: it would wait for ever
        {"info huge.pcx", "\"huge.pcx\": is 4294967296 bytes, more than a picture can be"},
        {"to-png huge.pcx out.png", "\"huge.pcx\": is 4294967296 bytes"},
        {"from-png /dev/zero out.pcx", "\"/dev/zero\": is not a plain file"},
        {"info folder.png", "\"folder.png\": is a folder"},
        {"samples no/such/folder", "\"no/such/folder\": it cannot be made: the folder does not exist"},
    };
    // clang-format on
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::ofstream(dir / "huge.pcx").close();
    fs::resize_file(dir / "huge.pcx", 4ull << 30);  // sparse: no disk taken
    for (auto& c : cases) {
        auto [status, err] = run(c.args);
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.args;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
    }
    // "-" is standard output: the same bytes as a file; never the terminal itself.
    auto [piped, piped_err] = run("make fondo - > piped.pcx");
    EXPECT_EQ(WEXITSTATUS(piped), 0) << piped_err;
    auto [named, named_err] = run("make fondo named.pcx");
    EXPECT_EQ(WEXITSTATUS(named), 0) << named_err;
    std::ifstream a(dir / "piped.pcx", std::ios::binary), b(dir / "named.pcx", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    auto [png_piped, png_err] = run("to-png named.pcx - > piped.png");
    EXPECT_EQ(WEXITSTATUS(png_piped), 0) << png_err;
    EXPECT_GT(fs::file_size(dir / "piped.png"), 100u);
    // A missing folder for the samples is made (its parent exists).
    auto [made, made_err] = run("samples new-folder");
    EXPECT_EQ(WEXITSTATUS(made), 0) << made_err;
    EXPECT_TRUE(fs::exists(dir / "new-folder" / "vista.pcx"));
    // Past the file size limit: the write fails and says so, nothing is left.
    auto [status, err] = run("make fondo big.pcx", "ulimit -f 8;");
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("\"big.pcx\": File too large"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "big.pcx"));
    for (auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    fs::remove_all(dir);
}

}  // namespace
