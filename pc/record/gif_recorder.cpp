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
#include <memory>
#include <string>

#include "files/output_file.h"
#include "pc/record/gif_coding.h"
#include "pc/record/gif_image.h"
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
        if (f.picture_version == pending_version_) return;
        if (mode_left_) {
            mode_left_ = false;
            if (f.index == pending_->index && f.rgb == pending_->rgb) {
                pending_version_ = f.picture_version;
                return;
            }
        }
        if (cs_at(f.dot) < emitted_cs_ + MIN_DELAY_CS) {
            // Too short to show on its own: the newer picture takes its place and its time.
            pending_->index = f.index;  // not yet handed to a coding thread: kept in place
            pending_->rgb = f.rgb;
            pending_version_ = f.picture_version;
            return;
        }
        emit(cs_at(f.dot) - emitted_cs_);
        hold(f);
    }

    void finish() override {
        if (!gif_ && !failed_ && have_blank_) start(blank_);  // nothing but a blank screen: that, then
        if (!gif_ || failed_) {
            abandon();
            return;
        }
        if (pending_valid_) {
            std::uint64_t end = cs_at(pending_dot_ + FRAME_DOTS);
            emit(std::max(MIN_DELAY_CS, end > emitted_cs_ ? end - emitted_cs_ : 0));
        }
        while (!failed_ && !images_.empty()) write_first();
        if (failed_) return;
        int error = 0;
        bool ok = EGifCloseFile(gif_, &error) == GIF_OK && !failed_;
        gif_ = nullptr;
        constexpr std::size_t GLOBAL_TABLE_AT = 13;  // after the signature and the screen's descriptor
        if (ok && holding_) {
            // The whole file is here: its palette as the images used it,
            // only as long as their codes reach.
            const std::size_t entries = std::size_t(1) << global_bits_;
            held_[10] = std::uint8_t((held_[10] & 0xF8) | (global_bits_ - 1));
            held_.erase(held_.begin() + GLOBAL_TABLE_AT + std::ptrdiff_t(3 * entries),
                        held_.begin() + GLOBAL_TABLE_AT + 768);
            std::memcpy(&held_[GLOBAL_TABLE_AT], global_.rgb().data(), 3 * entries);
            ok = out_.write(held_.data(), held_.size());
        } else if (ok && grown_) {
            // The palette as the images have used it, over the first picture's in the header.
            ok = out_.seek(std::int64_t(GLOBAL_TABLE_AT)) && out_.write(global_.rgb().data(), global_.rgb().size());
        }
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
        gif_ = EGifOpen(this, &GifRecorder::output, &error);
        if (!gif_) return fail();
        EGifSetGifVersion(gif_, true);
        ColorMapObject* global = gif_palette_of(f.rgb);
        bool ok = global && EGifPutScreenDesc(gif_, out_w_, out_h_, 8, 0, global) == GIF_OK;
        global_.set(f.rgb);
        GifFreeMapObject(global);
        // A file can have its header's palette written at the end; a FIFO cannot.
        growing_ = !out_.in_place();
        snapshot_ = std::make_shared<GifGlobalPalette>(global_);
        // Loop for ever.
        static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif_, sizeof app, app) == GIF_OK &&
             EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
        if (!ok) return fail();
        first_dot_ = f.dot;
        hold(f);
        pending_valid_ = true;
    }

    // `f` as the picture waiting: the one copy of its pixels the recorder makes.
    void hold(const Frame& f) {
        pending_ = std::make_shared<GifPicture>();
        pending_->index = f.index;
        pending_->rgb = f.rgb;
        pending_version_ = f.picture_version;
        pending_dot_ = f.dot;
    }

    // The pending picture as the next image, made on the coding threads
    // from it and the picture before; written in order, up to eight images a
    // coding thread behind, so that an image slower than the rest seldom
    // keeps the PC waiting.
    void emit(std::uint64_t delay) {
        if (failed_) return;
        std::shared_ptr<const GifPicture> now = pending_;
        auto image = std::make_shared<GifImage>();
        // The global palette as it stands for this image: each job reads its
        // own copy, which later images' colours leave as it is.
        if (growing_ && global_.take_colours_of(*now, shown_.get())) {
            snapshot_ = std::make_shared<GifGlobalPalette>(global_);
            grown_ = true;
        }
        std::shared_ptr<const GifGlobalPalette> global = snapshot_;
        std::shared_ptr<const GifPicture> before = shown_;
        const int w = out_w_, h = out_h_;
        Image next;
        next.delay = delay;
        next.image = image;
        next.made = coding_.run([now, before, global, w, h, image] {
            make_gif_image(*now, before.get(), *global, w, h, *image);
            return CodingThreads::Bytes{};
        });
        shown_ = std::move(now);
        images_.push_back(std::move(next));
        while (!failed_ && images_.size() > 4 * coding_.capacity()) write_first();
        emitted_cs_ += delay;
    }

    // The oldest image on its way, into the file.
    void write_first() {
        Image next = std::move(images_.front());
        images_.pop_front();
        next.made.get();
        const GifImage& image = *next.image;
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = int(std::min<std::uint64_t>(next.delay, 65535));
        gcb.TransparentColor = image.transparent >= 0 ? image.transparent : NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const int ext_size = int(EGifGCBToExtension(&gcb, ext));
        bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, ext_size, ext) == GIF_OK && put_image(image);
        if (!image.local) global_bits_ = std::max(global_bits_, image.code_size);
        if (image.local) GifFreeMapObject(image.local);
        next.image->local = nullptr;
        if (!ok) fail();
    }

    // The image itself, written here: giflib would start its codes as wide
    // as the palette's entries, and an image in the global palette often
    // needs only its lowest entries (each code a bit or more shorter).
    bool put_image(const GifImage& image) {
        std::vector<std::uint8_t> head;
        auto word = [&](int v) {
            head.push_back(std::uint8_t(v));
            head.push_back(std::uint8_t(v >> 8));
        };
        head.push_back(0x2C);  // an image descriptor
        word(image.left);
        word(image.top);
        word(image.width);
        word(image.height);
        const ColorMapObject* local = image.local;
        head.push_back(local ? std::uint8_t(0x80 | (local->BitsPerPixel - 1)) : 0);
        if (local)
            for (int i = 0; i < local->ColorCount; ++i) {
                const GifColorType& c = local->Colors[i];
                head.insert(head.end(), {c.Red, c.Green, c.Blue});
            }
        head.push_back(std::uint8_t(image.code_size));
        static const std::uint8_t no_more_blocks = 0;
        return put(head.data(), head.size()) && put(image.blocks.data(), image.blocks.size()) &&
               put(&no_more_blocks, 1);
    }

    // Bytes for the file. The first HOLD_MAX are held, so that a short
    // recording (where the palette's 768 bytes would count) can have a
    // header with no more of the palette than its codes reach.
    bool put(const std::uint8_t* data, std::size_t n) {
        if (!holding_) return out_.write(data, n);
        held_.insert(held_.end(), data, data + n);
        if (held_.size() <= HOLD_MAX) return true;
        holding_ = false;
        const bool ok = out_.write(held_.data(), held_.size());
        std::vector<std::uint8_t>().swap(held_);
        return ok;
    }

    static int output(GifFileType* gif, const GifByteType* data, int n) {
        auto* self = static_cast<GifRecorder*>(gif->UserData);
        return n >= 0 && self->put(data, std::size_t(n)) ? n : 0;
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
        for (Image& next : images_) {
            next.made.wait();  // its job may be making it still
            if (next.image->local) GifFreeMapObject(next.image->local);
        }
        images_.clear();
        if (gif_) {
            int error = 0;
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
    static constexpr std::size_t HOLD_MAX = std::size_t(64) * 1024;
    bool holding_ = true;
    std::vector<std::uint8_t> held_;  // the file so far, while holding_
    int global_bits_ = 1;             // the widest first code of an image in the global palette
    GifFileType* gif_ = nullptr;
    bool failed_ = false;
    bool pending_valid_ = false;
    bool mode_left_ = false;  // the program has been in another mode since the pending picture
    // The picture waiting to be written (its time is known once the next one comes).
    std::shared_ptr<GifPicture> pending_;
    std::uint64_t pending_version_ = 0, pending_dot_ = 0;
    // An image made or being made, and how long it shows.
    struct Image {
        std::uint64_t delay = 0;
        std::shared_ptr<GifImage> image;
        std::future<CodingThreads::Bytes> made;
    };
    GifCoding coding_;
    std::deque<Image> images_;
    GifGlobalPalette global_;
    std::shared_ptr<const GifGlobalPalette> snapshot_;  // global_ as the images now being made see it
    bool growing_ = false, grown_ = false;
    std::shared_ptr<const GifPicture> shown_;  // the last image's picture and palette; null before the first
    std::uint64_t first_dot_ = 0, emitted_cs_ = 0;
};

}  // namespace

std::unique_ptr<pc_host::Recorder> make_gif_recorder(const std::string& path, RecordSize size) {
    return std::make_unique<GifRecorder>(path, size);
}
