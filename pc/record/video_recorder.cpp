// Recording the scanout as a video that browsers play: H.264 in MP4 or VP9
// in WebM, through FFmpeg's libraries. Each picture is sent once, when it
// changes, stamped with its retrace (70.086 a second), so the video keeps the
// display's true timing; every picture pixel is a whole block of the video's
// pixels. Written through the safe output file: complete or not at all.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "pc/record/recorders.h"
#include "pc/record/usable_cores.h"
#include "pc/record/video_module.h"
#include "pc/record/video_segment.h"

namespace {

constexpr int IO_BUFFER = 1 << 16;
// Each encoder's threads (x264 and VP9 gain little beyond two or three at
// 1600 x 1200), the stretches coded side by side at most (each encoder takes
// 150-250 MB), and the pictures in a stretch: a WebM has a key picture every
// 70 anyway; an MP4's key picture every 120 keeps it smaller than the ffmpeg
// command line's with its key picture every 250, and lets six stretches of
// a run of a minute or less be coded side by side.
constexpr int THREADS_EACH = 2, SIDE_BY_SIDE = 6;
// Blocks from this size on are mapped and given back when freed. Left to
// itself, glibc raises the threshold to the largest block freed, so the
// encoders' picture buffers (each stretch's encoder makes and frees its
// own) came from the heaps of the threads that made them and stayed there:
// a recording's memory grew with its length (0.90 GB at 5,000 retraces,
// 1.24 GB at 40,000; with the threshold fixed, 0.90 GB at both).
constexpr int MAPPED_FROM = 256 * 1024;
constexpr int WEBM_STRETCH = 70, MP4_STRETCH = 120;
// The write callback's data became const in FFmpeg 7 (libavformat 61).
#if LIBAVFORMAT_VERSION_MAJOR < 61
using WriteData = std::uint8_t*;
#else
using WriteData = const std::uint8_t*;
#endif

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string av_message(int error) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, buf, sizeof buf);
    return buf;
}

class VideoRecorder : public pc_host::Recorder {
public:
    VideoRecorder(std::string path, RecordSize size, bool crt) : path_(std::move(path)), crt_(crt) {
        // 4:3 exactly: 1600 x 1200 (each pixel 5 x 6; also for native), or 640 x 480 when asked.
        if (size == RecordSize::FourThree) width_ = 640, height_ = 480;
        webm_ = ends_with(path_, ".webm");
    }
    ~VideoRecorder() override { abandon(); }

    void present(const Frame& f) override {
        if (f.mode != 0x13 || failed_) return;
        if (!started_) {
            // The video begins with the first picture that shows something,
            // not with the blank screen of the mode switch.
            if (std::all_of(f.index.begin(), f.index.end(), [&](std::uint8_t v) { return v == f.index[0]; })) return;
            if (!start()) return;
            first_number_ = f.number;
        }
        last_number_ = std::max(last_number_, f.number);
        // A picture that repeats the one before is not sent again; only back
        // in mode 13h from another are the pixels looked at.
        if (sent_any_ && f.picture_version == sent_version_) return;
        if (sent_any_ && mode_left_) {
            mode_left_ = false;
            if (f.index == last_.index && f.rgb == last_.rgb) {
                sent_version_ = f.picture_version;
                return;
            }
        }
        const std::int64_t pts = std::int64_t(f.number - first_number_);
        if (sent_any_ && pts <= last_pts_) {
            // The end picture (between retraces) takes the next retrace's time.
            if (f.at_retrace) return;
        }
        send(f, sent_any_ ? std::max(pts, last_pts_ + 1) : pts);
        sent_version_ = f.picture_version;
        last_.index = f.index;
        last_.rgb = f.rgb;
    }

    void finish() override {
        if (!started_ || failed_) {
            abandon();
            return;
        }
        // The last picture lasts to the end of the run: sent once more at
        // the last retrace, so that the video is as long as the run.
        const std::int64_t end = std::int64_t(last_number_ - first_number_);
        if (sent_any_ && end > last_pts_) send(last_, end);
        if (!failed_) segments_.back()->close_input();
        while (!failed_ && !segments_.empty()) finish_first();
        if (!failed_) {
            const int r = av_write_trailer(format_);
            if (r < 0) fail("the video could not be completed (" + av_message(r) + ")");
        }
        if (!failed_) {
            avio_flush(io_);
            if (io_->error < 0 || out_.failed()) fail("");
        }
        if (failed_) return;
        close();
        if (!out_.commit()) fail("");
    }

    void mode_changed(int mode) override {
        if (mode != 0x13) mode_left_ = true;
    }
    bool failed() const override { return failed_; }

private:
    bool start() {
        started_ = true;
        av_log_set_level(AV_LOG_ERROR);  // the encoders' own statistics are not the program's messages

        const char* codec_name = webm_ ? "libvpx-vp9" : "libx264";
        coding_.codec = avcodec_find_encoder_by_name(codec_name);
        if (!coding_.codec) return fail(std::string("this FFmpeg has no ") + codec_name + " encoder");
        if (!out_.open(path_)) return fail("");
        if (avformat_alloc_output_context2(&format_, nullptr, webm_ ? "webm" : "mp4", nullptr) < 0 || !format_)
            return fail("the video could not be begun");
        auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER));
        // A FIFO or a device cannot be gone back in: the muxers are told so
        // (no seek function), and write what needs no going back: a WebM
        // without its index and sizes, an MP4 in fragments.
        const bool streamed = out_.in_place();
        io_ = avio_alloc_context(buffer, IO_BUFFER, 1, this, nullptr, &VideoRecorder::write_packet,
                                 streamed ? nullptr : &VideoRecorder::seek_packet);
        if (!io_) return fail("the video could not be begun");
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        stream_ = avformat_new_stream(format_, nullptr);
        if (!stream_) return fail("the video could not be begun");
        coding_.webm = webm_;
        coding_.global_header = (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
        coding_.crt = crt_;
        coding_.width = width_;
        coding_.height = height_;
        // Stretches coded side by side, each encoder on a few threads: a
        // half more threads than the cores this process may run on, as each
        // encoder waits on itself now and then (on 8 cores, six encoders
        // took 0.95 of the time of four for MP4, 0.88 for WebM).
        const int cores = int(usable_cores());
        coding_.threads = std::min(cores, THREADS_EACH);
        side_by_side_ = std::clamp(cores * 3 / 4, 1, SIDE_BY_SIDE);
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, MAPPED_FROM);
#endif
        if (!begin_segment()) return false;
        const AVCodecContext* first = segments_.front()->context();
        if (avcodec_parameters_from_context(stream_->codecpar, first) < 0) return fail("the video could not be begun");
        reorder_ = first->has_b_frames;
        stream_->time_base = first->time_base;
        stream_->avg_frame_rate = first->framerate;
        AVDictionary* muxing = nullptr;
        if (streamed && !webm_) av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        if (streamed && webm_) av_dict_set(&muxing, "live", "1", 0);
        const int header = avformat_write_header(format_, &muxing);
        av_dict_free(&muxing);
        if (header < 0) return fail("the video could not be begun (" + av_message(header) + ")");
        return true;
    }

    // A new stretch, once fewer than the side-by-side number are still
    // being coded or written.
    bool begin_segment() {
        if (!segments_.empty()) segments_.back()->close_input();
        while (!failed_ && int(segments_.size()) >= side_by_side_) finish_first();
        if (failed_) return false;
        auto segment = std::make_unique<VideoSegment>();
        std::string why;
        if (!segment->open(coding_, why)) return fail(why);
        const AVCodecContext* c = segment->context();
        // Joined stretches share the container's one copy of the stream headers.
        const std::vector<std::uint8_t> headers(c->extradata, c->extradata + c->extradata_size);
        if (!opened_any_) headers_ = headers;
        if (headers != headers_) return fail("the encoders' stream headers differ");
        opened_any_ = true;
        segments_.push_back(std::move(segment));
        return true;
    }

    void send(const Frame& f, std::int64_t pts) {
        if (failed_) return;
        if (segments_.back()->pictures() >= (webm_ ? WEBM_STRETCH : MP4_STRETCH) && !begin_segment()) return;
        segments_.back()->send(f, pts);
        last_pts_ = pts;
        sent_any_ = true;
        write_ready();
    }

    // Writes what the stretches have coded, in order, without waiting.
    void write_ready() {
        while (!failed_ && !segments_.empty()) {
            if (!write_from(*segments_.front(), false)) return;
            segments_.pop_front();
        }
    }

    // Waits for the first stretch to be coded whole, writing as it comes.
    void finish_first() {
        while (!failed_ && !write_from(*segments_.front(), true)) {}
        if (!failed_) segments_.pop_front();
    }

    // True once the stretch is done and written.
    bool write_from(VideoSegment& segment, bool wait) {
        std::vector<AVPacket*> packets;
        std::string error;
        const bool done = segment.take(packets, wait, error);
        for (AVPacket*& p : packets) {
            if (!failed_) write(p);
            av_packet_free(&p);
        }
        if (!error.empty()) fail(error);
        return done && !failed_;
    }

    // Each stretch's encoder stamped its own packets' decoding times; joined,
    // the decoding times are the presentation times in order, `reorder_`
    // packets behind (the first stretch's first few kept as its encoder
    // gave them), which is what one encoder would have given.
    void write(AVPacket* p) {
        times_.push(p->pts);
        if (written_++ >= reorder_) {
            p->dts = times_.top();
            times_.pop();
        }
        p->stream_index = stream_->index;
        av_packet_rescale_ts(p, coding_.time_base, stream_->time_base);
        const int r = av_interleaved_write_frame(format_, p);
        if (r < 0) fail("the video could not be written (" + av_message(r) + ")");
    }

    static int write_packet(void* opaque, WriteData data, int n) {
        auto* self = static_cast<VideoRecorder*>(opaque);
        return n >= 0 && self->out_.write(data, std::size_t(n)) ? n : AVERROR(EIO);
    }

    static std::int64_t seek_packet(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<VideoRecorder*>(opaque);
        if (whence & AVSEEK_SIZE) return -1;  // not known: the muxer does without
        whence &= ~AVSEEK_FORCE;
        std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? self->out_.tell() + offset : -1;
        if (to < 0 || !self->out_.seek(to)) return AVERROR(EIO);
        return to;
    }

    bool fail(const std::string& what) {
        if (!failed_) {
            const std::string why = out_.failed() ? out_.error() : files::quoted(path_) + ": " + what;
            std::fprintf(stderr, "tredici: could not write %s\n", why.c_str());
        }
        failed_ = true;
        abandon();
        return false;
    }

    void close() {
        segments_.clear();
        if (format_) avformat_free_context(format_);
        format_ = nullptr;
        stream_ = nullptr;
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    void abandon() {
        close();
        out_.abandon();
    }

    std::string path_;
    bool crt_;
    bool webm_ = false;
    int width_ = 1600, height_ = 1200;
    files::OutputFile out_;
    bool started_ = false, failed_ = false, sent_any_ = false;
    bool mode_left_ = false;  // the program has been in another mode since the last picture sent
    std::uint64_t first_number_ = 0, last_number_ = 0, sent_version_ = 0;
    std::int64_t last_pts_ = -1;
    Frame last_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* stream_ = nullptr;
    VideoCoding coding_;
    int side_by_side_ = 1;
    std::deque<std::unique_ptr<VideoSegment>> segments_;  // the stretches not yet written whole, in order
    std::vector<std::uint8_t> headers_;                   // the stream headers of the first encoder
    bool opened_any_ = false;
    int reorder_ = 0;  // how far presentation order runs ahead of coding
    long long written_ = 0;
    std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> times_;
};

}  // namespace

// The module's face (pc/record/video_module.h): what the hosts look up in it.
extern "C" TREDICI_VIDEO_EXPORT const char* tredici_video_version() { return TREDICI_VERSION; }
extern "C" TREDICI_VIDEO_EXPORT unsigned long tredici_video_frame_size() { return sizeof(Frame); }
extern "C" TREDICI_VIDEO_EXPORT pc_host::Recorder* tredici_video_recorder(const char* path, int size, int crt) {
    return new VideoRecorder(path, RecordSize(size), crt != 0);
}
