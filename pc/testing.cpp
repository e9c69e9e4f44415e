/*
 * Gives tests a hand on the machine that machine() returns, and runs whole programs as child
 * processes. The small functions keep no state of their own: they forward to the machine, and
 * MachineTesting hands out references to its private members, so assigning through one changes the
 * machine itself. run and replay leave that machine alone: they spawn a program, collect its
 * standard error until it closes, then wait for its exit status.
 */
#include "pc/testing.h"

#include <cerrno>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "pc/machine.h"

// The machine's test-only face, open to this file alone.
struct MachineTesting {
    static void reset(std::int32_t calendar, bool mouse) { machine_unbooted().reset_for_test(calendar, mouse); }
    static std::deque<std::int16_t>& scripted_rand() { return machine().scripted_rand_; }
    static bool& scanout() { return machine().scanout_enabled_; }
    static bool& tracing() { return machine().tracing_; }
    static std::vector<pc_trace::Event>& events() { return machine().events_; }
    static std::vector<std::uint64_t>& event_dots() { return machine().event_dots_; }
    static std::function<void(std::uint64_t)>& on_retrace() { return machine().on_retrace_; }
};

namespace pc_test {

void reset(std::int32_t calendar, bool mouse) { MachineTesting::reset(calendar, mouse); }

std::uint64_t now() { return machine().clock.now(); }
void advance(std::uint64_t dots) { machine().wait_until(now() + dots); }
void advance_to(std::uint64_t dot) {
    if (dot > now()) machine().wait_until(dot);
}
std::uint64_t frames() { return machine().frames(); }

void queue_key(std::uint8_t scan, std::uint8_t ch) { machine().keyboard.push(scan, ch); }
int keys_waiting() { return machine().keyboard.count(); }
void key_after_frames(std::uint64_t frame) { machine().schedule_key(frame); }
// There is one slot: a second call replaces the earlier callback.
void on_retrace(std::function<void(std::uint64_t frame)> call) { MachineTesting::on_retrace() = std::move(call); }

void set_heap_budget(long long bytes) { machine().heap.set_budget(bytes); }
std::size_t heap_in_use() { return machine().heap.in_use(); }
void set_calendar(std::int32_t seconds) { machine().set_calendar(seconds); }
void script_rand(const std::vector<std::int16_t>& values) {
    auto& q = MachineTesting::scripted_rand();
    // Appended, so values still queued from an earlier call stay ahead of these.
    q.insert(q.end(), values.begin(), values.end());
}
void scanout(bool on) { MachineTesting::scanout() = on; }

int mode() { return machine().vga.mode(); }
Rgb6 dac(int index) {
    auto e = machine().vga.dac(index);
    return {e[0], e[1], e[2]};
}
// Reads 768 bytes from rgb. As write_entries does for a program, it also sets the pixel mask to
// FFh, loads the latch from entry 255 and leaves the write index at 0 (255 + 1 wraps).
void load_dac(const std::uint8_t* rgb) { machine().vga.write_entries(0, rgb, 256); }
std::uint8_t pixel_mask() { return machine().vga.mask(); }
std::string dac_registers() { return machine().vga.registers(); }
const Frame& last_frame() { return machine().last_frame(); }

void trace(bool on) { MachineTesting::tracing() = on; }
// A copy, so it outlives a later clear_trace or reset.
std::vector<Event> traced() { return MachineTesting::events(); }
std::vector<std::uint64_t> traced_dots() { return MachineTesting::event_dots(); }
// Both lists go together, since a dot is matched to its event by position.
void clear_trace() {
    MachineTesting::events().clear();
    MachineTesting::event_dots().clear();
}

std::string describe(const Event& e) {
    // The longest text, an interrupt with five four-digit values, takes 45 characters.
    char buf[80];
    const char* k = e.kind == Event::Out ? "out" : e.kind == Event::In ? "in" : "int";
    if (e.kind == Event::Int)
        std::snprintf(buf, sizeof buf, "int %Xh AX=%Xh BX=%Xh CX=%Xh DX=%Xh", unsigned(e.port), unsigned(e.value),
                      unsigned(e.bx), unsigned(e.cx), unsigned(e.dx));
    else std::snprintf(buf, sizeof buf, "%s %Xh %Xh", k, unsigned(e.port), unsigned(e.value));
    return buf;
}

Run run(const std::string& program, const std::vector<std::string>& args) {
    Run out;
    std::vector<std::string> argv{program, "--host=headless"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Pointers are taken only once argv has its final size: growing it could move the strings they
    // point into.
    std::vector<char*> av;
    av.reserve(argv.size() + 1);
    for (std::string& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TREDICI_", 8) != 0) env.push_back(*e);
    env.push_back(nullptr);
    int pipe_fds[2];
    // When no child starts, status keeps its -1, as after a signal; said tells the cases apart.
    if (::pipe(pipe_fds) != 0) {
        out.said = "no pipe for its output";
        return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard error enters the pipe; standard output stays the test's own.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid = -1;
    // The program is taken as a path, with no search of PATH. The error comes back as the return
    // value, not in errno.
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, av.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (failed) {
        ::close(pipe_fds[0]);
        out.said = program + " could not be started: " + std::strerror(failed);
        return out;
    }
    char buffer[4096];
    // Drained before waitpid: a child blocked on a full pipe would never exit. The read gives 0
    // only when no write end is left open, hence the parent's close above.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) out.said.append(buffer, std::size_t(n));
        else if (errno != EINTR) break;
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string marker = "diverged from the recorded run at retrace ";
    // The number is read up to the first non-digit: "at retrace 140:" gives 140. Without the
    // marker diverged_at stays 0.
    if (std::size_t at = out.said.find(marker); at != std::string::npos)
        out.diverged_at = std::strtoull(out.said.c_str() + at + marker.size(), nullptr, 10);
    return out;
}

Run replay(const std::string& program, const std::string& log, const std::vector<std::string>& args) {
    // The child sees --host=headless, then --replay=, then the caller's args.
    std::vector<std::string> all{"--replay=" + log};
    all.insert(all.end(), args.begin(), args.end());
    return run(program, all);
}

}  // namespace pc_test
