// The hosts library's table: the displays as rows, in the order a program
// tries them when none is named (a window, then the terminal), and the
// recorders' rows (pc/record/recorder_table.cpp). `--host`'s values, its
// help and the boot's messages come from these rows: a new display is a file
// of its own (pc/display/null_display.cpp is the one to copy) and one row.
// The PC refers to the table only weakly; the link option
// -u tredici_hosts_drivers, which the library's users get with it, makes
// sure this file is linked.
#include "pc/display/display_makers.h"
#include "pc/host_table.h"
#include "pc/record/recorders.h"

namespace {

#if defined(__EMSCRIPTEN__)
bool page_available() { return true; }
std::unique_ptr<pc_host::Display> page(const Settings& s, const std::string&, std::string&) {
    PageOptions o;
    o.scale = s.scale;
    o.integer = s.fit == Settings::Fit::Integer;
    o.square = s.aspect == Settings::Aspect::Square;
    o.pause_unfocused = s.pause_unfocused;
    o.crt = s.look == Look::Crt;
    return make_page(o);
}
#elif defined(TREDICI_HAVE_SDL2)
std::unique_ptr<pc_host::Display> window(const Settings& s, const std::string& program, std::string& why) {
    WindowOptions o;
    o.title = program;
    o.scale = s.scale;
    o.integer = s.fit == Settings::Fit::Integer;
    o.square = s.aspect == Settings::Aspect::Square;
    o.vsync = s.vsync;
    o.pause_unfocused = s.pause_unfocused;
    o.shots = s.shots;
    o.stats = s.stats;
    o.fullscreen = s.fullscreen;
    o.crt = s.look == Look::Crt;
    return make_window(o, why);
}
#endif

#ifndef __EMSCRIPTEN__
std::unique_ptr<pc_host::Display> terminal(const Settings& s, const std::string& program, std::string& why) {
    TerminalOptions o;
    o.title = program;
    o.shots = s.shots;
    o.colours = s.colours;
    o.mode = s.terminal_mode;
    o.square = s.aspect == Settings::Aspect::Square;
    o.stats = s.stats;
    return make_terminal(o, why);
}
#endif

// clang-format off
const pc_host::DisplayDriver DISPLAYS[] = {
#if defined(__EMSCRIPTEN__)
    {"window", "the page", page_available, page},  // the page is the browser's window
#else
#ifdef TREDICI_HAVE_SDL2
    {"window", "a window if there is a display", window_available, window},
#else
    {"window", "a window if there is a display", nullptr, nullptr},  // not in this build: said when named
#endif
    {"terminal", "the terminal", terminal_available, terminal},
#endif
};
// clang-format on

const pc_host::Drivers DRIVERS{DISPLAYS, sizeof DISPLAYS / sizeof DISPLAYS[0], RECORDERS, RECORDER_COUNT};

}  // namespace

extern "C" const pc_host::Drivers* tredici_hosts_drivers() { return &DRIVERS; }
