/*
 * Puts a 320 x 200 Frame into an SDL window by one of two paths, fixed by start(): textures when
 * it is given a renderer, the window's own surface when it is not. Each path fits the picture's
 * rectangle to the current output size, draws and presents. The CRT look is computed on the CPU in
 * both, with rgb_ as the scaler's source and crt_ sized to the picture. The CRT and sharp textures
 * are kept between frames and rebuilt when their sizes change.
 */
#include "pc/display/window/window_painter.h"

#include <algorithm>

#include "pc/display/frame_rgb.h"
#include "pc/display/layout.h"

WindowPainter::WindowPainter(bool integer, bool square, bool crt) : integer_(integer), square_(square), crt_on_(crt) {}

WindowPainter::~WindowPainter() { stop(); }

bool WindowPainter::start(SDL_Window* window, SDL_Renderer* renderer, std::string& why) {
    window_ = window;
    renderer_ = renderer;
    if (renderer_) {
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
        if (!picture_) {
            why = std::string("no texture: ") + SDL_GetError();
            return false;
        }
        // Nearest keeps pixel edges hard; the smoothing comes later, from sharp_.
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    } else if (!SDL_GetWindowSurface(window_)) {
        why = std::string("no window surface: ") + SDL_GetError();
        return false;
    }
    // Needed with a renderer too, since the CRT path scales from it.
    rgb_.assign(std::size_t(Frame::W) * Frame::H, 0);
    return true;
}

// Nulling the pointers makes a second call harmless, as when the destructor follows an explicit
// stop, and makes paint() do nothing afterwards.
void WindowPainter::stop() {
    if (crt_texture_) SDL_DestroyTexture(crt_texture_);
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (picture_) SDL_DestroyTexture(picture_);
    crt_texture_ = sharp_ = picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void WindowPainter::paint(const Frame& f, bool paused, bool whole) {
    if (renderer_) draw_with_gpu(f, paused);
    else if (window_) draw_with_cpu(f, paused, whole);
}

// The CRT look for a picture of w x h window pixels.
const CrtLook& WindowPainter::crt(int w, int h) {
    crt_.resize(w, h, CrtLook::Layout::Xrgb32);
    return crt_;
}

// The CRT look on a renderer: the picture scaled sharp and lined on the
// CPU into a texture of the window's pixels, drawn once as it is (SDL's
// renderer has no shaders of its own).
bool WindowPainter::draw_crt_with_gpu(const Frame& f, bool paused, const Rect& d) {
    // crt() also sizes crt_ to this picture, which apply() below relies on. Each false return
    // comes before anything is presented, so the caller can still draw the plain picture.
    if (!crt(d.w, d.h).active()) return false;
    if (!crt_texture_ || crt_w_ != d.w || crt_h_ != d.h) {
        if (crt_texture_) SDL_DestroyTexture(crt_texture_);
        crt_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, d.w, d.h);
        if (!crt_texture_) return false;
        SDL_SetTextureBlendMode(crt_texture_, SDL_BLENDMODE_NONE);
        crt_w_ = d.w;
        crt_h_ = d.h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(crt_texture_, nullptr, &pixels, &pitch) != 0) return false;
    frame_to_rgb(f, rgb_.data(), Frame::W, PixelFormat::Rgb, paused);
    scaler_.resize(d.w, d.h);
    // SDL gives the pitch in bytes, the scaler counts 32-bit pixels: 3840 becomes 960.
    scaler_.scale(rgb_.data(), static_cast<std::uint32_t*>(pixels), pitch / 4);
    crt_.apply(static_cast<std::uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(crt_texture_);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect to{d.x, d.y, d.w, d.h};
    SDL_RenderCopy(renderer_, crt_texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
    return true;
}

void WindowPainter::draw_with_gpu(const Frame& f, bool paused) {
    if (crt_on_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (draw_crt_with_gpu(f, paused, fit_picture(w, h, integer_, square_))) return;
    }
    // Straight into the texture's own memory.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) == 0) {
        frame_to_rgb(f, static_cast<std::uint32_t*>(pixels), pitch / 4, PixelFormat::Argb, paused);
        SDL_UnlockTexture(picture_);
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Rect d = fit_picture(w, h, integer_, square_);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect to{d.x, d.y, d.w, d.h};
    int kx, ky;
    sharp_factors(d, kx, ky);
    // Exact when whole blocks fill the rectangle: factors 5 and 6 give 1600 x 1200, so a picture
    // of that size is copied directly. Factors 3 and 3 give 960 x 600, so a 960 x 720 picture goes
    // through sharp_. If sharp_ cannot be made, the direct copy still shows the picture.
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

// Reuses sharp_ while both factors stay the same, so small changes of window size need no new
// texture. After a failure sharp_ is null and the next call tries again.
bool WindowPainter::ensure_sharp(int kx, int ky) {
    if (sharp_ && sharp_kx_ == kx && sharp_ky_ == ky) return true;
    if (sharp_) SDL_DestroyTexture(sharp_);
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * kx, 200 * ky);
    if (!sharp_) return false;
    SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    sharp_kx_ = kx;
    sharp_ky_ = ky;
    return true;
}

void WindowPainter::draw_with_cpu(const Frame& f, bool paused, bool redraw) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    Rect d = fit_picture(s->w, s->h, integer_, square_);
    // Keeps the rectangle inside the surface, since the scaler may write straight into its memory.
    // On a surface 300 wide, x = -10 and w = 320 become x = 0 and w = 300; the picture is then
    // scaled to that size, not cropped.
    d.w = std::min(d.w, s->w - std::max(d.x, 0));
    d.h = std::min(d.h, s->h - std::max(d.y, 0));
    d.x = std::max(d.x, 0);
    d.y = std::max(d.y, 0);
    if (d.w <= 0 || d.h <= 0) return;
    frame_to_rgb(f, rgb_.data(), Frame::W, PixelFormat::Rgb, paused);  // the scaler's source
    scaler_.resize(d.w, d.h);
    bool direct = s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000u && s->format->Gmask == 0xFF00u &&
                  s->format->Bmask == 0xFFu;
    // The stored size starts at 0 x 0 and is updated only after drawing, so the first paint, and
    // the first after a resize, clears and presents the entire surface.
    bool whole = s->w != surface_w_ || s->h != surface_h_ || redraw;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));  // the letterbox
    if (direct) {
        auto* base = static_cast<std::uint32_t*>(s->pixels);
        int pitch = s->pitch / 4;
        std::uint32_t* at = base + std::size_t(d.y) * std::size_t(pitch) + std::size_t(d.x);
        scaler_.scale(rgb_.data(), at, pitch);
        if (crt_on_) crt(d.w, d.h).apply(reinterpret_cast<std::uint8_t*>(at), s->pitch);
    } else {
        // A surface in another pixel format gets its picture through scaled_, so the CRT look is
        // applied before the conversion.
        scaled_.resize(std::size_t(d.w) * std::size_t(d.h));
        scaler_.scale(rgb_.data(), scaled_.data(), d.w);
        if (crt_on_) crt(d.w, d.h).apply(reinterpret_cast<std::uint8_t*>(scaled_.data()), std::ptrdiff_t(d.w) * 4);
        SDL_ConvertPixels(d.w, d.h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), d.w * 4, s->format->format,
                          static_cast<std::uint8_t*>(s->pixels) + std::ptrdiff_t(d.y) * s->pitch +
                              std::ptrdiff_t(d.x) * s->format->BytesPerPixel,
                          s->pitch);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    surface_w_ = s->w;
    surface_h_ = s->h;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_Rect r{d.x, d.y, d.w, d.h};  // only the picture changed
        SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    }
}
