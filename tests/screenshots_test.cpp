// Screenshots: both files or neither, whatever the disk does.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "pc/record/screenshots.h"
#include "tests/support.h"

namespace {

class Host : public EngineTest {};

TEST_F(Host, AScreenshotIsBothFilesOrNeither) {
    namespace fs = std::filesystem;
    Frame f;
    f.mode = 0x13;
    for (int i = 0; i < 64000; ++i) f.index[std::size_t(i)] = std::uint8_t(i * 7919 % 251);
    for (int i = 0; i < 768; ++i) f.rgb[std::size_t(i)] = std::uint8_t(i * 13);
    std::string name, error;
    ASSERT_TRUE(save_screenshot(file("sizes"), "t", f, false, name, error)) << error;
    const auto small = fs::file_size(file("sizes/t-shot-001.png")),
               large = fs::file_size(file("sizes/t-shot-001-4x3.png"));
    ASSERT_LT(small + 4096, large);
    // A file size limit that lets the first file through and not the second (a disk filling up).
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{small + 4096, small + 4096};
        ::setrlimit(RLIMIT_FSIZE, &r);
        std::string n, e;
        bool saved = save_screenshot(file("full"), "t", f, false, n, e);
        ::_exit(!saved && e.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(file("full")));  // not the one without its pair
}

}  // namespace
