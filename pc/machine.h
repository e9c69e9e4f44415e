// The whole stand-in PC: adapter, keyboard, mouse driver, clock, heap and the
// hosts that show it. One instance, made on first use.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <functional>
#include <vector>

#include "pc/clock.h"
#include "pc/ending.h"
#include "pc/config.h"
#include "pc/frame.h"
#include "pc/heap.h"
#include "pc/display.h"
#include "pc/recorder.h"
#include "pc/replay/log_follower.h"
#include "pc/replay/log_writer.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/trace.h"
#include "pc/timing.h"
#include "pc/vga.h"

class Machine {
public:
    static constexpr std::uint64_t FRAME_DOTS = pc_timing::FRAME_DOTS;
    static constexpr std::uint64_t RETRACE_DOTS = pc_timing::RETRACE_DOTS;
    static constexpr std::uint64_t CALL_DOTS = pc_timing::CALL_DOTS;
    static constexpr std::uint64_t RETRACES_A_SECOND = 70;

    Vga vga;
    Keyboard keyboard;
    MouseDriver mouse;
    Heap heap;
    Clock clock;

    // A machine for a program: settings from the environment, its display and recorders opened.
    void boot(const Settings& s);

    // Every call into the PC comes through here: it costs its dots and lets
    // the retraces that have come meanwhile happen, checked only when one is
    // due or a signal came. On the real clock a port write shows no time:
    // the host's clock is read only now and then, and wherever time can be
    // seen (status reads, waits, the keyboard, the calendar).
    void enter() {
        last_call_was_status_ = false;
        if (!clock.real()) {
            clock.charge(CALL_DOTS);
            if (clock.now() < next_due_ && !ending::pending()) return;
        } else if (++calls_unlooked_ < LOOK_EVERY && !ending::pending()) {
            return;
        }
        calls_unlooked_ = 0;
        catch_up();
    }
    // One call that costs its dots and nothing more, taken when it is one
    // (as enter() would end); false, with nothing done, when it is not.
    bool take_quiet_call() {
        if (tracing_ || ending::pending()) return false;
        if (!clock.real()) {
            if (clock.now() + CALL_DOTS >= next_due_) return false;
            clock.charge(CALL_DOTS);
        } else {
            if (calls_unlooked_ + 1 >= LOOK_EVERY) return false;
            ++calls_unlooked_;
        }
        last_call_was_status_ = false;
        return true;
    }
    // How many calls from now on would each cost their dots and nothing more:
    // none would let a retrace happen, look at the host's clock, meet a
    // signal or be traced. Bulk work stands for that many calls at once.
    std::uint64_t quiet_calls() const {
        if (tracing_ || ending::pending()) return 0;
        if (!clock.real()) {
            const std::uint64_t now = clock.now();
            return now < next_due_ ? (next_due_ - now - 1) / CALL_DOTS : 0;
        }
        return calls_unlooked_ + 1 < LOOK_EVERY ? LOOK_EVERY - 1 - calls_unlooked_ : 0;
    }
    // `calls` quiet calls, done: their dots charged, as enter() would have.
    void charge_quiet(std::uint64_t calls) {
        last_call_was_status_ = false;
        if (!clock.real()) clock.charge(calls * CALL_DOTS);
        else calls_unlooked_ += unsigned(calls);
    }
    // A call where time can be seen: the real clock is read too.
    void enter_and_look() {
        if (!clock.real()) return enter();
        last_call_was_status_ = false;
        calls_unlooked_ = 0;
        catch_up();
    }
    void wait_until(std::uint64_t dot);  // time passes, retraces happen
    // Port 3DAh. `awaited`: the retrace bit (1 set, 0 clear) that the caller
    // reads again, with nothing between, until it finds; -1: none.
    std::uint8_t read_status(int awaited = -1);
    bool in_retrace(std::uint64_t dot) const { return dot % FRAME_DOTS < RETRACE_DOTS; }

    void set_mode(std::uint8_t al);
    void text(std::string_view s);
    std::int32_t calendar();
    // The clock read where the program can see the exact time (a delay's
    // start, the end of mode 13h): on the real clock recorded, or replayed.
    std::uint64_t exact_time();
    // A file of the program's opened for reading as pc_fopen does (only plain
    // files, looked for where pc_fopen looks); recorded, or checked against
    // the recording.
    std::FILE* open_program_file(const char* name);
    std::FILE* find_program_file(const std::string& name);  // the same, without the log
    void set_calendar(std::int32_t seconds);
    void srand(std::uint16_t seed) { rand_state_ = seed; }
    std::int16_t rand();
    int getch();
    // The program looked at the keyboard (a close is noticed then).
    void note_keyboard_look() { looked_since_close_ = true; }

    // The folder the program sees as its current one (--dir), and a file
    // name of the program's taken there.
    const std::string& program_dir() const { return dir_; }
    std::string program_path(const char* name) const;
    // Where a file named alone is looked for when it is not in the current
    // folder and no --dir was given, in order: the program's own folder
    // (where a build puts the pictures it brings) and, for a program
    // installed in PREFIX/bin, PREFIX/share/tredici/pictures.
    const std::vector<std::string>& fallback_folders();

    std::uint64_t frames() const { return frames_; }
    const Frame& last_frame() const { return *frame_; }
    void schedule_key(std::uint64_t frame);
    // End of process: hosts finish (files complete, terminal restored). False
    // when a recording or screenshot could not be written.
    bool finish();
    // A replay went another way than the recorded run (said already): the
    // process ends with status 4.
    bool replay_diverged() const { return diverged_; }
    // The display has gone for good: the recordings are completed, `why`
    // said, and the process ends with status 1 without calling it again.
    [[noreturn]] void display_lost(const std::string& why);

    bool tracing() const { return tracing_; }
    // A port or interrupt call, for the trace a test may ask for.
    void record(pc_trace::Event e) {
        if (tracing_) record_now(e);  // the check stays in line
    }

private:
    // What tests may do beyond a program (pc/testing.h), and only they.
    friend struct MachineTesting;
    void reset_for_test(std::int32_t calendar, bool mouse_installed);  // virtual clock, no display
    std::deque<std::int16_t> scripted_rand_;                           // values rand yields first
    bool scanout_enabled_ = true;
    bool tracing_ = false;
    std::vector<pc_trace::Event> events_;
    std::vector<std::uint64_t> event_dots_;
    void record_now(pc_trace::Event e);

    // A signal asked the process to end: end it in order (checked in line).
    void check_signals() {
        if (int sig = ending::pending()) end_by_signal(sig);
    }
    [[noreturn]] void end_by_signal(int sig);
    void catch_up();
    void retrace(std::uint64_t number, bool show);
    // The display's input and a replay's; in line, as most retraces of a
    // run without a display have neither.
    void pump() {
        if (shown_ || replaying()) pump_display();
    }
    void pump_display();
    bool take_input();                           // the display's input into the devices; true: a close was asked for
    std::uint64_t frames_ = 0;                   // retraces begun
    std::uint64_t next_due_ = FRAME_DOTS;        // the dot at which the next one begins
    static constexpr unsigned LOOK_EVERY = 256;  // real clock: calls between looks at the host's clock
    unsigned calls_unlooked_ = 0;
    // The picture shown last and a buffer for the next scanout: swapped, so
    // that each new picture is compared with the one before once, here.
    std::unique_ptr<Frame> frame_ = std::make_unique<Frame>(), next_ = std::make_unique<Frame>();
    void scan_out(std::uint64_t number, std::uint64_t dot, bool at_retrace, bool pointer);
    void pointer_moved();  // the same picture with the pointer where it is now
    std::unique_ptr<pc_host::Display> display_;
    std::vector<std::unique_ptr<pc_host::Recorder>> recorders_;
    std::vector<std::uint64_t> key_frames_;
    std::function<void(std::uint64_t)> on_retrace_;  // a test's, after each retrace's picture
    std::size_t next_key_ = 0;
    std::uint64_t hold_frame_ = 0;
    bool headless_ = true;
    std::string headless_why_;  // why the display that was first choice could not be used, for the one line
    std::string dir_;
    static std::vector<std::string> find_fallback_folders();
    std::vector<std::string> fallbacks_;
    bool fallbacks_looked_ = false;
    bool finished_ = false;
    bool output_failed_ = false;
    bool told_failure_ = false;  // the display has been told a recording failed
    bool stats_ = false;
    std::uint64_t boot_dot_ = 0, latest_ = 0, retraces_seen_ = 0;
    double late_sum_ = 0;
    // Status reads in a row with nothing between, and since when they have
    // found the same bit: a wait for the next edge lets time run towards it.
    bool last_call_was_status_ = false;
    std::uint64_t same_since_ = 0;
    std::uint64_t awaited_edge_ = 0;  // the edge a wait has run time towards (0: none)
    static constexpr std::uint64_t SPIN_MARGIN_DOTS = 8 * CALL_DOTS;
    std::uint8_t last_status_ = 0;
    // Calendar: seconds at boot plus the clock's seconds since.
    std::int32_t calendar_base_ = 0;
    std::uint64_t calendar_dot_ = 0;
    std::uint32_t rand_state_ = 1;
    int close_requests_ = 0;
    std::uint64_t close_frame_ = 0;
    bool looked_since_close_ = false;

    // Recording and replaying the run's input and time (pc/machine_log.cpp).
    // A moment is counted at every look at the clock and every pump of the
    // display: the log's records are placed by them.
    void boot_log(const Settings& s);
    void next_moment() {  // in line: at every retrace; a replay checks the log
        ++moment_;
        if (replaying()) follow_moment();
    }
    void follow_moment();
    std::uint64_t look_at_clock();      // the real clock's retraces so far, at a look
    bool status_phase();                // in the retrace at this status read (real clock)
    bool polled_long(std::uint64_t t);  // status reads in a row taken as a wait (real clock)
    bool sleeps_to_edge(std::uint64_t edge, std::uint64_t t);
    void push_scheduled_keys(std::uint64_t number) {  // in line: most retraces have none
        if (replaying() || (next_key_ < key_frames_.size() && key_frames_[next_key_] <= number)) push_keys_due(number);
    }
    void push_keys_due(std::uint64_t number);
    bool replayed_input();                   // the recorded input into the devices; true: a close
    void pump_replay_display();              // the person's display during a replay: pause, close
    void checkpoint(std::uint64_t number);   // the picture's hash, every so many retraces
    void pace_replay(std::uint64_t number);  // a replay on a display shows each retrace in its time
    // A record at this moment, when recording.
    void log(input_log::Kind kind, std::uint64_t a = 0, std::uint64_t b = 0, std::int64_t x = 0, std::int64_t y = 0);
    void log_end();
    void check_replay_end();
    [[noreturn]] void diverged(const std::string& what);
    [[noreturn]] void end_replay_as_recorded();
    void leave_log();  // the replay's own --keys: the program goes on by itself
    bool recording() const { return log_out_ != nullptr; }
    bool replaying() const { return replay_ != nullptr; }
    std::unique_ptr<LogSink> log_out_;
    std::unique_ptr<LogFollower> replay_;
    std::uint64_t moment_ = 0;
    bool shown_ = false;              // the run has a display (a replay: the recorded run had)
    std::uint64_t look_dot_ = 0;      // the last look's reading (a replay: where its phase began)
    bool look_phase_ = false;         // a replay: in the retrace, as the log has it
    bool logged_phase_ = false;       // recording: the phase the replay will take
    std::int32_t last_calendar_ = 0;  // the calendar as the program last read it (real clock)
    std::uint64_t last_checkpoint_ = 0;
    bool diverged_ = false, replay_abandoned_ = false, display_was_lost_ = false;
    std::chrono::steady_clock::time_point pace_start_{};
    std::uint64_t pace_first_ = 0;
};

// The machine, booted from the environment on first use. Every call of the
// PC's interface goes through here, so the booted machine is one load away.
namespace pc_detail {
extern Machine* booted_machine;
}
Machine& boot_machine();
inline Machine& machine() {
    if (Machine* m = pc_detail::booted_machine) return *m;
    return boot_machine();
}
Machine& machine_unbooted();  // the same machine, as it stands
bool machine_booted();
const char* program_name();  // the program's own name, for titles and messages
