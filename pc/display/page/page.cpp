// The browser's host: the page's canvas shows the picture, and the page's
// keys, pointer, Pause and visibility drive the PC. The page's side is
// web/tredici.js; these are the few calls across. The page is this build's
// window: --host=window and auto pick it.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "pc/display/display_makers.h"
#include "pc/display/keys.h"
#include "pc/display/frame_rgb.h"

// clang-format off
EM_JS(void, page_configure, (int scale, int integer, int square, int pause_unfocused, int crt), {
    Module.tredici.configure({scale: scale, integer: !!integer, square: !!square, pauseUnfocused: !!pause_unfocused,
                              crt: !!crt});
});
EM_JS(void, page_show, (const std::uint32_t* rgba), { Module.tredici.show(HEAPU8.subarray(rgba, rgba + 256000)); });
// A screenshot asked for: the indexed picture and its palette, copied by the page.
EM_JS(int, page_shot_wanted, (), { return Module.tredici.takeShotWanted() ? 1 : 0; });
EM_JS(void, page_shot, (const std::uint8_t* index, const std::uint8_t* rgb, int keep_only), {
    const i = HEAPU8.subarray(index, index + 64000), c = HEAPU8.subarray(rgb, rgb + 768);
    if (keep_only) Module.tredici.keep(i, c);
    else Module.tredici.shot(i, c);
});
// A key: a USB HID usage with Shift (bit 9), Ctrl (bit 10) and Alt (bit 11),
// or with bit 20 a character typed (its code point below, Alt in bit 21); -1: none.
EM_JS(int, page_next_key, (), { return Module.tredici.nextKey(); });
// The pointer's motion in mickeys since the last call, and its buttons (-1:
// unchanged); the page is told whether the program has a mouse and shows it.
EM_JS(int, page_pointer, (int* motion, int driver, int visible), {
    const p = Module.tredici.takePointer(!!driver, !!visible);
    HEAP32[motion >> 2] = p.dx;
    HEAP32[(motion >> 2) + 1] = p.dy;
    return p.buttons;
});
EM_JS(int, page_paused, (), { return Module.tredici.paused() ? 1 : 0; });
EM_JS(void, page_text, (const char* s, int n), { Module.tredici.text(UTF8ToString(s, n)); });
// clang-format on

namespace {

constexpr int CHARACTER = 1 << 20, CHARACTER_ALT = 1 << 21;

std::optional<PcKey> key_of(int k) {
    if (k & CHARACTER) {
        auto key = pc_key_for_character(char32_t(k & (CHARACTER - 1)));
        if (key && (k & CHARACTER_ALT)) return with_alt(*key);
        return key;
    }
    return pc_key_for_usage(k & 0x1FF, (k >> 9) & 1, (k >> 10) & 1, (k >> 11) & 1);
}

class PageDisplay : public pc_host::Display {
public:
    explicit PageDisplay(const PageOptions& o) {
        page_configure(o.scale, o.integer ? 1 : 0, o.square ? 1 : 0, o.pause_unfocused ? 1 : 0, o.crt ? 1 : 0);
    }

    // The frame stays as it is until the next present: kept by pointer for a
    // screenshot, and turned into the page's colours only when it is new.
    void present(const Frame& f) override {
        last_ = &f;
        if (shown_any_ && f.version == shown_version_) return;
        shown_version_ = f.version;
        shown_any_ = true;
        frame_to_rgb(f, rgba_.data(), Frame::W, PixelFormat::RgbaBytes);
        page_show(rgba_.data());
    }

    pc_host::DisplayInput pump(const pc_host::PointerState& pointer) override {
        pc_host::DisplayInput in;
        if (last_ && page_shot_wanted()) page_shot(last_->index.data(), last_->rgb.data(), 0);
        for (int k; (k = page_next_key()) >= 0;) {
            if (auto pk = key_of(k)) in.keys.push_back(*pk);
        }
        int motion[2] = {0, 0};
        in.mouse_buttons = page_pointer(motion, pointer.driver_installed ? 1 : 0, pointer.visible ? 1 : 0);
        in.mickeys_x = motion[0];
        in.mickeys_y = motion[1];
        return in;
    }

    void text(std::string_view s) override { page_text(s.data(), int(s.size())); }
    // The tab is hidden, Pause was pressed, or (on request) the page lost focus.
    bool paused() const override { return page_paused() != 0; }
    bool has_pointer_device() const override { return true; }
    // The last picture stays with the page, for a screenshot after the end.
    void finish(const std::vector<PcKey>&) override {
        if (last_) page_shot(last_->index.data(), last_->rgb.data(), 1);
        last_ = nullptr;
    }

private:
    const Frame* last_ = nullptr;
    std::uint64_t shown_version_ = 0;
    bool shown_any_ = false;
    std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(64000);
};

}  // namespace

std::unique_ptr<pc_host::Display> make_page(const PageOptions& o) { return std::make_unique<PageDisplay>(o); }
