// Output files: what is written, what is refused, and what is never touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "files/output_file.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own, so file names such as a.png or victim can
// repeat between tests. SetUp must have run before at() or leftovers() is used, since dir is empty
// until then.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tredici-out-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run skips TearDown, and its process id can come round again. Clearing first
        // means leftovers() counts only what this test makes.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    // A file that cannot be opened reads as an empty string, so tests that care about absence ask
    // fs::exists instead.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next line runs. Existing contents are truncated.
    static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // Names in the folder that look like temporaries.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().string().find(".part") != std::string::npos) out.push_back(e.path().filename().string());
        return out;
    }
    // Seven bytes with no terminating zero; the FIFO test counts on exactly seven arriving.
    const std::vector<std::uint8_t> data{'p', 'i', 'c', 't', 'u', 'r', 'e'};
    fs::path dir;
};

TEST_F(OutputFiles, ANewFileAppearsWholeAndNothingElseIsLeft) {
    std::string error;
    ASSERT_TRUE(files::write_whole_file(at("a.png"), data, error)) << error;
    EXPECT_EQ(slurp(at("a.png")), "picture");
    EXPECT_TRUE(leftovers().empty());
    // Replacing keeps the file's permissions.
    ::chmod(at("a.png").c_str(), 0640);
    // One byte over seven: writing over the old contents without truncating would leave "xicture".
    ASSERT_TRUE(files::write_whole_file(at("a.png"), {'x'}, error)) << error;
    EXPECT_EQ(slurp(at("a.png")), "x");
    struct stat st;
    ASSERT_EQ(::stat(at("a.png").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. Under the common umask of 022 a
    // newly created file would not get 0640, so the mode has to come from the replaced file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(OutputFiles, APlantedLinkAtTheOldTemporaryNameIsNeverFollowed) {
    put(at("victim"), "precious");
    // The link sits at the target's name plus ".part". A writer that opened that name for its
    // temporary would go through the link and overwrite victim.
    fs::create_symlink(at("victim"), at("out.png.part"));
    std::string error;
    ASSERT_TRUE(files::write_whole_file(at("out.png"), data, error)) << error;
    EXPECT_EQ(slurp(at("victim")), "precious");
    // symlink_status looks at the name itself, so this also fails if the planted link was renamed
    // into place. leftovers() is of no use here, because the planted link matches ".part" too.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at("out.png"))));
    EXPECT_EQ(slurp(at("out.png")), "picture");
}

TEST_F(OutputFiles, ALinkNamedAsTheTargetStaysAndItsFileIsReplaced) {
    put(at("real.png"), "old");
    // The link's text is relative, so it has to be resolved from the link's own folder and not
    // from the working directory.
    fs::create_symlink("real.png", at("link.png"));
    std::string error;
    ASSERT_TRUE(files::write_whole_file(at("link.png"), data, error)) << error;
    EXPECT_TRUE(fs::is_symlink(at("link.png")));
    EXPECT_EQ(slurp(at("real.png")), "picture");
    // A link to nothing is refused rather than guessed at.
    fs::create_symlink("nowhere.png", at("dangling.png"));
    EXPECT_FALSE(files::write_whole_file(at("dangling.png"), data, error));
    EXPECT_FALSE(fs::exists(at("nowhere.png")));
}

TEST_F(OutputFiles, AFifoIsWrittenInPlaceNotReplaced) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open with no writer present. A blocking open would wait
    // forever, as the writer is this same thread.
    int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    bool ok = files::write_whole_file(at("pipe"), data, error);
    char got[16] = {};
    // Seven bytes fit in the pipe's buffer, so the write finished before anything was read. The
    // zeroed array supplies the terminator for the string comparison below.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    ::close(reader);
    EXPECT_TRUE(ok) << error;
    EXPECT_STREQ(got, "picture");
    struct stat st;
    ASSERT_EQ(::lstat(at("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(OutputFiles, AWriteErrorInPlaceIsReported) {
    // A pipe whose reader has gone: the write fails, and says so.
    ::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    files::OutputFile f;
    // The reader has to be there for the open, since a FIFO that nothing reads is refused. Closing
    // it only afterwards moves the failure to the write.
    ASSERT_TRUE(f.open(at("pipe")));
    ::close(reader);
    std::vector<char> big(1 << 17, 'x');
    // The failure may surface in either call; when write fails, commit is not reached.
    bool ok = f.write(big.data(), big.size()) && f.commit();
    EXPECT_FALSE(ok);
    EXPECT_NE(f.error().find("pipe"), std::string::npos) << f.error();
    // With SIGPIPE ignored the write returns EPIPE, whose system text this is, instead of ending
    // the test program.
    EXPECT_NE(f.error().find("Broken pipe"), std::string::npos) << f.error();
    ::signal(SIGPIPE, SIG_DFL);
}

TEST_F(OutputFiles, PathsThatCannotBeWrittenAreRefusedBeforehand) {
    fs::create_directories(dir / "folder");
    put(at("plain"), "");
    // clang-format off
    struct Case { std::string path, says; } cases[] = {
        {at("missing/x.png"), "the folder does not exist"},
        {at("folder"), "is a folder"},
        {at("x.png/"), "names a folder"},
        {at("plain/x.png"), "Not a directory"},
        {"/proc/x.png", ""},
        {"", "no file name"},
    };
    // clang-format on
    for (auto& c : cases) {
        std::string why = files::check_output_file(c.path);
        EXPECT_FALSE(why.empty()) << c.path;
        // An empty expected text is found in any string, so for /proc only the refusal counts and
        // not its wording.
        EXPECT_NE(why.find(c.says), std::string::npos) << c.path << ": " << why;
        files::OutputFile f;
        // Opening has to refuse the same paths as the check, so a caller may rely on either.
        EXPECT_FALSE(f.open(c.path)) << c.path;
        EXPECT_FALSE(f.error().empty());
    }
    EXPECT_EQ(files::check_output_file(at("new.png")), "");
    EXPECT_EQ(files::check_output_file("/dev/null"), "");
    EXPECT_EQ(files::check_output_folder(at("folder")), "");
    EXPECT_NE(files::check_output_folder(at("plain")), "");
    EXPECT_NE(files::check_output_folder(at("nothing")), "");
    EXPECT_TRUE(leftovers().empty());
    // The successful check of new.png above must not have created it.
    EXPECT_FALSE(fs::exists(at("new.png")));
    if (::geteuid() != 0) {  // permissions do not hold root back
        fs::create_directories(dir / "locked");
        ::chmod(at("locked").c_str(), 0555);
        EXPECT_NE(files::check_output_file(at("locked/x.png")), "");
        ::chmod(at("locked").c_str(), 0755);
    }
}

TEST_F(OutputFiles, ReadOnlyTargetsAndOthersLinksInSharedFoldersAreRefused) {
    std::string error;
    put(at("kept.gif"), "old");
    ::chmod(at("kept.gif").c_str(), 0444);
    // Replacing by rename needs write permission on the folder only, and root passes permission
    // checks anyway, so the refusal has to come from looking at the file's own mode.
    EXPECT_FALSE(files::write_whole_file(at("kept.gif"), data, error));
    EXPECT_NE(error.find("is read-only"), std::string::npos) << error;
    EXPECT_EQ(slurp(at("kept.gif")), "old");
    EXPECT_NE(files::check_output_file(at("kept.gif")).find("is read-only"), std::string::npos);

    // A folder like /tmp (world-writable, sticky): a link someone else made
    // there is not followed, one's own is.
    fs::create_directories(dir / "shared");
    ::chmod(at("shared").c_str(), 01777);
    put(at("victim"), "precious");
    fs::create_symlink(at("victim"), dir / "shared" / "theirs.gif");
    fs::create_symlink(at("victim"), dir / "shared" / "mine.gif");
    // Only root can give files to another user. Without root, just the case of one's own link is
    // run.
    if (::geteuid() == 0) {
        // lchown changes the link itself; chown would follow it and change victim.
        ASSERT_EQ(::lchown(at("shared/theirs.gif").c_str(), 4242, 4242), 0);
        EXPECT_FALSE(files::write_whole_file(at("shared/theirs.gif"), data, error));
        EXPECT_NE(error.find("someone else made in a shared folder"), std::string::npos) << error;
        EXPECT_EQ(slurp(at("victim")), "precious");
        // Nor when what it leads to is theirs too: only the one following
        // and the folder's owner have links that are followed there.
        ASSERT_EQ(::chown(at("victim").c_str(), 4242, 4242), 0);
        EXPECT_FALSE(files::write_whole_file(at("shared/theirs.gif"), data, error));
        EXPECT_EQ(slurp(at("victim")), "precious");
        // The folder's owner's link is followed.
        ASSERT_EQ(::chown(at("shared").c_str(), 4242, 4242), 0);
        EXPECT_TRUE(files::write_whole_file(at("shared/theirs.gif"), {'2'}, error)) << error;
        ASSERT_EQ(::chown(at("shared").c_str(), 0, 0), 0);
        ::chmod(at("shared").c_str(), 01777);
        // Out of a shared folder the same link is followed.
        ::chmod(at("shared").c_str(), 0755);
        // At 0755 the folder is neither world-writable nor sticky, so the owner of the link no
        // longer matters.
        EXPECT_TRUE(files::write_whole_file(at("shared/theirs.gif"), {'1'}, error)) << error;
        ::chmod(at("shared").c_str(), 01777);
    }
    EXPECT_TRUE(files::write_whole_file(at("shared/mine.gif"), data, error)) << error;
    // Until this write victim held "precious", or "1" after the root cases, so "picture" can only
    // come through mine.gif.
    EXPECT_EQ(slurp(at("victim")), "picture");
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "mine.gif"));
}

TEST_F(OutputFiles, AFifoIsWrittenOnlyWhenSomethingReadsIt) {
    ASSERT_EQ(::mkfifo(at("f.gif").c_str(), 0600), 0);
    EXPECT_EQ(files::check_output_file(at("f.gif")), "is a FIFO that nothing reads");
    files::OutputFile f;
    EXPECT_FALSE(f.open(at("f.gif")));  // at once, not waiting for a reader
    EXPECT_NE(f.error().find("nothing reads"), std::string::npos) << f.error();
    int reader = ::open(at("f.gif").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(files::check_output_file(at("f.gif")), "");
    // The same object was refused above, so a failed open has to leave it fit for another.
    ASSERT_TRUE(f.open(at("f.gif")));
    EXPECT_TRUE(f.write("abc", 3) && f.commit()) << f.error();
    char buf[8] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    ::close(reader);
}

TEST_F(OutputFiles, AFileSizeLimitLeavesNoFileUnderEitherName) {
    // In a child: the limit and the ignored SIGXFSZ are the process's own.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both soft and hard limits are 4096 bytes, far below the 100000 written. With SIGXFSZ
        // ignored, the write past the limit returns an error instead of killing the child.
        rlimit r{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &r);
        std::string error;
        std::vector<std::uint8_t> big(100000, 7);
        bool ok = files::write_whole_file(at("big.gif"), big, error);
        bool named = error.find("big.gif") != std::string::npos && error.find("File too large") != std::string::npos;
        // A failed expectation in the child would not reach the parent's results, so the outcome
        // travels as the exit status. _Exit also skips the exit handlers and static destructors
        // copied by the fork.
        std::_Exit(!ok && named ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(at("big.gif")));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(OutputFiles, ANewNameOnlyIsNeverReplaced) {
    files::OutputFile f;
    ASSERT_TRUE(f.open(at("shot.png"), false));
    ASSERT_TRUE(f.write("new", 3));
    put(at("shot.png"), "someone else's");  // appears while ours is written
    // The name was free at open, so the refusal has to happen at commit, when the finished file
    // takes its name.
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(slurp(at("shot.png")), "someone else's");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(OutputFiles, AbandonedAndSignalledTemporariesAreRemoved) {
    {
        files::OutputFile f;
        ASSERT_TRUE(f.open(at("a.gif")));
        ASSERT_TRUE(f.write("half", 4));
    }  // dropped without a commit
    files::OutputFile g;
    ASSERT_TRUE(g.open(at("b.gif")));
    // The one left belongs to g, which is still open; the temporary of a.gif went when f left its
    // scope.
    EXPECT_EQ(leftovers().size(), 1u);
    files::remove_temporaries_now();  // what a signal handler does
    // g is still alive here, so its destructor later runs with its temporary already gone.
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(fs::exists(at("a.gif")));
    EXPECT_FALSE(fs::exists(at("b.gif")));
}

TEST(Quoting, ControlCharactersAreEscaped) {
    EXPECT_EQ(files::quoted("out.png"), "\"out.png\"");
    // Escape becomes \x1b and newline \x0a, always with two digits, so the b after \x0a is the
    // plain letter. The quote and the backslash each gain a backslash in front.
    EXPECT_EQ(files::quoted("a\x1b[2J\nb\"\\"), "\"a\\x1b[2J\\x0ab\\\"\\\\\"");
}

}  // namespace
