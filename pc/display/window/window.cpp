// The window host (SDL2). A thread of its own owns the window: it reads the
// window's events and presents, with vsync, the newest picture the PC has
// handed over (a mailbox: a newer picture replaces one not yet shown), so the
// program's clock never waits for the monitor. The picture is 4:3 (or
// square) and sharp: whole-pixel blocks, then one smooth step; on a GPU that
// is drawn by the GPU, and where the renderer is software it is computed on
// the CPU straight into the window's surface. Alt+Enter and F11 for full
// screen, F12 for a screenshot, Pause to pause, Ctrl+F10 to grab the pointer.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "pc/display/display_makers.h"
#include "pc/display/keys.h"
#include "pc/display/layout.h"
#include "pc/display/mailbox.h"
#include "pc/display/window/window_icon.h"
#include "pc/record/screenshots.h"
#include "pc/display/window/window_painter.h"
#include "pc/display/window/window_system.h"

namespace {

// When the hosts' library was loaded, before the program's main: the start
// that --stats measures the first picture from.
const auto loaded = std::chrono::steady_clock::now();

class WindowHost : public pc_host::Display {
public:
    explicit WindowHost(WindowOptions o) : o_(std::move(o)) {}
    ~WindowHost() override { stop(); }

    bool open(std::string& why) {
        std::promise<std::string> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, &ready] { run(ready); });
        why = started.get();
        if (!why.empty()) {
            thread_.join();
            return false;
        }
        return true;
    }

    // The PC's thread: a new picture into the mailbox (its one copy).
    void present(const Frame& f) override {
        if (posted_any_ && f.version == posted_version_) return;
        posted_version_ = f.version;
        posted_any_ = true;
        mailbox_.next() = f;
        mailbox_.post();
    }

    void recording_failed() override {
        recording_failed_ = true;
        retitle_ = true;  // by the window's own thread
        mailbox_.wake();
    }

    void mode_changed(int mode) override {
        if (mode == 0x13) return;
        Frame& black = mailbox_.next();
        black = Frame{};
        black.mode = mode;
        posted_any_ = false;
        mailbox_.post();
    }

    pc_host::DisplayInput pump(const pc_host::PointerState& pointer) override {
        driver_in_use_ = pointer.driver_installed;
        pointer_shown_ = pointer.visible;
        pc_host::DisplayInput in;
        std::lock_guard<std::mutex> lock(input_mutex_);
        in.keys.swap(keys_);
        in.mickeys_x = mickeys_x_;
        in.mickeys_y = mickeys_y_;
        mickeys_x_ = mickeys_y_ = 0;
        in.pointer_x = pointer_x_;
        in.pointer_y = pointer_y_;
        pointer_x_ = pointer_y_ = -1;
        in.mouse_buttons = buttons_;
        buttons_ = -1;
        in.close_requested = closes_ > 0;
        closes_ = 0;
        return in;
    }

    std::string lost() const override { return display_lost() ? "the connection to the X display was lost" : ""; }

    bool paused() const override { return user_paused_ || focus_paused_; }
    bool has_pointer_device() const override { return true; }

    void finish(const std::vector<PcKey>&) override {
        stop();
        if (o_.stats)
            std::fprintf(stderr, "tredici: window: %llu pictures presented, %llu dropped (a newer one came first)\n",
                         static_cast<unsigned long long>(presented_.load()),
                         static_cast<unsigned long long>(mailbox_.dropped()));
        if (o_.stats && presented_ > 0)
            std::fprintf(stderr, "tredici: window: the first picture presented %.1f ms after the start\n",
                         std::chrono::duration<double, std::milli>(first_shown_ - loaded).count());
    }

private:
    void stop() {
        if (!thread_.joinable()) return;
        mailbox_.stop();
        // A thread stopped for good by a lost display is left to the exit.
        for (int waited = 0; waited < 3000 && !exited_ && !display_lost(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (exited_) thread_.join();
        else thread_.detach();
    }

    // ---- the window's own thread from here on ----

    void run(std::promise<std::string>& ready) {
        std::string why;
        if (!start(why)) {
            close_window();
            exited_ = true;
            ready.set_value(why.empty() ? "no window" : why);
            return;
        }
        ready.set_value("");
        loop();
        close_window();
        exited_ = true;
    }

    bool start(std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // A display named in the environment that SDL cannot open is that display unreachable.
            const char* asked = std::getenv("SDL_VIDEODRIVER");
            why = asked && *asked ? std::string("no window: ") + SDL_GetError()
                                  : "no window: " + display_named() + " cannot be reached";
            return false;
        }
        video_started_ = true;
        // SDL falls back to drivers that show nothing to anyone when the
        // display cannot be reached; only one asked for by name is taken.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !asked_for(driver)) {
            why = "no window: " + display_named() + " cannot be reached";
            return false;
        }
        SDL_Rect usable{0, 0, 1280, 960};
        SDL_GetDisplayUsableBounds(0, &usable);
        const int fits = initial_scale(usable.w, usable.h - 40, o_.square);  // the title bar's room aside
        int scale = o_.scale > 0 ? o_.scale : fits;
        if (scale > fits) {
            // A window larger than the screen would open cut off: the largest that fits, said in one line.
            std::fprintf(stderr,
                         "tredici: a window at scale %d (%d x %d) does not fit the screen (%d x %d): scale %d (%d x "
                         "%d) instead\n",
                         scale, 320 * scale, (o_.square ? 200 : 240) * scale, usable.w, usable.h, fits, 320 * fits,
                         (o_.square ? 200 : 240) * fits);
            scale = fits;
        }
        int width = 320 * scale, height = (o_.square ? 200 : 240) * scale;
        if (o_.integer && o_.scale <= 0) {
            // The largest picture in whole multiples that fits, and the window
            // its size: no bars around it.
            const Rect r = fit_picture(usable.w, usable.h - 40, true, o_.square);
            width = r.w;
            height = r.h;
        }
        window_ = SDL_CreateWindow(o_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            why = std::string("no window: ") + SDL_GetError();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 320, o_.square ? 200 : 240);
        set_program_icon(window_, o_.title);
#ifdef TREDICI_HAVE_X11
        // SDL's X11 driver uses the process's one Xlib, whose handler this is.
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) watch_for_a_lost_display();
#endif
        // No GPU behind the window: the CPU draws the picture into the
        // window's own framebuffer (shared memory with the X server), not
        // through a texture that the emulated GPU would draw again.
        if (!x_server_without_gpu(window_)) {
            Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
            if (o_.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
            renderer_ = SDL_CreateRenderer(window_, -1, flags);
            SDL_RendererInfo info{};
            if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                ((info.flags & SDL_RENDERER_SOFTWARE) || gl_is_software())) {
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
        if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!painter_.start(window_, renderer_, why)) return false;
        if (o_.fullscreen) set_fullscreen(true);
        redraw_ = true;
        return true;
    }

    void loop() {
        Uint32 last_present = 0;
        while (true) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) event(e);
            const bool fresh = mailbox_.take(shown_, std::chrono::milliseconds(redraw_ ? 0 : 5));
            if (mailbox_.stopping()) return;
            if (fresh) have_frame_ = true;
            if (retitle_.exchange(false)) retitle();
            if (!saved_note_.empty() && SDL_GetTicks() - saved_at_ > 2000) {
                saved_note_.clear();
                retitle();
            }
            if (!fresh && !redraw_) continue;
            if (!renderer_ || !o_.vsync) {
                // Without vsync, no faster than the monitor refreshes.
                Uint32 gap = 1000 / std::max(30, refresh_rate()), now = SDL_GetTicks();
                if (now - last_present < gap) SDL_Delay(gap - (now - last_present));
            }
            draw();
            last_present = SDL_GetTicks();
            if (fresh) {
                if (presented_ == 0) first_shown_ = std::chrono::steady_clock::now();
                ++presented_;
            }
            redraw_ = false;
        }
    }

    int refresh_rate() {
        SDL_DisplayMode mode{};
        int index = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
        return 60;
    }

    void event(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: {
            std::lock_guard<std::mutex> lock(input_mutex_);
            ++closes_;
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                redraw_ = true;
            if (o_.pause_unfocused && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) set_focus_paused(true);
            if (o_.pause_unfocused && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) set_focus_paused(false);
            break;
        case SDL_KEYDOWN: key(e.key); break;
        case SDL_TEXTINPUT: text_input(e.text.text); break;
        case SDL_MOUSEMOTION: motion(e.motion); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Uint32 b = SDL_GetMouseState(nullptr, nullptr);
            std::lock_guard<std::mutex> lock(input_mutex_);
            buttons_ = (b & SDL_BUTTON_LMASK ? 1 : 0) | (b & SDL_BUTTON_RMASK ? 2 : 0) | (b & SDL_BUTTON_MMASK ? 4 : 0);
            break;
        }
        default: break;
        }
        // The driver's pointer replaces the desktop's over the window.
        bool hide = pointer_shown_ || grabbed_;
        if (hide != cursor_hidden_) {
            SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
            cursor_hidden_ = hide;
        }
    }

    void key(const SDL_KeyboardEvent& k) {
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
        if (sc == SDL_SCANCODE_PAUSE) {
            if (!k.repeat) {
                user_paused_ = !user_paused_;
                retitle();
            }
            return;
        }
        if (sc == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) {
            if (!k.repeat && (driver_in_use_ || grabbed_)) {
                grabbed_ = !grabbed_;
                SDL_SetRelativeMouseMode(grabbed_ ? SDL_TRUE : SDL_FALSE);
                retitle();
            }
            return;
        }
        if (paused()) return;  // a paused PC takes no keys
        const bool shift = (mod & KMOD_SHIFT) != 0, ctrl = (mod & KMOD_CTRL) != 0, alt = (mod & KMOD_ALT) != 0;
        auto pk = pc_key_for_usage(int(sc), shift, ctrl, alt);
        // A key whose character is beyond ASCII (é on a French layout): the
        // character comes as text, with this key's scan code; with Alt, the
        // key without a character.
        text_scan_ = 0;
        const SDL_Keycode sym = k.keysym.sym;
        if (sym >= 0x80 && !(sym & SDLK_SCANCODE_MASK)) {
            if (!alt) {
                text_scan_ = pk ? pk->scan : 0;
                return;
            }
            pk = with_alt(pk ? *pk : PcKey{0, 0});
        }
        if (pk) {
            std::lock_guard<std::mutex> lock(input_mutex_);
            keys_.push_back(*pk);
        }
    }

    // Characters beyond ASCII, typed (the ASCII ones came as keys): as code
    // page 437, else as a key without a character. A key the X server has
    // no scan code for (a character put on a spare key code, as xdotool
    // types it) comes only this way.
    void text_input(const char* utf8) {
        if (paused()) return;
        const bool alt = (SDL_GetModState() & KMOD_ALT) != 0;
        const std::uint8_t scan = text_scan_;
        text_scan_ = 0;
        for (char32_t c : utf8_characters(utf8)) {
            if (c < 0x80) continue;
            auto pk = pc_key_for_character(c);
            if (!pk) continue;
            if (scan) pk->scan = scan;
            if (alt) *pk = with_alt(*pk);
            std::lock_guard<std::mutex> lock(input_mutex_);
            keys_.push_back(*pk);
        }
    }

    void set_focus_paused(bool on) {
        focus_paused_ = on;
        retitle();
    }

    void retitle() {
        std::string t = o_.title;
        if (paused()) t += user_paused_ ? " - paused (Pause goes on)" : " - paused until the window has the focus";
        if (grabbed_) t += " - Ctrl+F10 releases the pointer";
        if (recording_failed_) t += " - the recording failed (the reason is printed at the end)";
        if (!saved_note_.empty()) t += " - " + saved_note_;
        SDL_SetWindowTitle(window_, t.c_str());
        redraw_ = true;
    }

    void motion(const SDL_MouseMotionEvent& m) {
        if (paused()) return;
        int ow = 0, oh = 0, ww = 0, wh = 0;
        output_size(ow, oh);
        SDL_GetWindowSize(window_, &ww, &wh);
        Rect d = fit_picture(ow, oh, o_.integer, o_.square);
        if (d.w <= 0 || d.h <= 0 || ww <= 0 || wh <= 0) return;
        if (!grabbed_) {
            // The pointer is where the hand is: the picture pixel under it
            // (the nearest edge outside the picture), in the driver's units.
            const double px = (double(m.x) * ow / ww - d.x) * 320.0 / d.w;
            const double py = (double(m.y) * oh / wh - d.y) * 200.0 / d.h;
            std::lock_guard<std::mutex> lock(input_mutex_);
            pointer_x_ = std::clamp(int(std::floor(px * 2)), 0, 639);
            pointer_y_ = std::clamp(int(std::floor(py)), 0, 199);
            return;
        }
        // Grabbed: window pixels to picture pixels, then to mickeys at the
        // driver's default ratio (two per pixel on both axes in mode 13h),
        // so that the pointer moves with the hand at the default speed.
        const double sx = 320.0 * ow / (double(d.w) * ww), sy = 200.0 * oh / (double(d.h) * wh);
        rest_x_ += m.xrel * sx * 2;
        rest_y_ += m.yrel * sy * 2;
        int mx = int(rest_x_), my = int(rest_y_);
        rest_x_ -= mx;
        rest_y_ -= my;
        std::lock_guard<std::mutex> lock(input_mutex_);
        mickeys_x_ += mx;
        mickeys_y_ += my;
    }

    void output_size(int& w, int& h) {
        if (renderer_) {
            SDL_GetRendererOutputSize(renderer_, &w, &h);
        } else if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
            w = s->w;
            h = s->h;
        }
    }

    // The picture shown: black outside mode 13h or before the first one,
    // dimmed while paused.
    const Frame& showing() const {
        static const Frame black{};
        return have_frame_ ? *shown_ : black;
    }

    void draw() { painter_.paint(showing(), paused(), redraw_); }

    void toggle_fullscreen() { set_fullscreen(!fullscreen_); }

    // Full screen as the desktop does it; without a window manager (which
    // SDL's full screen needs: on a bare X server the X window keeps its
    // size while SDL lays the picture out for the screen's), a borderless
    // window the size of the screen instead.
    void set_fullscreen(bool on) {
        if (on == fullscreen_) return;
        fullscreen_ = on;
        if (on && !window_manager_on(window_)) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_Rect screen{0, 0, 1280, 960};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, screen.x, screen.y);
            SDL_SetWindowSize(window_, screen.w, screen.h);
            SDL_RaiseWindow(window_);
            borderless_ = true;
        } else if (!on && borderless_) {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            borderless_ = false;
        } else {
            SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        redraw_ = true;
    }

    void screenshot() {
        if (!have_frame_) return;
        std::string error, name;
        // Said in the title for two seconds too: who started the program from a menu sees no stderr.
        if (save_screenshot(o_.shots, o_.title, *shown_, o_.square, name, error, o_.crt)) {
            std::fprintf(stderr, "tredici: screenshot %s\n", name.c_str());
            saved_note_ = "saved " + name.substr(name.find_last_of('/') + 1);
        } else {
            std::fprintf(stderr, "tredici: could not write the screenshot: %s\n", error.c_str());
            saved_note_ = "the screenshot could not be written";
        }
        saved_at_ = SDL_GetTicks();
        retitle();
    }

    void close_window() {
        painter_.stop();  // its textures, before their renderer
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_ = false;
    }

    // The display the environment names, for messages.
    static std::string display_named() {
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        if (x && *x) return std::string("the X display ") + x;
        if (w && *w) return std::string("the Wayland display ") + w;
        return "the display";
    }

    static bool asked_for(const char* driver) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return asked && std::strstr(asked, driver) != nullptr;
    }

    WindowOptions o_;
    std::thread thread_;

    // Handed from the PC's thread to the window's.
    Mailbox<Frame> mailbox_;
    std::atomic<std::uint64_t> presented_{0};
    std::chrono::steady_clock::time_point first_shown_;  // written before presented_ leaves 0
    // Handed back.
    std::mutex input_mutex_;
    std::vector<PcKey> keys_;
    std::uint8_t text_scan_ = 0;  // the scan code of the key whose character comes as text
    int mickeys_x_ = 0, mickeys_y_ = 0, buttons_ = -1, closes_ = 0;
    int pointer_x_ = -1, pointer_y_ = -1;  // where the hand is, not yet told the machine
    std::atomic<bool> exited_{false};
    std::atomic<bool> recording_failed_{false};
    std::atomic<bool> retitle_{false};  // the window's thread is to set the title
    std::atomic<bool> user_paused_{false}, focus_paused_{false}, driver_in_use_{false}, pointer_shown_{false};

    // The PC's thread only.
    std::uint64_t posted_version_ = 0;
    bool posted_any_ = false;

    // The window's thread only.
    bool video_started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    WindowPainter painter_{o_.integer, o_.square, o_.crt};
    std::unique_ptr<Frame> shown_ = std::make_unique<Frame>();
    bool have_frame_ = false, redraw_ = false;
    bool fullscreen_ = false, cursor_hidden_ = false, grabbed_ = false;
    bool borderless_ = false;  // full screen as a borderless window (no window manager)
    std::string saved_note_;   // what F12 saved, in the title for two seconds (the window's thread)
    Uint32 saved_at_ = 0;
    SDL_Rect windowed_{0, 0, 0, 0};
    double rest_x_ = 0, rest_y_ = 0;
};

}  // namespace

bool window_available() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<pc_host::Display> make_window(const WindowOptions& options, std::string& why) {
    // SDL would otherwise fall back to drivers that show nothing to anyone.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!window_available() && !(driver && *driver)) {
        why = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Only the kind of display the environment names is tried: an X display
    // that cannot be reached is not followed by a Wayland attempt, whose
    // library prints its own complaint about XDG_RUNTIME_DIR.
    if (!(driver && *driver)) {
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (w && *w && !(runtime && *runtime) && !(x && *x)) {
            why =
                std::string("no window: the Wayland display ") + w + " cannot be reached (XDG_RUNTIME_DIR is not set)";
            return nullptr;
        }
        if (x && *x && !(w && *w && runtime && *runtime)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    auto host = std::make_unique<WindowHost>(options);
    if (!host->open(why)) return nullptr;
    return host;
}
