#include "pc/display/terminal/terminal_state.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace terminal_state {

// State the signal handlers need: plain globals, touched only with
// async-signal-safe calls there.
struct termios g_saved;
volatile sig_atomic_t g_raw = 0;      // termios changed
volatile sig_atomic_t g_picture = 0;  // alternate screen in use
volatile sig_atomic_t g_resized = 1;
volatile sig_atomic_t g_kitty_keys = 0;  // kitty's keyboard protocol asked for
int g_stderr_saved = -1;                 // the real stderr while it is held back
int g_stderr_held = -1;                  // where it goes meanwhile

// What removes a picture the terminal keeps in memory (kitty's), sent on
// leaving too.
char g_remove_picture[64] = "";
std::size_t g_remove_picture_length = 0;
// The terminal's keypad_local string (from terminfo), sent on leaving too.
char g_keypad_local[64] = "";
std::size_t g_keypad_local_length = 0;

// Output to the terminal never blocks: while the picture is up the terminal
// is written without blocking, and a terminal that takes nothing for this
// long once the end has begun is given up (nothing more is sent to it), so
// that a terminal that stopped reading cannot keep the process from ending.
volatile sig_atomic_t g_ending_output = 0;  // the end has begun: waits are bounded
volatile sig_atomic_t g_terminal_gone = 0;  // given up: writes are dropped
int g_stdout_flags = -1;                    // stdout's flags before O_NONBLOCK

void write_all(int fd, const char* p, std::size_t n) {
    int waited_ms = 0;
    while (n > 0 && !g_terminal_gone) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return;
            // Full: wait until it takes more, in steps, so that the end is noticed.
            pollfd out{fd, POLLOUT, 0};
            if (::poll(&out, 1, 100) <= 0) waited_ms += 100;
            if (g_ending_output && waited_ms >= GIVE_UP_MS) g_terminal_gone = 1;
            continue;
        }
        waited_ms = 0;
        p += w;
        n -= std::size_t(w);
    }
}

void output_without_blocking(bool on) {
    if (on && g_stdout_flags < 0) {
        int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (flags < 0) return;
        g_stdout_flags = flags;
        ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    } else if (!on && g_stdout_flags >= 0) {
        ::fcntl(STDOUT_FILENO, F_SETFL, g_stdout_flags);
        g_stdout_flags = -1;
    }
}

// Everything in these is async-signal-safe.
void restore_screen() {
    g_ending_output = 1;
    if (g_picture) {
        if (g_kitty_keys) write_all(STDOUT_FILENO, "\x1b[<u", 4);  // before leaving the screen it was set on
        g_kitty_keys = 0;
        write_all(STDOUT_FILENO, g_remove_picture, g_remove_picture_length);
        write_all(STDOUT_FILENO, LEAVE, sizeof LEAVE - 1);
        write_all(STDOUT_FILENO, g_keypad_local, g_keypad_local_length);
        g_picture = 0;
    }
    output_without_blocking(false);
}

void restore_input() {
    if (g_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        g_raw = 0;
    }
}

// Gives stderr back and writes out what was held back meanwhile.
void restore_stderr() {
    if (g_stderr_saved < 0) return;
    ::dup2(g_stderr_saved, STDERR_FILENO);
    if (g_stderr_held >= 0) {
        char buf[4096];
        ::lseek(g_stderr_held, 0, SEEK_SET);
        ssize_t n;
        while ((n = ::read(g_stderr_held, buf, sizeof buf)) > 0) write_all(STDERR_FILENO, buf, std::size_t(n));
        ::close(g_stderr_held);
        g_stderr_held = -1;
    }
    ::close(g_stderr_saved);
    g_stderr_saved = -1;
}

void restore_terminal() {
    restore_screen();
    restore_input();
    restore_stderr();
}

void on_resize(int) { g_resized = 1; }

// Ctrl+Z and fg: the stop is asked for here and made by the host, which
// gives the terminal back first; after it, the terminal is set up again.
volatile sig_atomic_t g_stop_asked = 0;
volatile sig_atomic_t g_continued = 0;
void on_stop_signal(int) { g_stop_asked = 1; }
void on_continue(int) { g_continued = 1; }

}  // namespace terminal_state
