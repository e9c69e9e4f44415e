// Recording a run's input and time, and replaying it. Everything the program
// can tell apart passes through a few places: the looks at the clock (which
// retrace it is, and at a status read whether the retrace is still on), the
// exact readings (a delay's start, the calendar), the display's input at its
// pumps, the files opened. A recording notes at which moment each came out
// as it did, only where it could have come out otherwise; a replay takes the
// same answers at the same moments, so that the program makes the same calls
// and shows the same pictures.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "files/output_file.h"
#include "pc/command_line.h"
#include "pc/machine.h"
#include "pc/sleep.h"

#ifndef TREDICI_VERSION
#define TREDICI_VERSION "0"
#endif

using input_log::Kind;
using input_log::Record;

namespace {

constexpr std::size_t LOG_MOST_BYTES = std::size_t(256) << 20;

std::uint64_t picture_hash(const Frame& f) {
    const std::uint8_t mode = std::uint8_t(f.mode);
    std::uint64_t h = input_log::hash(&mode, 1);
    h = input_log::hash(f.index.data(), f.index.size(), h);
    return input_log::hash(f.rgb.data(), f.rgb.size(), h);
}

// The bytes of an open file, hashed, and the file back at its start.
void hash_file(std::FILE* f, std::uint64_t& size, std::uint64_t& hash) {
    size = 0;
    hash = input_log::hash(nullptr, 0);
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        hash = input_log::hash(buffer, n, hash);
        size += n;
    }
    std::clearerr(f);
    std::rewind(f);
}

std::FILE* open_plain(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

[[noreturn]] void refuse_log(const Settings& s, const std::string& why) {
    std::fprintf(stderr, "tredici: %s=%s cannot be used: %s\n", s.name_of("replay").c_str(),
                 files::quoted(s.replay).c_str(), files::escaped(why).c_str());
    std::_Exit(2);
}

bool read_whole(const std::string& path, std::string& bytes, std::string& why) {
    std::FILE* f = open_plain(path);
    if (!f) {
        why = "not a file that can be read";
        return false;
    }
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        bytes.append(buffer, n);
        if (bytes.size() > LOG_MOST_BYTES) {
            std::fclose(f);
            why = "larger than any input log (256 MiB)";
            return false;
        }
    }
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) why = "it could not be read";
    return !bad;
}

const char* program_for_log() {
    const char* named = arguments_program_name();
    return named ? named : program_name();
}

}  // namespace

std::FILE* Machine::find_program_file(const std::string& name) {
    std::FILE* f = open_plain(program_path(name.c_str()));
    // As DOS found a program's files beside it, and APPEND made another
    // folder's visible: the program's own folder, then the installed
    // pictures, when no folder was named and the file is not here.
    if (!f && program_dir().empty() && name.find('/') == std::string::npos)
        for (const std::string& folder : fallback_folders())
            if ((f = open_plain(std::string(folder).append("/").append(name)))) break;
    return f;
}

std::FILE* Machine::open_program_file(const char* name) {
    std::FILE* f = find_program_file(name);
    if (!recording() && !replaying()) return f;
    Record r{Kind::Picture, moment_, f ? 1u : 0u};
    r.name = name;
    if (f) hash_file(f, r.b, r.hash);
    if (recording()) {
        log_out_->add(r);
    } else if (!replay_abandoned_) {
        // The files were compared at the start; the program asks for the same one now.
        const Record& want = replay_->next();
        if (want.kind != Kind::Picture || want.moment != moment_ || want.name != r.name)
            diverged("it opened \"" + files::escaped(r.name) + "\" where the recorded run did not");
        replay_->take(Kind::Picture, moment_);
    }
    return f;
}

void Machine::boot_log(const Settings& s) {
    shown_ = display_ != nullptr;
    if (!s.record_input.empty() && !s.replay.empty()) {
        std::fprintf(stderr, "tredici: %s and %s cannot be used together\n", s.name_of("record-input").c_str(),
                     s.name_of("replay").c_str());
        std::_Exit(2);
    }
    input_log::Header h;
    h.program = program_for_log();
    h.version = TREDICI_VERSION;
    h.real_clock = clock.real();
    h.shown = shown_;
    h.mouse = mouse.installed();
    h.calendar = calendar_base_;
    h.heap = s.heap_bytes ? *s.heap_bytes : -1;
    h.hold = s.hold_frame;
#ifdef __EMSCRIPTEN__
    // A page keeps no files of its own: it records every run in memory, for
    // the visitor to save, and replays the log it is given.
    if (!s.record_input.empty()) {
        std::fprintf(stderr,
                     "tredici: %s cannot be used on a page: the page records every run (Save the run keeps it)\n",
                     s.name_of("record-input").c_str());
        std::_Exit(2);
    }
    if (s.replay.empty()) {
        log_out_ = make_page_log(h);
        return;
    }
#else
    if (!s.record_input.empty()) {
        std::string why;
        if (!(log_out_ = make_log_file(s.record_input, h, why))) {
            std::fprintf(stderr, "tredici: %s: %s\n", s.name_of("record-input").c_str(), files::escaped(why).c_str());
            std::_Exit(2);
        }
        return;
    }
#endif
    if (s.replay.empty()) return;

    // What the recorded run fixed is the log's, not the settings': an option
    // that would change it is refused (a variable is left unread).
    for (const char* fixed : {"clock", "time", "heap", "mouse", "hold"})
        if (s.name_of(fixed).rfind("--", 0) == 0 && s.given_as.count(fixed)) {
            std::fprintf(stderr, "tredici: %s cannot be used with %s: the recorded run's is replayed\n",
                         s.name_of(fixed).c_str(), s.name_of("replay").c_str());
            std::_Exit(2);
        }
    std::string bytes, why;
    input_log::Log log;
    if (!read_whole(s.replay, bytes, why) || !input_log::read(bytes, log, why)) refuse_log(s, why);
    const input_log::Header& recorded = log.header;
    if (recorded.program != program_for_log())
        refuse_log(s, "it is a log of " + recorded.program + ", not of " + program_for_log());
    if (recorded.version != TREDICI_VERSION)
        refuse_log(s, "it was recorded with tredici " + recorded.version + ", and this is " + TREDICI_VERSION);
    // Every file the recorded run opened is the same here, or said before the run.
    for (const Record& r : log.records) {
        if (r.kind != Kind::Picture) continue;
        std::FILE* f = find_program_file(r.name);
        std::uint64_t size = 0, hash = 0;
        if (f) {
            hash_file(f, size, hash);
            std::fclose(f);
        }
        std::string differs;
        if (bool(f) != (r.a == 1)) differs = f ? "it was not there when the run was recorded" : "it is not there";
        else if (f && (size != r.b || hash != r.hash)) differs = "its bytes are not the recorded run's";
        if (differs.empty()) continue;
        const std::string what = "the picture \"" + files::escaped(r.name) + "\" differs: " + differs;
        if (!s.replay_other_pictures)
            refuse_log(s, what + " (" + s.name_of("replay-pictures") + "=any replays it anyway)");
        std::fprintf(stderr, "tredici: replaying all the same: %s\n", what.c_str());
    }
    if (recorded.real_clock) clock.follow(RETRACE_DOTS);
    else clock.reset(false, RETRACE_DOTS);
    shown_ = recorded.shown;
    set_calendar(recorded.calendar);
    heap.reset(recorded.heap);
    mouse.set_installed(recorded.mouse);
    hold_frame_ = recorded.hold;
    // The recorded run's own keys are in the log; --keys given here ends the
    // replay there.
    key_frames_ = s.key_frames ? *s.key_frames : std::vector<std::uint64_t>{};
    boot_dot_ = clock.now();
    replay_ = std::make_unique<LogFollower>(std::move(log), s.replay);
}

void Machine::log(Kind kind, std::uint64_t a, std::uint64_t b, std::int64_t x, std::int64_t y) {
    if (recording()) log_out_->add(Record(kind, moment_, a, b, x, y));
}

void Machine::follow_moment() {
    const Record& r = replay_->next();
    if (r.moment >= moment_) return;
    // The recorded run had this at a moment this one has passed.
    if (r.kind == Kind::End && r.a != input_log::ProgramEnded) end_replay_as_recorded();
    if (r.kind == Kind::End) diverged("the recorded run ended here, and this one goes on");
    diverged("the program's calls are not the recorded run's");
}

std::uint64_t Machine::look_at_clock() {
    if (replaying()) {
        std::uint64_t k = frames_;
        const Record& r = replay_->next();
        if ((r.kind == Kind::Retrace || r.kind == Kind::RetraceAfter) && r.moment == moment_) {
            k += r.a;
            look_phase_ = r.b != 0;
            replay_->take(r.kind, moment_);
        }
        // Where this phase of the retrace began: every decision the reading
        // was used for comes out the same from it.
        look_dot_ = k * FRAME_DOTS + (look_phase_ ? 0 : RETRACE_DOTS);
        clock.set_followed(look_dot_);
        return k;
    }
    const std::uint64_t t = clock.now();
    look_dot_ = t;
    const std::uint64_t k = t / FRAME_DOTS;
    if (recording() && k > frames_) {
        const bool phase = in_retrace(t);
        if (k == frames_ + 1 && phase) log(Kind::Retrace);
        else log(Kind::RetraceAfter, k - frames_, phase ? 1u : 0u);
        logged_phase_ = phase;
    }
    return k;
}

bool Machine::status_phase() {
    if (replaying()) {
        if (replay_->take(Kind::RetraceEnded, moment_)) {
            look_phase_ = false;
            look_dot_ = frames_ * FRAME_DOTS + RETRACE_DOTS;
            clock.set_followed(look_dot_);
        }
        return look_phase_;
    }
    const bool phase = in_retrace(look_dot_);
    if (recording() && phase != logged_phase_) {
        log(Kind::RetraceEnded);
        logged_phase_ = phase;
    }
    return phase;
}

bool Machine::polled_long(std::uint64_t t) {
    if (replaying()) return replay_->take(Kind::PollWait, moment_) != nullptr;
    const bool long_enough = t - same_since_ >= RETRACE_DOTS;
    if (long_enough && recording()) log(Kind::PollWait);
    return long_enough;
}

bool Machine::sleeps_to_edge(std::uint64_t edge, std::uint64_t t) {
    if (replaying()) return replay_->take(Kind::NoSleep, moment_) == nullptr;
    const bool sleeps = edge - t > SPIN_MARGIN_DOTS;
    if (!sleeps && recording()) log(Kind::NoSleep);
    return sleeps;
}

std::uint64_t Machine::exact_time() {
    if (!clock.real()) return clock.now();
    if (replaying()) {
        const Record* r = replay_->take(Kind::Reading, moment_);
        if (!r) diverged("the program read the clock where the recorded run did not");
        const std::uint64_t t = frames_ * FRAME_DOTS + r->a;
        clock.set_followed(t);
        return t;
    }
    const std::uint64_t t = clock.now();
    if (recording()) log(Kind::Reading, t - std::min(t, frames_ * FRAME_DOTS));
    return t;
}

void Machine::push_keys_due(std::uint64_t number) {
    if (replaying())
        while (const Record* r = replay_->take(Kind::Key, moment_))
            keyboard.push(std::uint8_t(r->a), std::uint8_t(r->b));
    while (next_key_ < key_frames_.size() && key_frames_[next_key_] <= number) {
        if (replaying()) leave_log();
        keyboard.push(0x01, 27);  // Esc
        log(Kind::Key, 0x01, 27);
        ++next_key_;
    }
}

bool Machine::replayed_input() {
    bool close = false;
    for (bool more = true; more;) {
        const Record& r = replay_->next();
        more = r.moment == moment_;
        if (!more) break;
        switch (r.kind) {
        case Kind::Key: keyboard.push(std::uint8_t(r.a), std::uint8_t(r.b)); break;
        case Kind::Motion: mouse.move(int(r.x), int(r.y)); break;
        case Kind::Place: mouse.place(int(r.a), int(r.b)); break;
        case Kind::Buttons: mouse.set_buttons(int(r.a)); break;
        case Kind::Close: close = true; break;
        case Kind::Pause: break;  // the person's, nothing the program sees
        default: more = false; break;
        }
        if (more) replay_->take(r.kind, moment_);
    }
    return close;
}

void Machine::pump_replay_display() {
    // The person watching may pause it or close it; nothing they type reaches the program.
    pc_host::DisplayInput in = display_->pump({mouse.installed(), mouse.visible()});
    if (std::string why = display_->lost(); !why.empty()) display_lost(why);
    const auto start = std::chrono::steady_clock::now();
    while (display_->paused() && !in.close_requested) {
        check_signals();
        host_sleep(std::chrono::milliseconds(10));
        in.close_requested = display_->pump({mouse.installed(), mouse.visible()}).close_requested;
    }
    pace_start_ += std::chrono::steady_clock::now() - start;
    if (in.close_requested) {
        replay_abandoned_ = true;
        std::exit(0);
    }
}

void Machine::pace_replay(std::uint64_t number) {
    // As fast as it was recorded: retrace n at n frames' time from the first.
    const auto now = std::chrono::steady_clock::now();
    if (pace_first_ == 0 || number < pace_first_) {
        pace_first_ = number;
        pace_start_ = now;
        return;
    }
    const auto due = pace_start_ + std::chrono::nanoseconds((number - pace_first_) * FRAME_DOTS * 1000000 /
                                                            (Clock::DOTS_PER_SECOND / 1000));
    if (due > now) host_sleep(due - now);
    else if (now - due > std::chrono::milliseconds(250)) pace_start_ += now - due;  // too slow: no rush to catch up
}

void Machine::checkpoint(std::uint64_t number) {
    if (!recording() && !replaying()) return;
    const std::uint64_t every = replaying() ? replay_->header().checkpoint_every : input_log::CHECKPOINT_EVERY;
    if (number / every <= last_checkpoint_ / every) return;
    last_checkpoint_ = number;
    const std::uint64_t h = picture_hash(*frame_);
    if (recording()) {
        Record r{Kind::Checkpoint, moment_, number};
        r.hash = h;
        log_out_->add(r);
        return;
    }
    const Record* r = replay_->take(Kind::Checkpoint, moment_);
    if (!r || r->a != number) diverged("the recorded run did not show a picture here");
    if (r->hash != h) diverged("the picture is not the recorded run's");
}

void Machine::log_end() {
    Record end{Kind::End, moment_,
               display_was_lost_   ? input_log::DisplayLost
               : ending::pending() ? input_log::Signal
                                   : input_log::ProgramEnded};
    end.hash = picture_hash(*frame_);
    std::unique_ptr<LogSink> out = std::move(log_out_);
    if (!out->finish(end)) {
        std::fprintf(stderr, "tredici: the input log could not be written: %s\n", files::escaped(out->error()).c_str());
        output_failed_ = true;
    }
}

void Machine::check_replay_end() {
    if (replay_abandoned_ || diverged_ || display_was_lost_ || ending::pending()) return;
    const Record& r = replay_->next();
    std::string what;
    if (r.kind != Kind::End) what = "the program ended before the recorded run did";
    else if (r.a != input_log::ProgramEnded) return;  // ended from outside, as this one is now
    else if (r.moment != moment_) what = "the program ended at another moment than the recorded run";
    else if (r.hash != picture_hash(*frame_)) what = "the last picture is not the recorded run's";
    if (what.empty()) return;
    diverged_ = true;
    std::fprintf(stderr, "tredici: the replay diverged from the recorded run at retrace %llu: %s\n",
                 static_cast<unsigned long long>(frames_), what.c_str());
}

void Machine::diverged(const std::string& what) {
    // A log saved while the run went on ends within a moment: what the run
    // did in it after the save is not there, and the replay ends as saved.
    const Record& saved = replay_->next();
    if (saved.kind == Kind::End && saved.a == input_log::Saved && saved.moment <= moment_) end_replay_as_recorded();
    std::fprintf(stderr, "tredici: the replay diverged from the recorded run at retrace %llu: %s\n",
                 static_cast<unsigned long long>(frames_), what.c_str());
    diverged_ = true;
    ending::mark_ending();
    finish();
    std::fflush(nullptr);
    std::_Exit(4);
}

void Machine::end_replay_as_recorded() {
    // The recorded run was ended from outside (a signal, its display lost) here.
    replay_abandoned_ = true;
    std::exit(0);
}

void Machine::leave_log() {
    // From here on the program runs by itself on the virtual clock.
    replay_abandoned_ = true;
    replay_.reset();
    if (clock.real()) clock.reset(false, look_dot_);
    awaited_edge_ = 0;
    shown_ = display_ != nullptr;
}
