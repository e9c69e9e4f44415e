/*
 * Tells how the display behind a window is served, from the OpenGL renderer's name and from the X
 * server's extensions and root-window properties. Built without X11, or on another display, the X
 * questions get fixed answers. The lost-display flag is set on whichever thread Xlib calls the
 * handler and may be read from another, so it is atomic.
 */
#include "pc/display/window/window_system.h"

#ifdef TREDICI_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<bool> g_display_lost{false};

#ifdef TREDICI_HAVE_X11
int on_display_lost(Display*) {
    g_display_lost = true;
    // A handled signal makes pause() return, hence the loop.
    for (;;) ::pause();
}
#endif

}  // namespace

// Needs a current context on this thread; without a renderer name the answer is false.
bool gl_is_software() {
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return false;
    const unsigned char* r = get(0x1F01);  // GL_RENDERER
    if (!r) return false;
    std::string name(reinterpret_cast<const char*>(r));
    for (const char* s : {"llvmpipe", "softpipe", "swrast", "Software", "software"})
        if (name.find(s) != std::string::npos) return true;
    return false;
}

bool x_server_without_gpu(SDL_Window* window) {
#ifdef TREDICI_HAVE_X11
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version, so it is set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    for (const char* gpu : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(info.info.x11.display, gpu, &opcode, &event, &error)) return false;
    }
    return true;
#else
    (void)window;
    return false;
#endif
}

bool window_manager_on(SDL_Window* window) {
#ifdef TREDICI_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* x = info.info.x11.display;
    // True creates no atom: None means nobody on this server has ever used the name.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A property of another type still returns Success, with count 0, so type and count are
    // checked too.
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

void watch_for_a_lost_display() {
#ifdef TREDICI_HAVE_X11
    XSetIOErrorHandler(on_display_lost);
#endif
}

bool display_lost() { return g_display_lost; }
