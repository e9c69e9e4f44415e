// The input log: what a program received and observed in one run (keys,
// pointer, buttons, closes, pauses; on the real clock, where its time
// readings fell), with the pictures it opened and a hash of the picture now
// and then, so that the run can be replayed exactly and checked as it goes.
// docs/REPLAY.md describes the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace input_log {

constexpr std::string_view MAGIC = "tredici input log\n";
constexpr unsigned FORMAT = 1;
constexpr std::uint64_t CHECKPOINT_EVERY = 70;  // retraces between picture hashes: about a second

// What fixes the run besides its input.
struct Header {
    unsigned format = FORMAT;
    std::string program;        // its name
    std::string version;        // tredici's version that ran it
    bool real_clock = false;    // else the virtual one
    bool shown = false;         // it had a display (a window, a terminal, the page)
    bool mouse = false;         // the mouse driver was installed
    std::int32_t calendar = 0;  // seconds since 1970 at its start
    std::int64_t heap = -1;     // the heap's size in bytes; -1: no limit
    std::uint64_t hold = 0;     // --hold's frame (0: none)
    std::uint64_t checkpoint_every = CHECKPOINT_EVERY;
};

// Each record happens at a moment: the machine counts one at every look at
// the clock and every pump of the display, the same in the replay.
enum class Kind : std::uint8_t {
    Retrace,       // the next retrace began (real clock), found during it
    RetraceAfter,  // a: how many retraces on it is (1 or more), b: 1 found during it, 0 after
    RetraceEnded,  // a status read found the retrace over
    PollWait,      // a run of status reads was taken as a wait for the next edge
    NoSleep,       // a wait for an edge was too close to it to sleep
    Reading,       // a: the clock's reading, in dots after the current retrace began
    Calendar,      // x: the calendar's change, in seconds
    Key,           // a: scan code, b: character
    Motion,        // x, y: mickeys
    Place,         // a, b: where the hand is (0-639, 0-199)
    Buttons,       // a: the buttons held
    Close,         // the person asked to end
    Pause,         // a: milliseconds the person paused the PC for
    Picture,       // name: as the program named it; a: 1 opened, 0 not; b: its size; hash: of its bytes
    Checkpoint,    // a: the retrace's number, hash: of its picture
    End,           // a: how the run ended (an End value), hash: of the last picture
};
static_assert(int(Kind::End) < 16, "a kind is four bits");

// Saved: the log was kept while the run went on (a page's Save the run): the
// replay ends there, as the run was when it was saved.
enum End : std::uint64_t { ProgramEnded = 0, Signal = 1, DisplayLost = 2, Saved = 3 };

struct Record {
    Record() = default;
    Record(Kind k, std::uint64_t at, std::uint64_t a_ = 0, std::uint64_t b_ = 0, std::int64_t x_ = 0,
           std::int64_t y_ = 0)
        : kind(k), moment(at), a(a_), b(b_), x(x_), y(y_) {}
    Kind kind = Kind::End;
    std::uint64_t moment = 0;
    std::uint64_t a = 0, b = 0;
    std::int64_t x = 0, y = 0;
    std::uint64_t hash = 0;
    std::string name;
};

// Appends the header's bytes to `out`.
void write_header(std::string& out, const Header& h);
// Appends one record; `last_moment` is the moment of the record before (0 at
// the start), updated. Records go in the order of their moments.
void write_record(std::string& out, const Record& r, std::uint64_t& last_moment);

struct Log {
    Header header;
    std::vector<Record> records;  // the last one is the End
};
// Reads a whole log. False with `why` set ("truncated", which field is
// wrong) when the bytes are not one: nothing in them is trusted.
bool read(std::string_view bytes, Log& log, std::string& why);

// The hash the log keeps of pictures and files (64-bit FNV-1a).
std::uint64_t hash(const void* data, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull);

}  // namespace input_log
