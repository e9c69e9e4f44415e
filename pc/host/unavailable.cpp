// Hosts this build was made without.
#include "pc/host/host.h"

#ifndef TREDICI_HAVE_SDL2
bool window_available() { return false; }
std::unique_ptr<Host> make_window_host(const WindowOptions&, std::string& why) {
    why = "this build has no window (SDL2 was not found when it was built)";
    return nullptr;
}
#endif

#ifndef TREDICI_HAVE_GIF
// Unlike the window stub, this one has no way to give a reason: null is all the caller gets.
std::unique_ptr<Host> make_gif_sink(const std::string&, bool) { return nullptr; }
#endif
