// Recording the scanout as an animated GIF: each frame with its own palette
// when it changes, only the changed rectangle when the palette stays, true
// timing in the format's 10 ms steps with the remainder carried, identical
// frames merged. Written through the safe output file: complete or not at all.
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
    GifRecorder(std::string path, RecordSize size) : path_(std::move(path)), enlarged_(size == RecordSize::FourThree) {}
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
        // The same picture goes on (the pointer, which recordings leave out, aside).
        if (f.version == pending_.version || (f.index == pending_.index && f.rgb == pending_.rgb)) return;
        if (cs_at(f.dot) < emitted_cs_ + MIN_DELAY_CS) {
            // Too short to show on its own: the newer picture takes its place and its time.
            pending_.index = f.index;
            pending_.rgb = f.rgb;
            pending_.version = f.version;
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
    bool failed() const override { return failed_; }

private:
    std::uint64_t cs_at(std::uint64_t dot) const { return (dot - first_dot_) * 100 / DOTS_PER_SECOND; }

    void start(const Frame& f) {
        int error = 0;
        if (!out_.open(path_)) return fail();
        gif_ = EGifOpen(&out_, &GifRecorder::output, &error);
        if (!gif_) return fail();
        EGifSetGifVersion(gif_, true);
        ColorMapObject* global = palette_of(f);
        bool ok =
            global && EGifPutScreenDesc(gif_, enlarged_ ? 640 : 320, enlarged_ ? 480 : 200, 8, 0, global) == GIF_OK;
        global_rgb_ = f.rgb;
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

    // Writes the pending frame, shown for `delay` hundredths of a second.
    void emit(std::uint64_t delay) {
        if (failed_) return;
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = int(std::min<std::uint64_t>(delay, 65535));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        std::size_t n = EGifGCBToExtension(&gcb, ext);
        // With the palette of the frame before, only the changed rectangle.
        int left = 0, top = 0, right = 319, bottom = 199;
        if (emitted_any_ && pending_.rgb == shown_.rgb) changed_rect(left, top, right, bottom);
        Image image;
        std::copy(ext, ext + n, image.ext);
        image.ext_size = int(n);
        image.local = pending_.rgb == global_rgb_ ? nullptr : palette_of(pending_);
        std::vector<std::uint8_t> pixels;
        if (!enlarged_) {
            image.left = left;
            image.top = top;
            image.width = right - left + 1;
            image.height = bottom - top + 1;
            for (int y = top; y <= bottom; ++y)
                pixels.insert(pixels.end(), &pending_.index[y * 320 + left], &pending_.index[y * 320 + right + 1]);
        } else {
            // 640 x 480, sharp: each pixel twice across, each row two or three
            // times down (the 4:3 of the window, in whole pixels).
            int top_out = (top * 480 + 199) / 200, bottom_out = ((bottom + 1) * 480 + 199) / 200 - 1;
            image.left = 2 * left;
            image.top = top_out;
            image.width = 2 * (right - left + 1);
            image.height = bottom_out - top_out + 1;
            pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
            for (int y = top_out; y <= bottom_out; ++y) {
                const std::uint8_t* row = &pending_.index[std::size_t(y * 200 / 480) * 320];
                for (int x = 0; x < image.width; ++x) pixels.push_back(row[(image.left + x) / 2]);
            }
        }
        // Coded on the coding threads; written in order, a few images behind.
        image.blocks = coding_.code(std::move(pixels), image.width);
        images_.push_back(std::move(image));
        while (!failed_ && images_.size() > coding_.capacity()) write_first();
        emitted_cs_ += delay;
        shown_ = pending_;
        emitted_any_ = true;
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

    void changed_rect(int& left, int& top, int& right, int& bottom) const {
        left = 320;
        top = 200;
        right = -1;
        bottom = -1;
        for (int y = 0; y < 200; ++y) {
            const std::uint8_t* a = &pending_.index[std::size_t(y) * 320];
            const std::uint8_t* b = &shown_.index[std::size_t(y) * 320];
            if (std::memcmp(a, b, 320) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            int l = 0, r = 319;
            while (a[l] == b[l]) ++l;
            while (a[r] == b[r]) --r;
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
    bool enlarged_;
    Frame blank_;
    bool have_blank_ = false;
    files::OutputFile out_;
    GifFileType* gif_ = nullptr;
    bool failed_ = false;
    bool pending_valid_ = false, emitted_any_ = false;
    Frame pending_, shown_;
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
    std::uint64_t first_dot_ = 0, emitted_cs_ = 0;
};

}  // namespace

std::unique_ptr<pc_host::Recorder> make_gif_recorder(const std::string& path, RecordSize size) {
    return std::make_unique<GifRecorder>(path, size);
}
