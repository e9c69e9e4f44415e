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
        std::_Exit(1);
    }
}

const char* program_name() {
#ifdef __GLIBC__
    return program_invocation_short_name;
#else
    return "tredici";
#endif
}
}  // namespace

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
    }
    pc_detail::booted_machine = &m;
    return m;
}

bool machine_booted() { return g_booted; }

void Machine::reset_for_test(std::int32_t calendar, bool mouse_installed) {
    g_booted = true;
    pc_detail::booted_machine = this;
    finish();
    display_.reset();
    sinks_.clear();
    finished_ = false;
    output_failed_ = false;
    told_failure_ = false;
    vga.reset();
    keyboard.clear();
    mouse.set_installed(mouse_installed);
    heap.reset(-1);
    clock.reset(false, RETRACE_DOTS);
    frames_ = 0;
    frame_ = Frame{};
    key_frames_.clear();
    next_key_ = 0;
    hold_frame_ = 0;
    headless_ = true;
    dir_.clear();
    last_call_was_status_ = false;
    awaited_edge_ = 0;
    last_status_ = 0;
    rand_state_ = 1;
    scripted_rand.clear();
    scanout_enabled = true;
    close_requests_ = 0;
    tracing = false;
    events.clear();
    event_dots.clear();
    set_calendar(calendar);
}

void Machine::boot(const Settings& s) {
    ending::install();
    if (!s.dir.empty()) {
        struct stat st;
        if (::stat(s.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "tredici: %s=%s cannot be used: not a folder; it accepts a folder that exists\n",
                         s.name_of("dir").c_str(), files::quoted(s.dir).c_str());
            std::_Exit(2);
        }
        dir_ = s.dir;
    }

    // Recordings first: a setting this build cannot serve ends the run before
    // any host has changed the terminal or opened a window.
    auto add_sink = [&](std::unique_ptr<Host> h, const std::string& name) {
        if (!h) {
            std::fprintf(stderr, "tredici: %s: this build cannot write that kind of file\n", name.c_str());
            std::_Exit(2);
        }
        sinks_.push_back(std::move(h));
    };
    // A path that cannot be written is found now, not when the run is over.
    auto refuse = [](const std::string& name, const std::string& value, const std::string& why, const char* accepts) {
        std::fprintf(stderr, "tredici: %s=%s cannot be used: %s; it accepts %s\n", name.c_str(),
                     files::quoted(value).c_str(), why.c_str(), accepts);
        std::_Exit(2);
    };
    if (!s.png_last.empty()) {
        add_sink(make_png_last_sink(s.png_last, s.record_4x3), s.name_of("png"));
        if (auto why = files::check_output_file(s.png_last); !why.empty())
            refuse(s.name_of("png"), s.png_last, why, "a file that can be written");
    }
    if (!s.png_frames.empty()) {
        add_sink(make_png_frames_sink(s.png_frames, s.record_4x3), s.name_of("png-frames"));
        if (auto why = files::check_output_folder(s.png_frames, true); !why.empty())
            refuse(s.name_of("png-frames"), s.png_frames, why, "a folder that files can be written in, made when missing");
    }
    if (!s.gif.empty()) {
        add_sink(make_gif_sink(s.gif, s.record_4x3), s.name_of("gif"));
        if (auto why = files::check_output_file(s.gif); !why.empty())
            refuse(s.name_of("gif"), s.gif, why, "a file that can be written");
    }
    using HK = Settings::HostKind;
    HK kind = s.host;
    std::string why;
    WindowOptions wo;
    wo.title = program_name();
    wo.scale = s.scale;
    wo.integer = s.fit == Settings::Fit::Integer;
    wo.square = s.aspect == Settings::Aspect::Square;
    wo.vsync = s.vsync;
    wo.pause_unfocused = s.pause_unfocused;
    wo.shots = s.shots;
    wo.stats = s.stats;
    auto open_window = [&] { return make_window_host(wo, why); };
    TerminalOptions to;
    to.title = program_name();
    to.shots = s.shots;
    to.colours = s.colours;
    to.mode = s.terminal_mode;
    to.stats = s.stats;
    if (kind == HK::Auto) {
        // The best that works here: a window, else the terminal, else nothing.
        // A display that is named but cannot be used is said in one line.
        bool tried_window = window_available();
        if (tried_window && (display_ = open_window())) kind = HK::Window;
        std::string window_why = why;
        if (kind == HK::Auto && terminal_available() && (display_ = make_terminal_host(to, why))) kind = HK::Terminal;
        if (kind == HK::Auto) kind = HK::Headless;
        if (tried_window && kind != HK::Window)
            std::fprintf(stderr, "tredici: %s; %s instead\n", files::escaped(window_why).c_str(),
                         kind == HK::Terminal ? "in the terminal" : "headless");
    } else if (kind == HK::Window) {
        display_ = open_window();
    } else if (kind == HK::Terminal) {
        display_ = make_terminal_host(to, why);
    }
    if (kind != HK::Headless && !display_) {
        std::fprintf(stderr, "tredici: %s: %s\n", s.name_of("host").c_str(), files::escaped(why).c_str());
        std::_Exit(2);
    }
    headless_ = kind == HK::Headless;
    if (headless_ && s.host == HK::Auto)
        std::fprintf(stderr, "tredici: no display or terminal here, so %s runs headless: nothing is shown%s (choose "
                     "where with --host, see --help)\n",
                     program_name(), s.key_frames ? "" : ", and Esc comes after ten virtual seconds");
    hold_frame_ = s.hold_frame;
    bool real = s.clock == Settings::ClockKind::Real || (s.clock == Settings::ClockKind::Auto && !headless_);
    clock.reset(real, RETRACE_DOTS);
    // Headless runs end on their own: a key after ten seconds unless told otherwise.
    if (s.key_frames) key_frames_ = *s.key_frames;
    else if (headless_) key_frames_ = {700};
    set_calendar(s.calendar ? *s.calendar : std::int32_t(std::time(nullptr)));
    heap.reset(s.heap_bytes ? *s.heap_bytes : -1);
    stats_ = s.stats;
    boot_dot_ = clock.now();
    mouse.set_installed(s.mouse ? *s.mouse : (display_ && display_->has_pointer_device()));

    std::atexit(finish_at_exit);
}

std::string Machine::program_path(const char* name) const {
    if (dir_.empty() || name[0] == '/') return name;
    return dir_ + "/" + name;
}

const std::string& Machine::installed_pictures() {
    // Looked for once: bin/PROGRAM and share/tredici/pictures under one prefix, wherever installed.
    if (installed_looked_) return installed_;
    installed_looked_ = true;
    installed_ = find_installed_pictures();
    return installed_;
}

std::string Machine::find_installed_pictures() {
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string path(exe, std::size_t(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    std::string bin = path.substr(0, slash);
    if (bin.size() < 4 || bin.compare(bin.size() - 4, 4, "/bin") != 0) return "";
    std::string folder = bin.substr(0, bin.size() - 4) + "/share/tredici/pictures";
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : "";
}

void Machine::record_now(pc_trace::Event e) {
    events.push_back(e);
    event_dots.push_back(clock.now());
}

void Machine::check_signals() {
    if (int sig = ending::pending()) {
        // Asked to end: everything as at a normal end, then the same signal.
        ending::mark_ending();
        finish();
        std::fflush(nullptr);
        ending::end_by(sig);
    }
}

void Machine::catch_up() {
    check_signals();
    host_let_the_page_run();
    std::uint64_t k = clock.now() / FRAME_DOTS;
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
        late_sum_ += late;
        retraces_seen_ += number - frames_;
    }
    frames_ = number;
    if (show && scanout_enabled) {
        vga.scanout(frame_);
        frame_.number = number;
        frame_.dot = number * FRAME_DOTS;
        frame_.at_retrace = true;
        frame_.pointer_visible = mouse.visible() && frame_.mode == 0x13;
        frame_.pointer_x = mouse.pixel_x();
        frame_.pointer_y = mouse.pixel_y();
        if (display_) display_->present(frame_);
        for (auto& s : sinks_) {
            s->present(frame_);
            if (s->failed() && !told_failure_ && display_) {
                told_failure_ = true;
                display_->recording_failed();
            }
        }
    }
    while (next_key_ < key_frames_.size() && key_frames_[next_key_] <= number) {
        keyboard.push(0x01, 27);  // Esc
        ++next_key_;
    }
    pump();
    if (hold_frame_ && number >= hold_frame_) {
        // Held: the picture stays until a key comes (which the program then gets).
        hold_frame_ = 0;
        while (display_ && !keyboard.waiting()) {
            check_signals();
            host_sleep(std::chrono::milliseconds(10));
            pump();
            // The pointer still follows the hand (the display's picture only).
            bool visible = mouse.visible() && frame_.mode == 0x13;
            if (visible != frame_.pointer_visible || mouse.pixel_x() != frame_.pointer_x ||
                mouse.pixel_y() != frame_.pointer_y) {
                frame_.pointer_visible = visible;
                frame_.pointer_x = mouse.pixel_x();
                frame_.pointer_y = mouse.pixel_y();
                display_->present(frame_);
            }
        }
    }
}

void Machine::pump() {
    if (!display_) return;
    HostInput in{keyboard, mouse};
    display_->pump(in);
    if (display_->paused()) {
        // Paused by the person: the clock, the retraces and the program stop
        // until the host goes on; a real clock does not count the pause.
        auto start = std::chrono::steady_clock::now();
        while (display_->paused()) {
            check_signals();
            host_sleep(std::chrono::milliseconds(10));
            display_->pump(in);
        }
        clock.hold_for(std::chrono::steady_clock::now() - start);
    }
    std::uint64_t now = clock.now();
    if (in.close_requested) {
        keyboard.push(0x01, 27);  // closing counts as a key
        if (++close_requests_ >= 2) std::exit(0);
        close_dot_ = now;
    }
    // A program that has not looked at the keyboard for a second after a
    // close will not notice it: end the process.
    if (close_requests_ > 0 && last_keyboard_look_ < close_dot_ && now - close_dot_ > Clock::DOTS_PER_SECOND)
        std::exit(0);
}

void Machine::wait_until(std::uint64_t dot) {
    while (true) {
        std::uint64_t next = (frames_ + 1) * FRAME_DOTS;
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
    if (clock.real() || clock.now() >= (frames_ + 1) * FRAME_DOTS || ending::pending()) catch_up();
    const std::uint64_t t = clock.now();
    bool bit = in_retrace(t);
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
    const bool waiting = (awaited >= 0 && bit != (awaited == 1)) ||
                         (clock.real() && again && t - same_since_ >= RETRACE_DOTS);
    if (waiting && !awaited_edge_) {
        const std::uint64_t start = t - t % FRAME_DOTS;
        const std::uint64_t edge = bit ? start + RETRACE_DOTS : start + FRAME_DOTS;
        if (!clock.real()) {
            // To the last read that still finds this bit: the next one finds the edge.
            const std::uint64_t reads = (edge - t + CALL_DOTS - 1) / CALL_DOTS;
            if (reads > 1) wait_until(t + (reads - 1) * CALL_DOTS);
        } else if (edge - t > SPIN_MARGIN_DOTS) {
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
    if (vga.mode() == 0x13 && (al & 0x7F) != 0x13 && scanout_enabled) {
        // What was on the display until this moment: the recordings end with it.
        vga.scanout(frame_);
        frame_.dot = clock.now();
        frame_.at_retrace = false;
        frame_.pointer_visible = false;
        for (auto& s : sinks_) s->present(frame_);
    }
    vga.set_mode(al);
    if (display_) display_->mode_changed(vga.mode());
    for (auto& s : sinks_) s->mode_changed(vga.mode());
}

void host_display_lost(const char* why) {
    std::fprintf(stderr, "tredici: %s\n", files::escaped(why).c_str());
    machine_unbooted().display_lost();
}

void Machine::display_lost() {
    ending::mark_ending();
    (void)display_.release();  // its library cannot be called any more: left to the exit
    finish();
    std::fflush(nullptr);
    std::_Exit(1);
}

void Host::text(std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

void Machine::text(std::string_view s) {
    if (display_) display_->text(s);
    else {
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fflush(stdout);
    }
}

std::int32_t Machine::calendar() const {
    return std::int32_t(calendar_base_ + (clock.now() - calendar_dot_) / Clock::DOTS_PER_SECOND);
}

void Machine::set_calendar(std::int32_t seconds) {
    calendar_base_ = seconds;
    calendar_dot_ = clock.now();
}

// The generator of the C standard's own example: the same on every host.
std::int16_t Machine::rand() {
    if (!scripted_rand.empty()) {
        std::int16_t v = scripted_rand.front();
        scripted_rand.pop_front();
        return v;
    }
    rand_state_ = rand_state_ * 1103515245u + 12345u;
    return std::int16_t((rand_state_ / 65536u) % 32768u);
}

int Machine::getch() {
    note_keyboard_look();
    while (!keyboard.waiting()) {
        if (headless_ && !clock.real() && next_key_ >= key_frames_.size()) {
            std::fprintf(stderr, "tredici: the program waits for a key and none will come (see TREDICI_KEYS)\n");
            std::exit(3);
        }
        wait_until((frames_ + 1) * FRAME_DOTS);
        note_keyboard_look();
    }
    return keyboard.read_char();
}

void Machine::schedule_key(std::uint64_t frame) {
    key_frames_.push_back(frame);
}

bool Machine::finish() {
    if (finished_) return !output_failed_;
    finished_ = true;
    if (stats_) {
        double seconds = double(clock.now() - boot_dot_) / Clock::DOTS_PER_SECOND;
        std::fprintf(stderr,
                     "tredici: %llu retraces began in %.3f s of the %s clock (%.3f Hz; 70.086 Hz is on time), "
                     "handled %.2f ms late at most, %.3f ms on average\n",
                     static_cast<unsigned long long>(frames_), seconds, clock.real() ? "real" : "virtual",
                     seconds > 0 ? double(frames_) / seconds : 0.0, latest_ * 1000.0 / Clock::DOTS_PER_SECOND,
                     retraces_seen_ ? late_sum_ * 1000.0 / Clock::DOTS_PER_SECOND / double(retraces_seen_) : 0.0);
    }
    for (auto& s : sinks_) {
        s->finish();
        output_failed_ = output_failed_ || s->failed();
    }
    if (display_) {
        display_->finish();
        output_failed_ = output_failed_ || display_->failed();
    }
    return !output_failed_;
}
