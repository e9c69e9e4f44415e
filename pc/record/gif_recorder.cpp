// Recording the scanout as an animated GIF: each image only the pixels whose
// colour on the screen changed (the rest transparent), in the smallest
// rectangle and the smallest palette that hold them; true timing in the
// format's 10 ms steps with the remainder carried, identical frames merged. Written through the safe output file:
// complete or not at all.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <string>

#include "files/output_file.h"
#include "pc/record/gif_coding.h"
#include "pc/record/recorders.h"
#include "pc/timing.h"

namespace {

using pc_timing::DOTS_PER_SECOND;
using pc_timing::FRAME_DOTS;
constexpr std::uint64_t MIN_DELAY_CS = 2;  // viewers slow anything shorter down to 100 ms

class GifRecorder : public pc_host::Recorder {
public:
    GifRecorder(std::string path, RecordSize size)
        : path_(std::move(path)), out_w_(record_width(size)), out_h_(record_height(size)) {}
    ~GifRecorder() override { abandon(); }

    void present(const Frame& f) override {
        if (f.mode != 0x13 || failed_) return;
        if (!pending_valid_) {
            // The recording begins with the first picture that shows
            // something, not with the blank screen of the mode switch.
            if (flat(f)) {
                blank_ = f;
                have_blank_ = true;
                return;
            }
            start(f);
            return;
        }
        // The same picture goes on (the pointer, which recordings leave out,
        // aside). Only back in mode 13h from another are the pixels looked
        // at: the picture may have come back as it was.
        if (f.picture_version == pending_.picture_version) return;
        if (mode_left_) {
            mode_left_ = false;
            if (f.index == pending_.index && f.rgb == pending_.rgb) {
                pending_.picture_version = f.picture_version;
                return;
            }
        }
        if (cs_at(f.dot) < emitted_cs_ + MIN_DELAY_CS) {
            // Too short to show on its own: the newer picture takes its place and its time.
            pending_.index = f.index;
            pending_.rgb = f.rgb;
            pending_.picture_version = f.picture_version;
            return;
        }
        emit(cs_at(f.dot) - emitted_cs_);
        pending_ = f;
    }

    void finish() override {
        if (!gif_ && !failed_ && have_blank_) start(blank_);  // nothing but a blank screen: that, then
        if (!gif_ || failed_) {
            abandon();
            return;
        }
        if (pending_valid_) {
            std::uint64_t end = cs_at(pending_.dot + FRAME_DOTS);
            emit(std::max(MIN_DELAY_CS, end > emitted_cs_ ? end - emitted_cs_ : 0));
        }
        while (!failed_ && !images_.empty()) write_first();
        if (failed_) return;
        int error = 0;
        release_image_palette();
        bool ok = EGifCloseFile(gif_, &error) == GIF_OK && !failed_;
        gif_ = nullptr;
        if (ok && out_.commit()) return;
        fail();
    }
    void mode_changed(int mode) override {
        if (mode != 0x13) mode_left_ = true;
    }
    bool failed() const override { return failed_; }

private:
    // The hundredth of a second nearest to `dot`: each image starts within
    // half of one of its true time, and the delays add up to the run's.
    std::uint64_t cs_at(std::uint64_t dot) const {
        return ((dot - first_dot_) * 100 + DOTS_PER_SECOND / 2) / DOTS_PER_SECOND;
    }

    void start(const Frame& f) {
        int error = 0;
        if (!out_.open(path_)) return fail();
        gif_ = EGifOpen(&out_, &GifRecorder::output, &error);
        if (!gif_) return fail();
        EGifSetGifVersion(gif_, true);
        ColorMapObject* global = palette_of(f);
        bool ok = global && EGifPutScreenDesc(gif_, out_w_, out_h_, 8, 0, global) == GIF_OK;
        global_rgb_ = f.rgb;
        for (std::size_t i = 0; i < 256; ++i)
            global_colour_[i] =
                std::uint32_t(f.rgb[3 * i]) << 16 | std::uint32_t(f.rgb[3 * i + 1]) << 8 | f.rgb[3 * i + 2];
        GifFreeMapObject(global);
        // Loop for ever.
        static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif_, sizeof app, app) == GIF_OK &&
             EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
        if (!ok) return fail();
        first_dot_ = f.dot;
        pending_ = f;
        pending_valid_ = true;
    }

    static ColorMapObject* palette_of(const Frame& f) {
        GifColorType colours[256];
        for (std::size_t i = 0; i < 256; ++i) colours[i] = {f.rgb[3 * i], f.rgb[3 * i + 1], f.rgb[3 * i + 2]};
        return GifMakeMapObject(256, colours);
    }

    // Writes the pending frame, shown for `delay` hundredths of a second:
    // only the pixels whose colour changed on the screen, in the smallest
    // rectangle around them, the others transparent (so they keep what the
    // image before left, as the disposal here is to keep it), in the global
    // palette where it has the colours, else in the smallest palette that
    // has them.
    void emit(std::uint64_t delay) {
        if (failed_) return;
        std::uint32_t colour[256];
        for (std::size_t i = 0; i < 256; ++i)
            colour[i] = std::uint32_t(pending_.rgb[3 * i]) << 16 | std::uint32_t(pending_.rgb[3 * i + 1]) << 8 |
                        pending_.rgb[3 * i + 2];
        // The screen as the images so far leave it is the last image's
        // picture in its palette: each pixel's colour there.
        std::uint32_t before[256];
        for (std::size_t i = 0; i < 256; ++i)
            before[i] = std::uint32_t(shown_rgb_[3 * i]) << 16 | std::uint32_t(shown_rgb_[3 * i + 1]) << 8 |
                        shown_rgb_[3 * i + 2];
        int left = 0, top = 0, right = 319, bottom = 199;
        // With the palette of the image before, a pixel's colour changes
        // exactly where its index does (the quick test); else by its colour.
        const bool same_palette = emitted_any_ && pending_.rgb == shown_rgb_;
        if (emitted_any_) changed_rect(colour, before, same_palette, left, top, right, bottom);
        const int w = right - left + 1, h = bottom - top + 1;
        changed_.resize(std::size_t(w) * std::size_t(h));
        bool used[256] = {};
        for (int y = top, k = 0; y <= bottom; ++y) {
            const std::uint8_t* now = &pending_.index[std::size_t(y) * 320];
            const std::uint8_t* was = &shown_index_[std::size_t(y) * 320];
            for (int x = left; x <= right; ++x, ++k) {
                const std::uint8_t v = now[x];
                const bool changed = !emitted_any_ || (same_palette ? v != was[x] : colour[v] != before[was[x]]);
                changed_[std::size_t(k)] = changed;
                used[v] = used[v] || changed;
            }
        }
        // What the image's indices are: `code[i]` for palette entry i, and
        // `clear` for a pixel left as it was (-1: none, every pixel written).
        int code[256];
        int clear = -1, code_size = 8;
        ColorMapObject* local = nullptr;
        if (!emitted_any_) {
            // The first image: whole, in its own palette (the global one,
            // unless a newer picture took the first one's place).
            for (int i = 0; i < 256; ++i) code[i] = i;
            if (pending_.rgb != global_rgb_) local = palette_of(pending_);
        } else {
            choose_palette(colour, used, code, clear, code_size, local);
        }
        std::vector<std::uint8_t> rect;
        rect.reserve(std::size_t(w) * std::size_t(h));
        for (int y = top, k = 0; y <= bottom; ++y) {
            const std::uint8_t* now = &pending_.index[std::size_t(y) * 320];
            for (int x = left; x <= right; ++x, ++k)
                rect.push_back(std::uint8_t(!changed_[std::size_t(k)] && clear >= 0 ? clear : code[now[x]]));
        }
        shown_index_ = pending_.index;
        shown_rgb_ = pending_.rgb;

        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = int(std::min<std::uint64_t>(delay, 65535));
        gcb.TransparentColor = clear >= 0 ? clear : NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        std::size_t n = EGifGCBToExtension(&gcb, ext);
        Image image;
        std::copy(ext, ext + n, image.ext);
        image.ext_size = int(n);
        image.local = local;
        std::vector<std::uint8_t> pixels;
        if (out_w_ == 320) {
            image.left = left;
            image.top = top;
            image.width = w;
            image.height = h;
            pixels = std::move(rect);
        } else {
            // Enlarged in whole pixels: 640 x 480, each pixel twice across and
            // each row two or three times down (the 4:3 of the window), or
            // 1600 x 1200, each pixel a 5 x 6 block.
            const int kx = out_w_ / 320;
            int top_out = (top * out_h_ + 199) / 200, bottom_out = ((bottom + 1) * out_h_ + 199) / 200 - 1;
            image.left = kx * left;
            image.top = top_out;
            image.width = kx * w;
            image.height = bottom_out - top_out + 1;
            pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
            for (int y = top_out; y <= bottom_out; ++y) {
                const std::uint8_t* row = &rect[std::size_t(y * 200 / out_h_ - top) * std::size_t(w)];
                for (int x = 0; x < image.width; ++x) pixels.push_back(row[x / kx]);
            }
        }
        // Coded on the coding threads; written in order, a few images behind.
        image.blocks = coding_.code(std::move(pixels), image.width, code_size);
        images_.push_back(std::move(image));
        while (!failed_ && images_.size() > coding_.capacity()) write_first();
        emitted_cs_ += delay;
        emitted_any_ = true;
    }

    // The palette for the changed pixels of the rectangle: the global one
    // where it has all their colours and an entry none of them uses (for
    // the pixels left as they were); else a palette of just their colours
    // and that entry, as few bits as they fit; else (all 256 colours
    // differ and change) the frame's own palette, every pixel written.
    void choose_palette(const std::uint32_t* colour, const bool* used, int* code, int& clear, int& code_size,
                        ColorMapObject*& local) const {
        // The distinct colours wanted, each once.
        std::uint32_t wanted[256];
        int count = 0;
        int slot_of[256];
        for (int i = 0; i < 256; ++i) {
            slot_of[i] = -1;
            if (!used[i]) continue;
            for (int k = 0; k < count; ++k)
                if (wanted[k] == colour[i]) slot_of[i] = k;
            if (slot_of[i] < 0) {
                slot_of[i] = count;
                wanted[count++] = colour[i];
            }
        }
        // Local: the wanted colours, then the clear entry.
        int bits = 1;
        while ((1 << bits) < count + 1) ++bits;
        // The global palette: each wanted colour in it, and an entry left over.
        int global_of[256];
        bool global_taken[256] = {};
        bool in_global = count < 256;
        for (int k = 0; k < count && in_global; ++k) {
            global_of[k] = -1;
            for (int g = 0; g < 256; ++g)
                if (global_colour_[g] == wanted[k]) {
                    global_of[k] = g;
                    break;
                }
            if (global_of[k] < 0) in_global = false;
            else global_taken[global_of[k]] = true;
        }
        int global_clear = -1;
        for (int g = 0; g < 256 && in_global && global_clear < 0; ++g)
            if (!global_taken[g]) global_clear = g;
        in_global = in_global && global_clear >= 0;
        // A local palette is worth its bytes when it makes the codes shorter.
        if (in_global && bits >= 7) {
            for (int i = 0; i < 256; ++i) code[i] = slot_of[i] >= 0 ? global_of[slot_of[i]] : global_clear;
            clear = global_clear;
            code_size = 8;
            return;
        }
        if (count + 1 <= 256) {
            GifColorType colours[256] = {};
            for (int k = 0; k < count; ++k)
                colours[k] = {GifByteType(wanted[k] >> 16), GifByteType(wanted[k] >> 8), GifByteType(wanted[k])};
            local = GifMakeMapObject(1 << bits, colours);
            for (int i = 0; i < 256; ++i) code[i] = slot_of[i] >= 0 ? slot_of[i] : count;
            clear = count;
            code_size = std::max(2, bits);
            return;
        }
        local = pending_.rgb == global_rgb_ ? nullptr : palette_of(pending_);
        for (int i = 0; i < 256; ++i) code[i] = i;
        clear = -1;
        code_size = 8;
    }

    // The oldest image on its way, into the file.
    void write_first() {
        Image image = std::move(images_.front());
        images_.pop_front();
        std::vector<std::uint8_t> blocks = image.blocks.get();
        // giflib keeps its own copy of a frame's palette and forgets it (unfreed)
        // when the next frame has none: the copy is ours to free.
        release_image_palette();
        bool ok =
            EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, image.ext_size, image.ext) == GIF_OK &&
            EGifPutImageDesc(gif_, image.left, image.top, image.width, image.height, false, image.local) == GIF_OK &&
            put_coded(blocks);
        if (image.local) GifFreeMapObject(image.local);
        if (!ok) fail();
    }

    // The image's coded pixels, into the file through giflib.
    bool put_coded(const std::vector<std::uint8_t>& blocks) {
        for (std::size_t at = 0; at < blocks.size(); at += std::size_t(blocks[at]) + 1)
            if (EGifPutCodeNext(gif_, &blocks[at]) != GIF_OK) return false;
        return EGifPutCodeNext(gif_, nullptr) == GIF_OK;
    }

    // The rectangle of the pixels whose colour on the screen changes.
    void changed_rect(const std::uint32_t* colour, const std::uint32_t* before, bool same_palette, int& left, int& top,
                      int& right, int& bottom) const {
        left = 320;
        top = 200;
        right = -1;
        bottom = -1;
        for (int y = 0; y < 200; ++y) {
            const std::uint8_t* a = &pending_.index[std::size_t(y) * 320];
            int l = 0, r = 319;
            if (same_palette) {
                const std::uint8_t* s = &shown_index_[std::size_t(y) * 320];
                if (std::memcmp(a, s, 320) == 0) continue;
                while (a[l] == s[l]) ++l;
                while (a[r] == s[r]) --r;
            } else {
                const std::uint8_t* s = &shown_index_[std::size_t(y) * 320];
                while (l <= 319 && colour[a[l]] == before[s[l]]) ++l;
                if (l > 319) continue;
                while (colour[a[r]] == before[s[r]]) --r;
            }
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, l);
            right = std::max(right, r);
        }
        if (right < 0) left = top = right = bottom = 0;  // nothing changed: one pixel
    }

    static int output(GifFileType* gif, const GifByteType* data, int n) {
        auto* out = static_cast<files::OutputFile*>(gif->UserData);
        return n >= 0 && out->write(data, std::size_t(n)) ? n : 0;
    }

    void release_image_palette() {
        if (gif_ && gif_->Image.ColorMap) {
            GifFreeMapObject(gif_->Image.ColorMap);
            gif_->Image.ColorMap = nullptr;
        }
    }

    void fail() {
        if (!failed_) {
            std::string why = out_.failed() ? out_.error() : files::quoted(path_) + ": the GIF encoder failed";
            std::fprintf(stderr, "tredici: could not write %s\n", why.c_str());
        }
        failed_ = true;
        abandon();
    }

    void abandon() {
        for (Image& image : images_)
            if (image.local) GifFreeMapObject(image.local);
        images_.clear();
        if (gif_) {
            int error = 0;
            release_image_palette();
            EGifCloseFile(gif_, &error);
            gif_ = nullptr;
        }
        out_.abandon();
    }

    static bool flat(const Frame& f) {
        return std::all_of(f.index.begin(), f.index.end(), [&](std::uint8_t v) { return v == f.index[0]; });
    }

    std::string path_;
    int out_w_, out_h_;  // the recording's size
    Frame blank_;
    bool have_blank_ = false;
    files::OutputFile out_;
    GifFileType* gif_ = nullptr;
    bool failed_ = false;
    bool pending_valid_ = false, emitted_any_ = false;
    bool mode_left_ = false;  // the program has been in another mode since the pending picture
    Frame pending_;
    // An image coded or being coded, with what goes before it in the file.
    struct Image {
        GifByteType ext[4] = {};
        int ext_size = 0;
        int left = 0, top = 0, width = 0, height = 0;
        ColorMapObject* local = nullptr;  // its own palette, or null
        std::future<std::vector<std::uint8_t>> blocks;
    };
    GifCoding coding_;
    std::deque<Image> images_;
    std::array<std::uint8_t, 768> global_rgb_{};
    std::array<std::uint32_t, 256> global_colour_{};
    std::array<std::uint8_t, 64000> shown_index_{};  // the last image's picture and palette
    std::array<std::uint8_t, 768> shown_rgb_{};
    std::vector<std::uint8_t> changed_;  // per pixel of the image's rectangle: its colour changed
    std::uint64_t first_dot_ = 0, emitted_cs_ = 0;
};

}  // namespace

std::unique_ptr<pc_host::Recorder> make_gif_recorder(const std::string& path, RecordSize size) {
    return std::make_unique<GifRecorder>(path, size);
}
