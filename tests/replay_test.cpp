// Input logs: the bytes read back as written and nothing else taken for
// one; a program's run recorded and replayed to the same frames on either
// clock; a log that is not this run's refused, and a replay that goes
// another way caught where it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/replay/input_log.h"
#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;
using input_log::Kind;
using input_log::Record;

// Checks the input log at two levels: the InputLog tests encode and read logs in memory, while the
// Replay tests start whole programs as child processes and judge them by exit status, error text
// and the frame files they leave. Each Replay test records into run.log in a folder of its own,
// then replays that log or a copy decoded, altered and encoded again. In these tests status 0
// means a replay that ended normally, 2 a run refused, and 4 a replay that diverged. The recording
// has to come first, since every later step reads its log.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void spill(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The same `last` goes to each write_record call and starts at 0 for each log, so records have to
// be encoded in one pass and in their stored order.
std::string encode(const input_log::Log& log) {
    std::string out;
    input_log::write_header(out, log.header);
    std::uint64_t last = 0;
    for (const Record& r : log.records) input_log::write_record(out, r, last);
    return out;
}

// Other tests pick records from this log by index: 6 is the Calendar record and 9 the Place
// record. Inserting or reordering records here means changing those indices too.
input_log::Log every_kind() {
    input_log::Log log;
    log.header.program = "razir";
    log.header.version = "1.2.3";
    log.header.real_clock = true;
    log.header.shown = true;
    log.header.calendar = 1000000;
    log.header.heap = 300000;
    log.header.hold = 5;
    std::uint64_t m = 0;
    // Steps are relative and the stored moments are running totals: steps 1, 14, 15 and 0 give
    // moments 1, 15, 30 and 30. A step of 0 puts a record at the same moment as the one before it,
    // so equal moments are covered too.
    auto add = [&](Record r, std::uint64_t step) {
        r.moment = m += step;
        log.records.push_back(r);
    };
    add({Kind::Retrace, 0}, 1);
    add({Kind::RetraceAfter, 0, 3, 0}, 14);
    add({Kind::RetraceEnded, 0}, 15);
    add({Kind::PollWait, 0}, 0);
    // A step this large carries the moment from 30 to 300030, past what 16 bits hold, so wide gaps
    // between records are read back as well.
    add({Kind::NoSleep, 0}, 300000);
    add({Kind::Reading, 0, 123456789}, 2);
    add({Kind::Calendar, 0, 0, 0, -5}, 1);
    add({Kind::Key, 0, 0x01, 27}, 1);
    // The two movements cover a negative value and one beyond 16 bits (1 << 20 is 1048576), in a
    // record that shares its moment with the key before it.
    add({Kind::Motion, 0, 0, 0, -40, 1 << 20}, 0);
    add({Kind::Place, 0, 639, 199}, 0);
    add({Kind::Buttons, 0, 3}, 0);
    add({Kind::Close, 0}, 0);
    add({Kind::Pause, 0, 1500}, 7);
    Record picture{Kind::Picture, 0, 1, 64128};
    picture.name = "fondo.pcx";
    picture.hash = 0x0123456789abcdefull;
    add(picture, 1);
    Record checkpoint{Kind::Checkpoint, 0, 70};
    // All 64 bits set, so a hash cut short or sign-mangled on the way through would not compare
    // equal.
    checkpoint.hash = ~0ull;
    add(checkpoint, 1);
    Record end{Kind::End, 0, input_log::Signal};
    end.hash = 42;
    add(end, 3);
    return log;
}

// Compares the decoded log with the one in memory rather than comparing bytes, so an encoder and a
// reader that disagree on a field show up at the record concerned.
TEST(InputLog, EveryKindOfRecordReadsBackAsWritten) {
    const input_log::Log log = every_kind();
    input_log::Log back;
    std::string why;
    ASSERT_TRUE(input_log::read(encode(log), back, why)) << why;
    EXPECT_EQ(back.header.program, "razir");
    EXPECT_EQ(back.header.version, "1.2.3");
    // `mouse` is the flag every_kind leaves unset, so this also catches a reader that turns on a
    // flag nobody wrote.
    EXPECT_TRUE(back.header.real_clock && back.header.shown && !back.header.mouse);
    EXPECT_EQ(back.header.calendar, 1000000);
    EXPECT_EQ(back.header.heap, 300000);
    EXPECT_EQ(back.header.hold, 5u);
    ASSERT_EQ(back.records.size(), log.records.size());
    for (std::size_t i = 0; i < log.records.size(); ++i) {
        const Record &a = log.records[i], &b = back.records[i];
        EXPECT_TRUE(a.kind == b.kind && a.moment == b.moment && a.hash == b.hash && a.name == b.name && a.x == b.x &&
                    a.y == b.y)
            << "record " << i;
        // Fields a kind does not keep come back as the kind implies.
        if (a.kind != Kind::Retrace) { EXPECT_TRUE(a.a == b.a && a.b == b.b) << "record " << i; }
    }
}

TEST(InputLog, WhatIsNotAWholeLogIsRefusedAndSaysWhy) {
    const std::string good = encode(every_kind());
    input_log::Log back;
    std::string why;
    // Every cut short of the end: never read as a log.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(input_log::read(std::string_view(good).substr(0, n), back, why)) << "cut at " << n;

    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // Length of the header alone, which is the offset of the first record's first byte; it is
    // measured by encoding the same header so that it follows any change in the header's size.
    const std::size_t body = [&] {
        std::string h;
        input_log::write_header(h, every_kind().header);
        return h.size();
    }();
    std::string ended = good, after = good + "x", format = good, place, calendar;
    ended[body] = char(0x0F);  // an End first, whose way of ending is the next record's byte
    // The format number is the byte straight after the magic, so this alters the format and leaves
    // the magic intact; the refusal then has to name format 2 and not call it another kind of
    // file.
    format[input_log::MAGIC.size()] = 2;
    {
        input_log::Log l = every_kind();
        // One past the last column: every_kind uses 639, which must be accepted, so the two tests
        // together pin both sides of the limit.
        l.records[9].a = 640;
        place = encode(l);
        l = every_kind();
        l.records[6].x = std::int64_t(1) << 62;  // a calendar past any date (and past 64 bits once added)
        calendar = encode(l);
    }
    const Case cases[] = {
        {"another file", "GIF89a", "not an input log"},
        {"a later format", format, "format 2"},
        {"an end in the middle", ended, "out of range"},
        {"bytes after the end", after, "bytes after the end"},
        {"a place off the screen", place, "pointer's place is out of range"},
        {"a calendar past any date", calendar, "calendar step is out of range"},
        {"no end", good.substr(0, good.size() - 10), "truncated"},
    };
    // The reason is matched as well as the refusal, because a damaged log turned down for some
    // unrelated fault would otherwise pass.
    for (const Case& c : cases) {
        EXPECT_FALSE(input_log::read(c.bytes, back, why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

// A program run recorded, then replayed, in a folder of its own.
class Replay : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so tests running side by side do not
    // share files. Anything left under the same name is removed first, as old logs or frames would
    // upset the comparisons and counts.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tredici-replay-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* p : {"fondo.pcx", "vista.pcx", "imm5.pcx", "walker.pcx"})
            fs::copy_file(fs::path(SAMPLE_PICTURES) / p, dir / p);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The time setting goes in front of the caller's. run_program hands the settings to `env` in
    // order and a later one wins, so a test can still override it, just as TREDICI_CLOCK=real
    // overrides the virtual clock run_program puts first.
    ProgramRun run(const char* bin, std::vector<std::string> env, const std::vector<std::string>& args = {}) {
        env.insert(env.begin(), "TREDICI_TIME=1000000");
        return run_program(bin, dir.string(), env, "", args);
    }
    // Recorded with its frames, then replayed to frames of its own: the same.
    void same_frames(const char* bin, const std::vector<std::string>& env) {
        std::vector<std::string> rec = env;
        rec.push_back("TREDICI_PNG_FRAMES=recorded");
        ProgramRun r = run(bin, rec, {"--record-input=run.log"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The replay gets none of the recording's settings, neither its key count nor its clock,
        // so matching frames have to come from what the log holds.
        ProgramRun p = run(bin, {"TREDICI_PNG_FRAMES=replayed"}, {"--replay=run.log"});
        ASSERT_EQ(p.status, 0) << p.err;
        std::size_t n = 0;
        // Walks the recorded frames and looks up each by name; a frame the replay did not write
        // reads as an empty string and fails the comparison.
        for (auto& e : fs::directory_iterator(dir / "recorded")) {
            ++n;
            EXPECT_EQ(slurp(e.path()), slurp(dir / "replayed" / e.path().filename())) << e.path().filename();
        }
        // The loop above cannot see frames that only the replay wrote, so the two folders' counts
        // are compared too. The default-made iterator is the end of the walk.
        EXPECT_EQ(n, std::size_t(std::distance(fs::directory_iterator(dir / "replayed"), fs::directory_iterator())));
        // Without a lower bound, two empty folders would count as a match.
        EXPECT_GT(n, 100u);
    }
    // A failed read is reported but does not stop the test, so callers may get an incomplete log
    // and should check what they search for in it.
    input_log::Log read_log(const char* name = "run.log") {
        input_log::Log log;
        std::string why;
        EXPECT_TRUE(input_log::read(slurp(dir / name), log, why)) << why;
        return log;
    }
    fs::path dir;
};

TEST_F(Replay, ARunReplaysToTheSameFramesOnEitherClock) {
    struct Case {
        const char* bin;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {RAZIR_BIN, {"TREDICI_KEYS=300"}},
        {RAZIR_BIN, {"TREDICI_KEYS=300", "TREDICI_CLOCK=real"}},
        {DAVUZ_BIN, {"TREDICI_KEYS=200", "TREDICI_CLOCK=real"}},
        {SHOWCASE_BIN, {"TREDICI_KEYS=250", "TREDICI_CLOCK=real"}},
    };
    for (const Case& c : cases) {
        // The clock is the only second setting used in the table, so more than one setting means
        // the real clock.
        SCOPED_TRACE(std::string(c.bin) + (c.env.size() > 1 ? " real" : " virtual"));
        // Cases share one folder, and frames left by a longer earlier case would be counted with
        // those of the next.
        fs::remove_all(dir / "recorded");
        fs::remove_all(dir / "replayed");
        same_frames(c.bin, c.env);
    }
}

TEST_F(Replay, ALogThatIsNotThisRunsIsRefusedSayingWhatDiffers) {
    ASSERT_EQ(run(RAZIR_BIN, {"TREDICI_KEYS=100"}, {"--record-input=run.log"}).status, 0);
    // Only the version differs and the log is otherwise whole, so the refusal can come from
    // nothing but that field.
    input_log::Log other = read_log();
    other.header.version = "0.0.1";
    spill(dir / "version.log", encode(other));
    const std::string whole = slurp(dir / "run.log");
    spill(dir / "cut.log", whole.substr(0, whole.size() - 3));

    struct Case {
        const char* bin;
        const char* log;
        const char* says;
    };
    const Case cases[] = {
        {DAVUZ_BIN, "run.log", "it is a log of razir, not of davuz"},
        {RAZIR_BIN, "version.log", "it was recorded with tredici 0.0.1"},
        {RAZIR_BIN, "cut.log", "truncated"},
        {RAZIR_BIN, "missing.log", "not a file that can be read"},
    };
    for (const Case& c : cases) {
        ProgramRun r = run(c.bin, {}, {std::string("--replay=") + c.log});
        EXPECT_EQ(r.status, 2) << c.log;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.log << ": " << r.err;
    }
    ProgramRun both = run(RAZIR_BIN, {}, {"--replay=run.log", "--record-input=again.log"});
    EXPECT_EQ(both.status, 2);
    // A log carries its own heap size in the header, so giving another one beside --replay is
    // refused.
    ProgramRun fixed = run(RAZIR_BIN, {}, {"--replay=run.log", "--heap=1000"});
    EXPECT_EQ(fixed.status, 2);
    EXPECT_NE(fixed.err.find("--heap cannot be used with --replay"), std::string::npos) << fixed.err;
}

TEST_F(Replay, AnotherPictureIsRefusedOrWhenAskedCaughtWhereItShows) {
    ASSERT_EQ(run(RAZIR_BIN, {"TREDICI_KEYS=200"}, {"--record-input=run.log"}).status, 0);
    std::string picture = slurp(dir / "fondo.pcx");
    // A 256-colour PCX file ends in its 768-byte palette, so the third byte from the end is the
    // red of entry 255. The file's length and its pixel data stay as they were.
    picture[picture.size() - 3] ^= 0x15;  // one colour of its palette
    spill(dir / "fondo.pcx", picture);
    ProgramRun refused = run(RAZIR_BIN, {}, {"--replay=run.log"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("the picture \"fondo.pcx\" differs: its bytes are not the recorded run's"),
              std::string::npos)
        << refused.err;
    // Same log and same altered picture, but the difference is now only warned of. The run goes
    // ahead and fails at the checkpoint of retrace 70, hence status 4 and not 2.
    ProgramRun warned = run(RAZIR_BIN, {}, {"--replay=run.log", "--replay-pictures=any"});
    EXPECT_EQ(warned.status, 4);
    EXPECT_NE(warned.err.find("replaying all the same"), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find("diverged from the recorded run at retrace 70: the picture is not the recorded run's"),
              std::string::npos)
        << warned.err;
}

TEST_F(Replay, AnEditedRetraceIsCaughtAtTheNextCheckpoint) {
    ASSERT_EQ(run(RAZIR_BIN, {"TREDICI_KEYS=400", "TREDICI_CLOCK=real"}, {"--record-input=run.log"}).status, 0);
    input_log::Log log = read_log();
    // The retrace after retrace 140's checkpoint said to come one later.
    auto it = std::find_if(log.records.begin(), log.records.end(),
                           [](const Record& r) { return r.kind == Kind::Checkpoint && r.a == 140; });
    ASSERT_NE(it, log.records.end());
    // The search goes on from the checkpoint, so everything up to retrace 140 still agrees. The
    // record found is replaced with its moment kept and its `a` raised by one, which leaves the
    // log well formed: it is accepted and the change shows only during play, at checkpoint 210.
    it = std::find_if(it, log.records.end(),
                      [](const Record& r) { return r.kind == Kind::Retrace || r.kind == Kind::RetraceAfter; });
    ASSERT_NE(it, log.records.end());
    *it = Record{Kind::RetraceAfter, it->moment, it->a + 1, it->b};
    spill(dir / "edited.log", encode(log));
    ProgramRun r = run(RAZIR_BIN, {}, {"--replay=edited.log"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("diverged from the recorded run at retrace 210"), std::string::npos) << r.err;
}

// A page saves a run while it goes on: the log so far, ended within a
// moment whose later records are not there. Its replay ends there with
// status 0, the frames up to there the recorded run's.
TEST_F(Replay, ALogSavedWhileTheRunWentOnReplaysToWhereItWasSaved) {
    ASSERT_EQ(run(SHOWCASE_BIN, {"TREDICI_KEYS=300", "TREDICI_CLOCK=real", "TREDICI_PNG_FRAMES=recorded"},
                  {"--record-input=run.log"})
                  .status,
              0);
    input_log::Log log = read_log();
    // Cut just before a clock reading after retrace 140's checkpoint: the
    // replay asks for it at that moment and finds the end.
    auto it = std::find_if(log.records.begin(), log.records.end(),
                           [](const Record& r) { return r.kind == Kind::Checkpoint && r.a == 140; });
    // If the checkpoint was not found, this search starts at the end and returns it, so the one
    // assertion below covers both searches.
    it = std::find_if(it, log.records.end(), [](const Record& r) { return r.kind == Kind::Reading; });
    ASSERT_NE(it, log.records.end());
    // Copied before the erase, which invalidates the iterator.
    const std::uint64_t moment = it->moment;
    // Drops the run's own End record along with the rest, so the Saved one added next is the only
    // End in the log.
    log.records.erase(it, log.records.end());
    log.records.push_back(Record{Kind::End, moment, input_log::Saved});
    spill(dir / "saved.log", encode(log));
    ProgramRun r = run(SHOWCASE_BIN, {"TREDICI_PNG_FRAMES=replayed"}, {"--replay=saved.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty error output shows that running out of records at a Saved end is not reported as a
    // divergence.
    EXPECT_EQ(r.err, "");
    std::size_t n = 0;
    // Walks the replayed frames this time, since the full recording has more of them and the extra
    // ones have no partner.
    for (auto& e : fs::directory_iterator(dir / "replayed")) {
        ++n;
        EXPECT_EQ(slurp(e.path()), slurp(dir / "recorded" / e.path().filename())) << e.path().filename();
    }
    // The cut lies after checkpoint 140, so at least that many frames are due; fewer than 300
    // shows that the replay stopped at the cut and did not run on to the recording's length.
    EXPECT_GE(n, 140u);
    EXPECT_LT(n, 300u);
}

// The log holds a run of 300, and the replay's own setting of 100 has to cut it short with status
// 0. The frame count may be from 100 to 109, so the test does not depend on the exact frame at
// which the program leaves.
TEST_F(Replay, KeysGivenToAReplayEndItThere) {
    ASSERT_EQ(run(RAZIR_BIN, {"TREDICI_KEYS=300", "TREDICI_CLOCK=real"}, {"--record-input=run.log"}).status, 0);
    ProgramRun r = run(RAZIR_BIN, {"TREDICI_KEYS=100", "TREDICI_PNG_FRAMES=short"}, {"--replay=run.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto frames = std::distance(fs::directory_iterator(dir / "short"), fs::directory_iterator());
    EXPECT_GE(frames, 100);
    EXPECT_LT(frames, 110);
}

}  // namespace
