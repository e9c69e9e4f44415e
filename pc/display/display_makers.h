// The displays this build has, as the drivers' table makes them. Each make
// returns null (with `why` said) when it cannot run here.
#pragma once

#include <memory>
#include <string>

#include "pc/config.h"
#include "pc/display.h"

struct WindowOptions {
    std::string title;
    int scale = 0;         // 0: the largest that fits
    bool integer = false;  // whole multiples of window pixels only
    bool square = false;   // square pixels (16:10) instead of 4:3
    bool vsync = true;
    bool pause_unfocused = false;
    std::string shots;   // screenshot folder; empty: the default
    bool stats = false;  // say at the end how many pictures were shown and dropped
    bool fullscreen = false;
    bool crt = false;  // the CRT look
};
bool window_available();  // a display is named in the environment
std::unique_ptr<pc_host::Display> make_window(const WindowOptions& options, std::string& why);

struct TerminalOptions {
    std::string title;  // the program, for screenshot names
    std::string shots;  // screenshot folder; empty: the default
    TerminalColours colours = TerminalColours::Auto;
    TerminalMode mode = TerminalMode::Auto;
    bool square = false;  // square pixels (16:10) instead of 4:3
    bool stats = false;   // say at the end how many pictures were drawn and dropped
};
bool terminal_available();  // standard input and output are a terminal
std::unique_ptr<pc_host::Display> make_terminal(const TerminalOptions& options, std::string& why);

// The page's canvas: the browser build's one display, sized and paused as
// the settings say.
struct PageOptions {
    int scale = 0;  // 0: the largest that fits
    bool integer = false, square = false, pause_unfocused = false, crt = false;
};
std::unique_ptr<pc_host::Display> make_page(const PageOptions& options);

// A display that shows nothing: the one to copy (pc/display/null_display.cpp).
bool null_available();
std::unique_ptr<pc_host::Display> make_null_display(const Settings& settings, const std::string& program,
                                                    std::string& why);
