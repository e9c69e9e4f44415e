// The browser's host: the page's canvas shows the picture, and the page's
// keys, pointer and visibility drive the PC. The page's side is
// web/tredici.js; these are the few calls across. The page is this build's
// window: --host=window and auto pick it.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "pc/display/displays.h"
#include "pc/display/keys.h"
#include "pc/display/pointer.h"

// clang-format off
EM_JS(void, page_show, (const std::uint8_t* rgba, const std::uint8_t* index, const std::uint8_t* rgb), {
    Module.tredici.show(HEAPU8.subarray(rgba, rgba + 256000), HEAPU8.subarray(index, index + 64000),
                        HEAPU8.subarray(rgb, rgb + 768));
});
// A key as its USB HID usage, with Shift (bit 9) and Ctrl (bit 10); -1: none.
EM_JS(int, page_next_key, (), { return Module.tredici.nextKey(); });
// The pointer's motion in mickeys since the last call, and its buttons (-1: unchanged).
EM_JS(int, page_pointer, (int* motion), {
    const p = Module.tredici.takePointer();
    HEAP32[motion >> 2] = p.dx;
    HEAP32[(motion >> 2) + 1] = p.dy;
    return p.buttons;
});
EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, page_text, (const char* s, int n), { Module.tredici.text(UTF8ToString(s, n)); });
// clang-format on

namespace {

class PageDisplay : public pc_host::Display {
public:
    void present(const Frame& f) override {
        if (shown_any_ && f.shows_same(shown_)) return;
        shown_ = f;
        shown_any_ = true;
        rgb_.resize(64000);
        for (int i = 0; i < 64000; ++i) {
            const std::uint8_t* c = &f.rgb[std::size_t(f.index[std::size_t(i)]) * 3];
            rgb_[std::size_t(i)] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
        }
        if (f.pointer_visible) draw_pointer(rgb_.data(), f.pointer_x, f.pointer_y);
        rgba_.resize(256000);
        for (int i = 0; i < 64000; ++i) {
            std::uint32_t p = rgb_[std::size_t(i)];
            std::uint8_t* o = &rgba_[std::size_t(i) * 4];
            o[0] = std::uint8_t(p >> 16);
            o[1] = std::uint8_t(p >> 8);
            o[2] = std::uint8_t(p);
            o[3] = 255;
        }
        page_show(rgba_.data(), f.index.data(), f.rgb.data());
    }

    pc_host::DisplayInput pump(const pc_host::PointerState&) override {
        pc_host::DisplayInput in;
        for (int k; (k = page_next_key()) >= 0;) {
            if (auto pk = pc_key_for_usage(k & 0x1FF, (k >> 9) & 1, (k >> 10) & 1)) in.keys.push_back(*pk);
        }
        int motion[2] = {0, 0};
        in.mouse_buttons = page_pointer(motion);
        in.mickeys_x = motion[0];
        in.mickeys_y = motion[1];
        return in;
    }

    void text(std::string_view s) override { page_text(s.data(), int(s.size())); }
    bool paused() const override { return page_hidden() != 0; }  // the tab is hidden
    bool has_pointer_device() const override { return true; }

private:
    Frame shown_;
    bool shown_any_ = false;
    std::vector<std::uint32_t> rgb_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace

std::unique_ptr<pc_host::Display> make_page() { return std::make_unique<PageDisplay>(); }
