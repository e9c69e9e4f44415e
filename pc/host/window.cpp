// The window host (SDL2): the picture at 4:3, sharp (nearest-neighbour to a
// whole multiple, then a smooth fit), resizable and letterboxed; Alt+Enter
// and F11 for full screen, F12 for a screenshot; the mouse driver's pointer.
#include <SDL.h>
#ifdef TREDICI_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "pc/host/host.h"
#include "pc/host/keys.h"
#include "pc/host/layout.h"
#include "pc/host/pointer.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace {

#ifdef TREDICI_HAVE_X11
// The X connection is gone (the window killed from outside, the server
// ended): Xlib would print its own error and SDL's clean-up could block on
// the dead connection, so end here, once, with the recordings completed.
int on_display_lost(Display*) {
    host_display_lost("the connection to the X display was lost");
    return 0;  // not reached
}
#endif

class WindowHost : public Host {
public:
    WindowHost(std::string title, bool integer) : title_(std::move(title)), integer_(integer) {}
    ~WindowHost() override { close(); }

    bool open(int scale, std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("no window: ") + SDL_GetError();
            return false;
        }
        video_started_ = true;
        // SDL falls back to drivers that show nothing to anyone when the
        // display cannot be reached; only one asked for by name is taken.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !asked_for(driver)) {
            const char* display = std::getenv("DISPLAY");
            why = std::string("no window: the display ") + (display ? display : "") +
                  " cannot be reached (SDL found only its \"" + driver + "\" driver, which shows nothing)";
            return false;
        }
        SDL_Rect usable{0, 0, 1280, 960};
        SDL_GetDisplayUsableBounds(0, &usable);
        if (scale <= 0) scale = initial_scale(usable.w, usable.h - 40);  // room for the title bar
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                   240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            why = std::string("no window: ") + SDL_GetError();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 320, 240);
#ifdef TREDICI_HAVE_X11
        // SDL's X11 driver uses the process's one Xlib, whose handler this is.
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetIOErrorHandler(on_display_lost);
#endif
        // No vsync: presenting must never hold up the program's clock.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            why = std::string("no renderer: ") + SDL_GetError();
            return false;
        }
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
        if (!picture_) {
            why = std::string("no texture: ") + SDL_GetError();
            return false;
        }
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        pixels_.assign(320 * 200, 0);
        clear_window();
        return true;
    }

    void present(const Frame& f) override {
        // Most frames of a ten-frames-a-second program repeat the one before.
        if (have_frame_ && f.index == last_.index && f.rgb == last_.rgb && f.mode == last_.mode &&
            f.pointer_visible == last_.pointer_visible && f.pointer_x == last_.pointer_x &&
            f.pointer_y == last_.pointer_y)
            return;
        for (int i = 0; i < 320 * 200; ++i) {
            const std::uint8_t* c = &f.rgb[f.index[i] * 3];
            pixels_[i] = 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
        }
        if (f.mode != 0x13) std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
        if (f.pointer_visible) draw_pointer(pixels_.data(), f.pointer_x, f.pointer_y);
        last_ = f;
        have_frame_ = true;
        SDL_UpdateTexture(picture_, nullptr, pixels_.data(), 320 * 4);
        render();
    }

    void pump(HostInput& in) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: in.close_requested = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    render();
                break;
            case SDL_KEYDOWN: key(e.key, in); break;
            case SDL_MOUSEMOTION: motion(e.motion, in); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                Uint32 b = SDL_GetMouseState(nullptr, nullptr);
                in.mouse.set_buttons((b & SDL_BUTTON_LMASK ? 1 : 0) | (b & SDL_BUTTON_RMASK ? 2 : 0) |
                                     (b & SDL_BUTTON_MMASK ? 4 : 0));
                break;
            }
            default: break;
            }
        }
        // The driver's pointer replaces the desktop's over the window.
        bool hide = in.mouse.visible();
        if (hide != cursor_hidden_) {
            SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
            cursor_hidden_ = hide;
        }
    }

    void mode_changed(int mode) override {
        if (mode != 0x13) {
            std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
            SDL_UpdateTexture(picture_, nullptr, pixels_.data(), 320 * 4);
            render();
        }
    }

    void finish() override { close(); }
    bool has_pointer_device() const override { return true; }

private:
    void clear_window() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }

    Rect dest() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        return fit_picture(w, h, integer_);
    }

    void render() {
        if (!renderer_) return;
        Rect d = dest();
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect to{d.x, d.y, d.w, d.h};
        int kx, ky;
        sharp_factors(d, kx, ky);
        bool exact = d.w == 320 * kx && d.h == 200 * ky;
        if (!exact && ensure_sharp(kx, ky)) {
            // Whole-pixel blocks first, then one smooth step to the window.
            SDL_SetRenderTarget(renderer_, sharp_);
            SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, sharp_, nullptr, &to);
        } else {
            SDL_RenderCopy(renderer_, picture_, nullptr, &to);
        }
        SDL_RenderPresent(renderer_);
    }

    bool ensure_sharp(int kx, int ky) {
        if (sharp_ && sharp_kx_ == kx && sharp_ky_ == ky) return true;
        if (sharp_) SDL_DestroyTexture(sharp_);
        sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * kx, 200 * ky);
        if (!sharp_) return false;
        SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        sharp_kx_ = kx;
        sharp_ky_ = ky;
        return true;
    }

    void key(const SDL_KeyboardEvent& k, HostInput& in) {
        SDL_Keymod mod = SDL_Keymod(k.keysym.mod);
        SDL_Scancode sc = k.keysym.scancode;
        // The PC's own keys: they never reach the program.
        if (sc == SDL_SCANCODE_F11 || (sc == SDL_SCANCODE_RETURN && (mod & KMOD_ALT))) {
            if (!k.repeat) toggle_fullscreen();
            return;
        }
        if (sc == SDL_SCANCODE_F12) {
            if (!k.repeat) screenshot();
            return;
        }
        auto pk = pc_key_for_usage(int(sc), (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0);
        if (pk) in.keyboard.push(pk->scan, pk->ch);
    }

    void motion(const SDL_MouseMotionEvent& m, HostInput& in) {
        // Window pixels to picture pixels, then to mickeys at the driver's
        // default ratio (two per pixel on both axes in mode 13h), so that
        // the pointer follows the hand at the default speed.
        Rect d = dest();
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        double sx = d.w > 0 ? 320.0 * ow / (double(d.w) * (ww ? ww : 1)) : 1.0;
        double sy = d.h > 0 ? 200.0 * oh / (double(d.h) * (wh ? wh : 1)) : 1.0;
        rest_x_ += m.xrel * sx * 2;
        rest_y_ += m.yrel * sy * 2;
        int mx = int(rest_x_), my = int(rest_y_);
        rest_x_ -= mx;
        rest_y_ -= my;
        in.mouse.move(mx, my);
    }

    void toggle_fullscreen() {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        render();
    }

    // Two new files beside the program's folder: the indexed picture and a
    // 4:3 copy. Names are never reused, so nothing is overwritten.
    void screenshot() {
        if (!have_frame_) return;
        for (int n = 1; n < 100000; ++n) {
            char number[16];
            std::snprintf(number, sizeof number, "-shot-%03d", n);
            std::string base = title_ + number;
            std::string small = base + ".png", large = base + "-4x3.png";
            struct stat st;
            if (::lstat(small.c_str(), &st) == 0 || ::lstat(large.c_str(), &st) == 0) continue;
            std::string error;
            bool ok = write_png_indexed(small, last_, error, false) &&
                      write_png_scaled(large, last_, 1280, 960, error, false);
            if (ok) std::fprintf(stderr, "tredici: screenshot %s\n", small.c_str());
            else std::fprintf(stderr, "tredici: could not write the screenshot: %s\n", error.c_str());
            return;
        }
        std::fprintf(stderr, "tredici: could not write the screenshot: every name is taken\n");
    }

    void close() {
        if (sharp_) SDL_DestroyTexture(sharp_);
        if (picture_) SDL_DestroyTexture(picture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        sharp_ = picture_ = nullptr;
        renderer_ = nullptr;
        if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_ = false;
        window_ = nullptr;
    }

    static bool asked_for(const char* driver) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return asked && std::strstr(asked, driver) != nullptr;
    }

    std::string title_;
    bool integer_;
    bool video_started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* sharp_ = nullptr;
    int sharp_kx_ = 0, sharp_ky_ = 0;
    std::vector<std::uint32_t> pixels_;
    Frame last_;
    bool have_frame_ = false;
    bool fullscreen_ = false;
    bool cursor_hidden_ = false;
    double rest_x_ = 0, rest_y_ = 0;
};

}  // namespace

bool window_available() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<Host> make_window_host(const std::string& title, int scale, bool integer_fit, std::string& why) {
    // SDL would otherwise fall back to drivers that show nothing to anyone.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!window_available() && !(driver && *driver)) {
        why = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    auto host = std::make_unique<WindowHost>(title, integer_fit);
    if (!host->open(scale, why)) return nullptr;
    return host;
}
