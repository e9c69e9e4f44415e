// Hosts this build was made without.
#include "pc/host/host.h"

#if !defined(TREDICI_HAVE_SDL2) && !defined(__EMSCRIPTEN__)
bool window_available() { return false; }
// Null means failure, with the reason left in `why` for the caller.
std::unique_ptr<Host> make_window_host(const WindowOptions&, std::string& why) {
    why = "this build has no window (SDL2 was not found when it was built)";
    return nullptr;
}
#endif

#ifndef TREDICI_HAVE_GIF
// Null is the only sign of failure here, as there is no `why`.
std::unique_ptr<Host> make_gif_sink(const std::string&, bool) { return nullptr; }
#endif

#ifdef __EMSCRIPTEN__
// Emscripten builds take these stubs but skip the window ones above.
bool terminal_available() { return false; }
std::unique_ptr<Host> make_terminal_host(const TerminalOptions&, std::string& why) {
    why = "a page has no terminal";
    return nullptr;
}
#endif
