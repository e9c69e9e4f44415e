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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "pc/display/crt_look.h"
#include "pc/record/recorders.h"
#include "pc/record/video_module.h"
#include "pc/record/yuv420.h"
#include "pc/timing.h"

namespace {

constexpr int IO_BUFFER = 1 << 16;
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
        if (!failed_) encode(nullptr);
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
        const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
        if (!codec) return fail(std::string("this FFmpeg has no ") + codec_name + " encoder");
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
        codec_ctx_ = avcodec_alloc_context3(codec);
        if (!stream_ || !codec_ctx_) return fail("the video could not be begun");
        codec_ctx_->width = width_;
        codec_ctx_->height = height_;
        // One tick a retrace: each picture's time is its retrace's.
        codec_ctx_->time_base = AVRational{int(pc_timing::FRAME_DOTS), int(pc_timing::DOTS_PER_SECOND)};
        codec_ctx_->framerate = AVRational{int(pc_timing::DOTS_PER_SECOND), int(pc_timing::FRAME_DOTS)};
        codec_ctx_->pix_fmt = AV_PIX_FMT_YUV420P;  // what every browser plays
        codec_ctx_->gop_size = 350;                // a key picture at least every five seconds
        // BT.709, limited range, said in the stream so players convert back the same way.
        codec_ctx_->colorspace = AVCOL_SPC_BT709;
        codec_ctx_->color_primaries = AVCOL_PRI_BT709;
        codec_ctx_->color_trc = AVCOL_TRC_BT709;
        codec_ctx_->color_range = AVCOL_RANGE_MPEG;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (webm_) {
            // Constant quality, quick enough to keep up with a run.
            codec_ctx_->bit_rate = 0;
            av_dict_set(&options, "crf", "10", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            codec_ctx_->gop_size = 70;  // realtime coding drifts from the picture: a key picture every second
        } else {
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "tune", "animation", 0);
            av_dict_set(&options, "crf", "8", 0);
        }
        // As many threads as make the coding quicker, no more (measured at
        // 1600 x 1200: VP9 gains to eight; x264 to six, and beyond that its
        // pictures grow and each thread costs memory).
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        codec_ctx_->thread_count = int(std::min(webm_ ? 8u : 6u, cores));
        const int opened = avcodec_open2(codec_ctx_, codec, &options);
        av_dict_free(&options);
        if (opened < 0)
            return fail("the " + std::string(codec_name) + " encoder could not be opened (" + av_message(opened) + ")");
        if (avcodec_parameters_from_context(stream_->codecpar, codec_ctx_) < 0)
            return fail("the video could not be begun");
        stream_->time_base = codec_ctx_->time_base;
        stream_->avg_frame_rate = codec_ctx_->framerate;
        AVDictionary* muxing = nullptr;
        if (streamed && !webm_) av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        if (streamed && webm_) av_dict_set(&muxing, "live", "1", 0);
        const int header = avformat_write_header(format_, &muxing);
        av_dict_free(&muxing);
        if (header < 0) return fail("the video could not be begun (" + av_message(header) + ")");
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return fail("out of memory");
        frame_->format = codec_ctx_->pix_fmt;
        frame_->width = width_;
        frame_->height = height_;
        if (av_frame_get_buffer(frame_, 0) < 0) return fail("out of memory");
        return true;
    }

    // The picture enlarged in whole blocks (rows 6 or 2-3 times down) into
    // the encoder at `pts`: in YUV straight from its indices and palette,
    // or, with the CRT look, as RGB first.
    void send(const Frame& f, std::int64_t pts) {
        if (failed_) return;
        if (av_frame_make_writable(frame_) < 0) {
            fail("out of memory");
            return;
        }
        std::uint8_t* const planes[3] = {frame_->data[0], frame_->data[1], frame_->data[2]};
        const int strides[3] = {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]};
        if (!crt_) {
            indexed_to_yuv420_bt709(f.index.data(), f.rgb.data(), width_, height_, planes, strides);
        } else {
            rgb_.resize(std::size_t(width_) * std::size_t(height_) * 3);
            for (int y = 0; y < height_; ++y) {
                const std::uint8_t* src = &f.index[std::size_t(y * Frame::H / height_) * Frame::W];
                std::uint8_t* out = &rgb_[std::size_t(y) * std::size_t(width_) * 3];
                if (y > 0 && (y - 1) * Frame::H / height_ == y * Frame::H / height_) {
                    std::memcpy(out, out - std::size_t(width_) * 3, std::size_t(width_) * 3);  // the row above again
                    continue;
                }
                for (int x = 0; x < width_; ++x) {
                    const std::uint8_t* c = &f.rgb[std::size_t(src[x * Frame::W / width_]) * 3];
                    std::uint8_t* o = out + std::size_t(x) * 3;
                    o[0] = c[0];
                    o[1] = c[1];
                    o[2] = c[2];
                }
            }
            look_.resize(width_, height_, CrtLook::Layout::Rgb24);
            look_.apply(rgb_.data(), std::ptrdiff_t(width_) * 3);
            rgb_to_yuv420_bt709(rgb_.data(), width_, height_, planes, strides);
        }
        frame_->pts = pts;
        last_pts_ = pts;
        sent_any_ = true;
        encode(frame_);
    }

    void encode(AVFrame* frame) {
        int r = avcodec_send_frame(codec_ctx_, frame);
        if (r < 0) {
            fail("the encoder failed (" + av_message(r) + ")");
            return;
        }
        while ((r = avcodec_receive_packet(codec_ctx_, packet_)) == 0) {
            av_packet_rescale_ts(packet_, codec_ctx_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            r = av_interleaved_write_frame(format_, packet_);
            if (r < 0) {
                fail("the video could not be written (" + av_message(r) + ")");
                return;
            }
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) fail("the encoder failed (" + av_message(r) + ")");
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
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_ctx_);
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
    CrtLook look_;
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
    AVCodecContext* codec_ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<std::uint8_t> rgb_;
};

}  // namespace

// The module's face (pc/record/video_module.h): what the hosts look up in it.
extern "C" TREDICI_VIDEO_EXPORT const char* tredici_video_version() { return TREDICI_VERSION; }
extern "C" TREDICI_VIDEO_EXPORT unsigned long tredici_video_frame_size() { return sizeof(Frame); }
extern "C" TREDICI_VIDEO_EXPORT pc_host::Recorder* tredici_video_recorder(const char* path, int size, int crt) {
    return new VideoRecorder(path, RecordSize(size), crt != 0);
}
