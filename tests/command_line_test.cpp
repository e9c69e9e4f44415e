// The programs' command line, as a person types it: --help and --version,
// an option for every setting that wins over its variable, one-line hints
// for mistakes, and the folder the program sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/config.h"
#include "tests/run_program.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public EngineTest {
protected:
    ProgramRun run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> all{"TREDICI_TIME=1000000"};
        all.insert(all.end(), env.begin(), env.end());
        return run_program(RAZIR_BIN, dir.string(), all, "", args);
    }
    void copy_picture(const fs::path& to) { fs::copy_file(fs::path(SAMPLE_PICTURES) / "fondo.pcx", to / "fondo.pcx"); }
};

TEST_F(CommandLine, HelpNamesEverySettingWithItsVariableAndDefault) {
    for (const char* bin : {RAZIR_BIN, URTI_BIN, DAVUZ_BIN, SHOWCASE_BIN}) {
        ProgramRun r = run_program(bin, dir.string(), {}, "", {"--help"});
        EXPECT_EQ(r.status, 0) << bin;
        EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
        for (const SettingDef& d : setting_table()) {
            EXPECT_NE(r.out.find(std::string("--") + d.option + "="), std::string::npos) << d.option;
            EXPECT_NE(r.out.find(d.variable), std::string::npos) << d.variable;
            EXPECT_NE(r.out.find(d.fallback), std::string::npos) << d.option;
        }
        EXPECT_NE(r.out.find("F12"), std::string::npos);
        ProgramRun v = run_program(bin, dir.string(), {}, "", {"--version"});
        EXPECT_EQ(v.status, 0);
        EXPECT_NE(v.out.find("(tredici) "), std::string::npos) << v.out;
    }
}

TEST_F(CommandLine, MistakesGetOneLineAndStatusTwoBeforeAnythingRuns) {
    // clang-format off
    struct Case { std::vector<std::string> args; std::string says; } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--host=vga"}, "--host=\"vga\" is not valid; it accepts auto, window, terminal or headless"},
        {{"--keys"}, "option '--keys' needs a value"},
        {{"--scale", "99"}, "--scale=\"99\" is not valid; it accepts auto, or a whole number from 1 to 16"},
        {{"picture.pcx"}, "takes no arguments, not 'picture.pcx'"},
        // Shown, never obeyed: a title-setting sequence typed as an option.
        {{"--\x1b]0;PWNED\a"}, "unknown option '--\\x1b]0;PWNED\\x07'"},
        {{"\x1b[2J"}, "takes no arguments, not '\\x1b[2J'"},
    };
    // clang-format on
    for (auto& c : cases) {
        ProgramRun r = run(c.args, {"TREDICI_PNG=" + file("never.png")});
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "razir: " + c.says + "; try 'razir --help'\n");
        EXPECT_FALSE(fs::exists(file("never.png")));
    }
}

TEST_F(CommandLine, OptionsWinOverTheEnvironment) {
    copy_picture(dir);
    // Without the option no key would come and the run would never end.
    ProgramRun r = run({"--keys=20", "--png", "last.png"}, {"TREDICI_KEYS=none", "TREDICI_PNG=other.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(file("last.png")));
    EXPECT_FALSE(fs::exists(file("other.png")));
    // A variable the option overrides is not judged at all.
    ProgramRun over = run({"--keys=20", "--scale=2", "--png-frames=" + file("frames")},
                          {"TREDICI_SCALE=99", "TREDICI_PNG_FRAMES=/proc"});
    EXPECT_EQ(over.status, 0) << over.err;
}

TEST_F(CommandLine, PathsThatCannotBeUsedAreNamedAsTyped) {
    copy_picture(dir);
    std::ofstream(file("plain")) << "";
    // clang-format off
    struct Case { std::vector<std::string> args; std::vector<std::string> env; std::string says; } cases[] = {
        {{"--png-frames=plain"}, {}, "--png-frames=\"plain\" cannot be used: is not a folder"},
        {{}, {"TREDICI_PNG_FRAMES=plain"}, "TREDICI_PNG_FRAMES=\"plain\" cannot be used: is not a folder"},
        {{"--png-frames=missing/frames"}, {}, "--png-frames=\"missing/frames\" cannot be used: it cannot be made: "
                                              "the folder does not exist"},
        {{"--png-frames=/proc/frames"}, {}, "the folder exists, but files cannot be made there"},
        {{"--png=/proc/x.png"}, {}, "--png=\"/proc/x.png\" cannot be used: the folder exists, but files cannot be made there"},
        {{"--gif=missing/x.gif"}, {}, "--gif=\"missing/x.gif\" cannot be used: the folder does not exist"},
        {{"--dir=/nonexistent"}, {"TREDICI_DIR=."}, "--dir=\"/nonexistent\" cannot be used: not a folder"},
        {{"--host=window"}, {}, "tredici: --host: "},  // no display here
        {{}, {"TREDICI_HOST=window"}, "tredici: TREDICI_HOST: "},
    };
    // clang-format on
    for (auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--keys=none");  // a run that started would never end
        ProgramRun r = run(args, c.env);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(file("missing")));
    // A missing folder for the frames is made, in a folder that exists.
    ProgramRun made = run({"--keys=20", "--png-frames=new"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(file("new/frame-000020.png")));
}

TEST_F(CommandLine, AHeadlessRunChosenForThePersonSaysSo) {
    ProgramRun chosen = run({"--keys=5"}, {"TREDICI_HOST=auto"});
    EXPECT_EQ(chosen.status, 0);
    EXPECT_NE(chosen.err.find("no display or terminal here, so razir runs headless"), std::string::npos) << chosen.err;
    ProgramRun asked = run({"--keys=5", "--host=headless"});
    EXPECT_EQ(asked.err.find("headless"), std::string::npos) << asked.err;
}

TEST_F(CommandLine, DirNamesTheFolderTheProgramSees) {
    fs::create_directories(dir / "with");
    fs::create_directories(dir / "empty");
    copy_picture(dir / "with");
    ProgramRun here = run({"--keys=20", "--png=here.png"});  // the picture not in the current folder
    ProgramRun with = run({"--keys=20", "--dir=with", "--png=with.png"});
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, "");
    EXPECT_TRUE(fs::exists(file("with.png")));  // outputs stay relative to the real current folder
    // An empty folder given by name: the missing picture, as the original had it.
    ProgramRun empty = run({"--keys=20", "--dir=empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "Errore: Impossibile trovare il file : fondo.pcx");
    EXPECT_EQ(here.out, "Errore: Impossibile trovare il file : fondo.pcx");  // the build tree has no installed pictures
    ProgramRun none = run({"--dir=nowhere"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("\"nowhere\""), std::string::npos) << none.err;
}

// A file named alone and not in the current folder is looked for beside the
// program, then among the pictures installed with it; never when --dir
// names a folder, and never in a folder that is neither.
#ifdef VIDEO_MODULE
// The video recorder is opened from its module beside the program
// (PROGRAM/../LIBDIR/tredici); where there is none, or it does not load, a
// video is refused at the start in one line that says so.
TEST_F(CommandLine, TheVideoRecorderIsOpenedFromBesideTheProgramOrRefusedInOneLine) {
    if (fs::exists(INSTALLED_VIDEO_MODULE))
        GTEST_SKIP() << "an installed " << INSTALLED_VIDEO_MODULE << " would be found";
    const fs::path module = dir / "prefix" / LIBDIR / "tredici" / "tredici-video.so";
    fs::create_directories(dir / "prefix/bin");
    fs::create_directories(module.parent_path());
    fs::copy_file(RAZIR_BIN, dir / "prefix/bin/razir");
    copy_picture(dir);
    const auto record = [&] {
        return run_program((dir / "prefix/bin/razir").string(), dir.string(), {"TREDICI_TIME=1000000"}, "",
                           {"--keys=100", "--video=" + file("run.mp4")});
    };
    ProgramRun r = record();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tredici: --video: the video recorder is not installed (tredici-video.so, looked for at ", 0),
              0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(file("run.mp4")));
    std::ofstream(module) << "not a module";
    r = record();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tredici: --video: the video recorder cannot be loaded (", 0), 0u) << r.err;
    fs::remove(module);
    fs::copy_file(VIDEO_MODULE, module);
    r = record();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(file("run.mp4")), 1000u);
}
#endif

TEST_F(CommandLine, PicturesBesideTheProgramOrInstalledWithIt) {
    struct Case {
        const char* program;  // where razir is copied
        const char* picture;  // where its picture lies
        std::vector<std::string> args;
        bool found;
    };
    const Case cases[] = {
        {"build/razir", "build", {}, true},
        {"prefix/bin/razir", "prefix/share/tredici/pictures", {}, true},
        {"prefix/bin/razir", "prefix/bin", {}, true},
        {"build/razir", "build", {"--dir=empty"}, false},
        {"prefix/bin/razir", "prefix/share/tredici/pictures", {"--dir=empty"}, false},
        {"build/razir", "pictures", {}, false},
        {"elsewhere/razir", "prefix/share/tredici/pictures", {}, false},
    };
    fs::create_directories(dir / "empty");
    int n = 0;
    for (const Case& c : cases) {
        fs::path root = dir / ("case" + std::to_string(n++));
        fs::create_directories((root / c.program).parent_path());
        fs::create_directories(root / c.picture);
        fs::copy_file(RAZIR_BIN, root / c.program);
        copy_picture(root / c.picture);
        std::vector<std::string> args = c.args;
        args.push_back("--keys=3");
        ProgramRun r = run_program((root / c.program).string(), dir.string(), {"TREDICI_TIME=1000000"}, "", args);
        EXPECT_EQ(r.status, 0) << c.program << " " << r.err;
        EXPECT_EQ(r.out, c.found ? "" : "Errore: Impossibile trovare il file : fondo.pcx")
            << c.program << " " << c.picture;
    }
}

TEST(Readme, SettingsTableIsTheOneTheProgramsUse) {
    std::ifstream in(std::string(SOURCE_DIR) + "/README.md");
    std::stringstream s;
    s << in.rdbuf();
    std::string readme = s.str();
    const std::string begin = "<!-- settings: razir --settings-markdown -->\n", end = "<!-- end of settings -->";
    std::size_t a = readme.find(begin), b = readme.find(end);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(readme.substr(a + begin.size(), b - a - begin.size()), settings_markdown())
        << "run: build/razir/razir --settings-markdown, and put it in the README";
}

}  // namespace
