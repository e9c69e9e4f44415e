// The terminal's state that must be put back however the process ends, and
// what puts it back: plain globals, touched only with async-signal-safe calls
// from the signal handlers (pc/ending calls restore_terminal on a second
// signal or a crash), and output that never blocks.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

namespace terminal_state {

extern struct termios g_saved;              // the terminal as it was
extern volatile sig_atomic_t g_raw;         // termios changed
extern volatile sig_atomic_t g_picture;     // alternate screen in use
extern volatile sig_atomic_t g_resized;     // SIGWINCH came
extern volatile sig_atomic_t g_kitty_keys;  // kitty's keyboard protocol asked for
extern int g_stderr_saved, g_stderr_held;   // the real stderr while it is held back, and where it goes

// Alt as Esc before the key (xterm's metaSendsEscape), saved on entering and
// put back on leaving; LEAVE leaves the picture's screen.
inline constexpr char ENTER_ALT[] = "\x1b[?1036s\x1b[?1036h";
inline constexpr char LEAVE[] = "\x1b[0m\x1b[?25h\x1b[?1036r\x1b[?1049l";
// What removes a picture the terminal keeps (kitty's), and terminfo's
// keypad_local: both sent on leaving too.
extern char g_remove_picture[64];
extern std::size_t g_remove_picture_length;
extern char g_keypad_local[64];
extern std::size_t g_keypad_local_length;

// A terminal that takes nothing for this long once the end has begun is
// given up (nothing more is sent to it).
constexpr int GIVE_UP_MS = 2000;
extern volatile sig_atomic_t g_ending_output;  // the end has begun: waits are bounded
extern volatile sig_atomic_t g_terminal_gone;  // given up: writes are dropped
extern int g_stdout_flags;                     // stdout's flags before O_NONBLOCK

// Ctrl+Z and fg: asked for by the handlers, made by the host.
extern volatile sig_atomic_t g_stop_asked;
extern volatile sig_atomic_t g_continued;

void write_all(int fd, const char* p, std::size_t n);  // without blocking for ever
void output_without_blocking(bool on);
void restore_screen();
void restore_input();
void restore_stderr();  // and writes out what was held back meanwhile
void restore_terminal();
void on_resize(int);
void on_stop_signal(int);
void on_continue(int);

}  // namespace terminal_state
