// How the PC is shown and driven on the host: a window, a terminal, nothing
// (headless), and sinks that record frames. The machine calls these from its
// one thread; nothing is locked.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/frame.h"

class Keyboard;
class MouseDriver;

// What a host may do to the machine while it is pumped.
struct HostInput {
    Keyboard& keyboard;
    MouseDriver& mouse;
    bool close_requested = false;  // the person asked to end (window closed, Ctrl+C)
};

class Host {
public:
    virtual ~Host() = default;
    virtual void present(const Frame&) {}           // at every retrace
    virtual void pump(HostInput&) {}                // read input, about 70 times a second
    virtual void mode_changed(int /*mode*/) {}
    virtual void text(std::string_view s);          // the program's console output
    virtual void finish() {}                        // the process is ending
    virtual bool has_pointer_device() const { return false; }
    virtual bool failed() const { return false; }  // a recording could not be written
    virtual bool paused() const { return false; }  // the person has paused the PC
    // A recording could not go on (a full disk, say): said where the person
    // looks while the picture is up; the reason is printed at the end.
    virtual void recording_failed() {}
};

// A display host whose display has gone away for good: the recordings are
// completed, the message shown, and the process ends with status 1 without
// touching the display again.
[[noreturn]] void host_display_lost(const char* why);

// Sinks that only look at frames.
// `enlarged`: 640 x 480, each pixel in whole pixels, as the window's 4:3.
std::unique_ptr<Host> make_png_last_sink(const std::string& path, bool enlarged = false);
std::unique_ptr<Host> make_png_frames_sink(const std::string& folder, bool enlarged = false);
std::unique_ptr<Host> make_gif_sink(const std::string& path, bool enlarged = false);  // null without giflib

// Display hosts. Each returns null (with `why` filled) when it cannot run here.
struct WindowOptions {
    std::string title;
    int scale = 0;          // 0: the largest that fits
    bool integer = false;   // whole multiples of window pixels only
    bool square = false;    // square pixels (16:10) instead of 4:3
    bool vsync = true;
    bool pause_unfocused = false;
    std::string shots;      // screenshot folder; empty: the default
    bool stats = false;     // say at the end how many pictures were shown and dropped
};
std::unique_ptr<Host> make_window_host(const WindowOptions& options, std::string& why);
struct TerminalOptions {
    std::string title;  // the program, for screenshot names
    std::string shots;  // screenshot folder; empty: the default
    int colours = 0;    // 24 (bits), 256 or 16; 0: what the terminal has
    int mode = 0;       // TerminalMode: 0 auto, 1 pixels, 2 sextants, 3 quadrants, 4 half blocks
    bool stats = false; // say at the end how many pictures were drawn and dropped
};
std::unique_ptr<Host> make_terminal_host(const TerminalOptions& options, std::string& why);
bool window_available();  // built with SDL2 and a display is reachable
bool terminal_available();

// Written through files::OutputFile: complete or not at all. On failure
// `error` names the file and what happened. With `replace` false a file
// already at `path` is never replaced. `fast`: zlib's quickest level, for
// frames written by the thousand.
bool write_png_indexed(const std::string& path, const Frame& frame, std::string& error, bool replace = true,
                       bool enlarged = false, bool fast = false);
// An RGB copy enlarged to width x height (nearest pixel), for a 4:3 picture.
bool write_png_scaled(const std::string& path, const Frame& frame, int width, int height, std::string& error,
                      bool replace = true);
