#include "pc/machine.h"

#include "files/output_file.h"
#include "pc/command_line.h"
#include "pc/ending.h"
#include "pc/sleep.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
bool g_booted = false;

void finish_at_exit() {
    // A recording that could not be written makes the run a failure.
    if (g_booted && !machine().finish()) {
        std::fflush(nullptr);
        std::_Exit(machine().replay_diverged() ? 4 : 1);
    }
}

}  // namespace

const char* program_name() {
#ifdef __GLIBC__
    return program_invocation_short_name;
#else
    return "tredici";
#endif
}

Machine& machine_unbooted() {
    static Machine m;
    return m;
}

Machine* pc_detail::booted_machine = nullptr;

Machine& boot_machine() {
    Machine& m = machine_unbooted();
    if (!g_booted) {
        g_booted = true;
        SettingsResult r = read_settings_from_environment(command_line_options());
        if (!r.error.empty()) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            std::fflush(stdout);
            std::_Exit(2);
        }
        m.boot(r.settings);
        std::atexit(finish_at_exit);
    }
    pc_detail::booted_machine = &m;
    return m;
}

bool machine_booted() { return g_booted; }

void Machine::reset_for_test(std::int32_t calendar, bool mouse_installed) {
    finish();
    display_.reset();
    recorders_.clear();
    // Every member as a new machine has it: nothing of one test is left for
    // the next, whatever members the machine gains.
    *this = Machine();
    g_booted = true;
    pc_detail::booted_machine = this;
    vga.reset();
    mouse.set_installed(mouse_installed);
    heap.reset(-1);
    clock.reset(false, RETRACE_DOTS);
    set_calendar(calendar);
}

std::string Machine::program_path(const char* name) const {
    if (dir_.empty() || name[0] == '/') return name;
    return dir_ + "/" + name;
}

void Machine::record_now(pc_trace::Event e) {
    events_.push_back(e);
    event_dots_.push_back(clock.now());
}

void Machine::end_by_signal(int sig) {
    // Asked to end: everything as at a normal end, then the same signal.
    ending::mark_ending();
    finish();
    std::fflush(nullptr);
    ending::end_by(sig);
}

void Machine::catch_up() {
    check_signals();
    host_let_the_page_run();
    next_moment();
    const std::uint64_t k = clock.real() ? look_at_clock() : clock.now() / FRAME_DOTS;
    if (k <= frames_) return;
    if (!clock.real()) {
        while (frames_ < k) retrace(frames_ + 1, true);
    } else {
        // A real clock may have run past several retraces: show the last one.
        retrace(k, true);
    }
}

void Machine::retrace(std::uint64_t number, bool show) {
    if (stats_) {
        // How late this retrace is handled after it began (real clock).
        std::uint64_t late = clock.now() - std::min(clock.now(), number * FRAME_DOTS);
        latest_ = std::max(latest_, late);
        late_sum_ += double(late);
        retraces_seen_ += number - frames_;
    }
    frames_ = number;
    next_due_ = (number + 1) * FRAME_DOTS;
    if (show && scanout_enabled_) {
        scan_out(number, number * FRAME_DOTS, true, true);
        if (display_) display_->present(*frame_);
        for (auto& s : recorders_) {
            s->present(*frame_);
            if (s->failed() && !told_failure_ && display_) {
                told_failure_ = true;
                display_->recording_failed();
            }
        }
    }
    if (show && scanout_enabled_) checkpoint(number);
    push_scheduled_keys(number);
    if (on_retrace_) on_retrace_(number);
    if (replaying() && display_) pace_replay(number);
    pump();
    if (hold_frame_ && number >= hold_frame_) {
        // Held: the picture stays until a key comes (which the program then gets).
        hold_frame_ = 0;
        while (shown_ && !keyboard.waiting()) {
            check_signals();
            if (!replaying()) host_sleep(std::chrono::milliseconds(10));
            pump();
            // The pointer still follows the hand (the display's picture only).
            if (display_) pointer_moved();
        }
    }
}

void Machine::scan_out(std::uint64_t number, std::uint64_t dot, bool at_retrace, bool pointer) {
    Frame& f = *next_;
    vga.scanout(f);
    f.number = number;
    f.dot = dot;
    f.at_retrace = at_retrace;
    f.pointer_visible = pointer && mouse.visible() && f.mode == 0x13;
    f.pointer_x = mouse.pixel_x();
    f.pointer_y = mouse.pixel_y();
    const bool same_picture = f.same_picture(*frame_);
    f.picture_version = same_picture ? frame_->picture_version : frame_->picture_version + 1;
    f.version = same_picture && f.same_pointer(*frame_) ? frame_->version : frame_->version + 1;
    std::swap(frame_, next_);
}

void Machine::pointer_moved() {
    Frame& f = *frame_;
    const bool visible = mouse.visible() && f.mode == 0x13;
    if (visible == f.pointer_visible && mouse.pixel_x() == f.pointer_x && mouse.pixel_y() == f.pointer_y) return;
    f.pointer_visible = visible;
    f.pointer_x = mouse.pixel_x();
    f.pointer_y = mouse.pixel_y();
    ++f.version;
    display_->present(f);
}

void Machine::pump_display() {
    if (replaying() && display_) pump_replay_display();
    if (!shown_) return;
    next_moment();
    bool close_requested = replaying() ? replayed_input() : take_input();
    if (!replaying() && display_->paused()) {
        // Paused by the person: the clock, the retraces and the program stop
        // until the display goes on; a real clock does not count the pause.
        auto start = std::chrono::steady_clock::now();
        while (display_->paused()) {
            check_signals();
            host_sleep(std::chrono::milliseconds(10));
            close_requested = take_input() || close_requested;
        }
        const auto paused = std::chrono::steady_clock::now() - start;
        clock.hold_for(paused);
        if (recording())
            log(input_log::Kind::Pause,
                std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(paused).count()));
    }
    if (close_requested) {
        keyboard.push(0x01, 27);  // closing counts as a key
        if (++close_requests_ >= 2) std::exit(0);
        close_frame_ = frames_;
        looked_since_close_ = false;
    }
    // A program that has not looked at the keyboard for a second after a
    // close will not notice it: end the process.
    if (close_requests_ > 0 && !looked_since_close_ && frames_ - close_frame_ > RETRACES_A_SECOND) std::exit(0);
}

bool Machine::take_input() {
    pc_host::DisplayInput in = display_->pump({mouse.installed(), mouse.visible()});
    if (std::string why = display_->lost(); !why.empty()) display_lost(why);
    using input_log::Kind;
    for (PcKey k : in.keys) {
        keyboard.push(k.scan, k.ch);
        if (recording()) log(Kind::Key, k.scan, k.ch);
    }
    if (in.mickeys_x || in.mickeys_y) {
        mouse.move(in.mickeys_x, in.mickeys_y);
        if (recording()) log(Kind::Motion, 0, 0, in.mickeys_x, in.mickeys_y);
    }
    if (in.pointer_x >= 0 && in.pointer_y >= 0) {
        mouse.place(in.pointer_x, in.pointer_y);
        if (recording())
            log(Kind::Place, std::uint64_t(std::min(in.pointer_x, 639)), std::uint64_t(std::min(in.pointer_y, 199)));
    }
    if (in.mouse_buttons >= 0) {
        mouse.set_buttons(in.mouse_buttons);
        if (recording()) log(Kind::Buttons, std::uint64_t(in.mouse_buttons & 0xFF));
    }
    if (in.close_requested && recording()) log(Kind::Close);
    // The log so far, asked for while the run goes on: it ends with this moment.
    if (recording() && log_out_->wants_snapshot())
        log_out_->snapshot(input_log::Record(Kind::End, moment_, input_log::Saved));
    return in.close_requested;
}

void Machine::wait_until(std::uint64_t dot) {
    while (true) {
        const std::uint64_t next = next_due_;
        if (next > dot) {
            clock.wait_until(dot);
            catch_up();
            return;
        }
        clock.wait_until(next);
        catch_up();
    }
}

std::uint8_t Machine::read_status(int awaited) {
    const bool again = last_call_was_status_;  // the call before was a status read too
    clock.charge(CALL_DOTS);
    std::uint64_t t;
    bool bit;
    if (clock.real()) {
        // The look's one reading: the retraces so far and the phase of this one.
        catch_up();
        bit = status_phase();
        t = look_dot_;
    } else {
        if (clock.now() >= next_due_ || ending::pending()) catch_up();
        t = clock.now();
        bit = in_retrace(t);
    }
    const bool last_bit = (last_status_ & 8) != 0;
    if (clock.real() && again && awaited_edge_ && t >= awaited_edge_ && bit == last_bit) {
        // The edge this wait slept towards has passed; the sleep may have run
        // past the short retrace as well, which must not go unseen.
        bit = !bit;
    }
    if (!again || bit != last_bit) {
        awaited_edge_ = 0;
        same_since_ = t;
    }
    // Letting time run to the next edge is exact only for a loop that reads,
    // with nothing between, until it finds the other bit: the engine's wait
    // says so. On the real clock a run of reads that has found the same bit
    // for as long as a retrace lasts is taken as such a wait too, so that a
    // program's own polling sleeps instead of spinning; on the virtual clock
    // every other read costs exactly its dots, as a loop of a fixed count
    // of reads must end when its count ends.
    bool waiting = awaited >= 0 && bit != (awaited == 1);
    if (!waiting && !awaited_edge_ && clock.real() && again) waiting = polled_long(t);
    if (waiting && !awaited_edge_) {
        const std::uint64_t start = t - t % FRAME_DOTS;
        const std::uint64_t edge = bit ? start + RETRACE_DOTS : start + FRAME_DOTS;
        if (!clock.real()) {
            // To the last read that still finds this bit: the next one finds the edge.
            const std::uint64_t reads = (edge - t + CALL_DOTS - 1) / CALL_DOTS;
            if (reads > 1) wait_until(t + (reads - 1) * CALL_DOTS);
        } else if (sleeps_to_edge(edge, t)) {
            // A real clock sleeps to a few reads before the edge and spins the rest.
            wait_until(edge - SPIN_MARGIN_DOTS);
        }
        awaited_edge_ = edge;
    }
    last_call_was_status_ = true;
    last_status_ = bit ? 0x09 : 0x00;  // retrace, and display disabled
    return last_status_;
}

void Machine::set_mode(std::uint8_t al) {
    if (vga.mode() == 0x13 && (al & 0x7F) != 0x13 && scanout_enabled_) {
        // What was on the display until this moment: the recordings end with it.
        scan_out(frame_->number, exact_time(), false, false);
        for (auto& s : recorders_) s->present(*frame_);
    }
    vga.set_mode(al);
    if (display_) display_->mode_changed(vga.mode());
    for (auto& s : recorders_) s->mode_changed(vga.mode());
}

void Machine::display_lost(const std::string& why) {
    std::fprintf(stderr, "tredici: %s\n", files::escaped(why).c_str());
    ending::mark_ending();
    display_was_lost_ = true;
    (void)display_.release();  // its library cannot be called any more: left to the exit
    finish();
    std::fflush(nullptr);
    std::_Exit(1);
}

void Machine::text(std::string_view s) {
    if (display_) display_->text(s);
    else {
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fflush(stdout);
    }
}

std::int32_t Machine::calendar() {
    if (!clock.real()) return std::int32_t(calendar_base_ + (clock.now() - calendar_dot_) / Clock::DOTS_PER_SECOND);
    // The real clock's: a change is recorded, or replayed.
    if (replaying()) {
        if (const input_log::Record* r = replay_->take(input_log::Kind::Calendar, moment_))
            last_calendar_ = std::int32_t(last_calendar_ + r->x);
        return last_calendar_;
    }
    const auto v = std::int32_t(calendar_base_ + (clock.now() - calendar_dot_) / Clock::DOTS_PER_SECOND);
    if (recording() && v != last_calendar_) log(input_log::Kind::Calendar, 0, 0, v - last_calendar_);
    last_calendar_ = v;
    return v;
}

void Machine::set_calendar(std::int32_t seconds) {
    calendar_base_ = seconds;
    calendar_dot_ = clock.now();
    last_calendar_ = seconds;
}

// The generator of the C standard's own example: the same on every host.
std::int16_t Machine::rand() {
    if (!scripted_rand_.empty()) {
        std::int16_t v = scripted_rand_.front();
        scripted_rand_.pop_front();
        return v;
    }
    rand_state_ = rand_state_ * 1103515245u + 12345u;
    return std::int16_t((rand_state_ / 65536u) % 32768u);
}

int Machine::getch() {
    note_keyboard_look();
    while (!keyboard.waiting()) {
        if (!shown_ && !clock.real() && next_key_ >= key_frames_.size() && (!replaying() || replay_->at_end())) {
            std::fprintf(stderr, "tredici: the program waits for a key and none will come (see TREDICI_KEYS)\n");
            std::exit(3);
        }
        wait_until(next_due_);
        note_keyboard_look();
    }
    return keyboard.read_char();
}

void Machine::schedule_key(std::uint64_t frame) { key_frames_.push_back(frame); }

bool Machine::finish() {
    if (finished_) return !output_failed_;
    finished_ = true;
    if (stats_) {
        double seconds = double(clock.now() - boot_dot_) / Clock::DOTS_PER_SECOND;
        std::fprintf(stderr,
                     "tredici: %llu retraces began in %.3f s of the %s clock (%.3f Hz; 70.086 Hz is on time), "
                     "handled %.2f ms late at most, %.3f ms on average\n",
                     static_cast<unsigned long long>(frames_), seconds, clock.real() ? "real" : "virtual",
                     seconds > 0 ? double(frames_) / seconds : 0.0, double(latest_) * 1000.0 / Clock::DOTS_PER_SECOND,
                     retraces_seen_ ? late_sum_ * 1000.0 / Clock::DOTS_PER_SECOND / double(retraces_seen_) : 0.0);
    }
    if (replaying()) check_replay_end();
    for (auto& s : recorders_) {
        s->finish();
        output_failed_ = output_failed_ || s->failed();
    }
    if (recording()) log_end();
    output_failed_ = output_failed_ || diverged_;
    if (display_) {
        std::vector<PcKey> unread;
        // A replay's keys were the recorded run's, handed back then.
        if (!replaying() && !replay_abandoned_)
            for (PcKey k; keyboard.take_key(k.scan, k.ch);) unread.push_back(k);
        display_->finish(unread);
        output_failed_ = output_failed_ || display_->failed();
    }
    return !output_failed_;
}
