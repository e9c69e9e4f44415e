// How the window's picture is drawn: 4:3 (or square) and sharp, whole-pixel
// blocks then one smooth step, with the CRT look where asked. On a renderer
// (a GPU) through textures; without one, on the CPU straight into the
// window's own surface, only the picture's rectangle presented when only it
// changed. The window's thread alone calls it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/display/crt_look.h"
#include "pc/display/layout.h"
#include "pc/display/sharp_scaler.h"
#include "pc/frame.h"

class WindowPainter {
public:
    WindowPainter(bool integer, bool square, bool crt);
    ~WindowPainter();
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;

    // For `window`, through `renderer` (null: the CPU draws into the window's
    // surface). False with `why` when it cannot draw there.
    bool start(SDL_Window* window, SDL_Renderer* renderer, std::string& why);
    void stop();  // its textures gone, before their renderer is
    // `f` in the window, dimmed while paused; `whole`: the letterbox too.
    void paint(const Frame& f, bool paused, bool whole);

private:
    const CrtLook& crt(int w, int h);  // the CRT look for a picture of w x h window pixels
    bool draw_crt_with_gpu(const Frame& f, bool paused, const Rect& d);
    void draw_with_gpu(const Frame& f, bool paused);
    bool ensure_sharp(int kx, int ky);
    void draw_with_cpu(const Frame& f, bool paused, bool redraw);

    bool integer_, square_, crt_on_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* sharp_ = nullptr;
    int sharp_kx_ = 0, sharp_ky_ = 0;
    SharpScaler scaler_;
    CrtLook crt_;
    SDL_Texture* crt_texture_ = nullptr;
    int crt_w_ = 0, crt_h_ = 0;
    std::vector<std::uint32_t> rgb_, scaled_;
    int surface_w_ = 0, surface_h_ = 0;
};
