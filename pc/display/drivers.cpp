// The hosts library's table: the displays this build has, in the order a
// program tries them when none is named (a window, then the terminal), and
// the recorders. The PC refers to it only weakly; the link option
// -u tredici_hosts_drivers, which the library's users get with it, makes
// sure this file is linked.
#include "pc/display/displays.h"
#include "pc/drivers.h"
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
    o.stats = s.stats;
    return make_terminal(o, why);
}
#endif

// clang-format off
const pc_host::DisplayDriver DISPLAYS[] = {
#if defined(__EMSCRIPTEN__)
    {Settings::HostKind::Window, "window", page_available, page},  // the page is the browser's window
#else
#ifdef TREDICI_HAVE_SDL2
    {Settings::HostKind::Window, "window", window_available, window},
#endif
    {Settings::HostKind::Terminal, "terminal", terminal_available, terminal},
#endif
};
// clang-format on

std::unique_ptr<pc_host::Recorder> make_recorder(pc_host::RecordingKind kind, const std::string& path, RecordSize size,
                                                 Look look) {
    const bool crt = look == Look::Crt;
    switch (kind) {
    case pc_host::RecordingKind::LastPng: return make_last_png_recorder(path, size, crt);
    case pc_host::RecordingKind::PngFrames: return make_png_frames_recorder(path, size, crt);
    case pc_host::RecordingKind::Gif:
#ifdef TREDICI_HAVE_GIF
        return make_gif_recorder(path, size);
#else
        return nullptr;
#endif
    case pc_host::RecordingKind::Video:
#ifdef TREDICI_HAVE_VIDEO
        return make_video_recorder(path, size, crt);
#else
        return nullptr;
#endif
    }
    return nullptr;
}

const pc_host::Drivers DRIVERS{DISPLAYS, sizeof DISPLAYS / sizeof DISPLAYS[0], make_recorder};

}  // namespace

extern "C" const pc_host::Drivers* tredici_hosts_drivers() { return &DRIVERS; }
