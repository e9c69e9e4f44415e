/*
 * Codes a run of pictures with FFmpeg on a worker thread, with one queue for pictures in and one
 * for packets out. send() queues copies of the frames; run() takes them one at a time and converts
 * and encodes them outside the lock, and code() queues the packets for take(). One mutex guards
 * both queues and the flags, and one condition variable signals in both directions. open() has to
 * succeed before anything is sent, and close_input() has to follow the last picture: until then
 * the thread waits for more and the packets the encoder holds back are not flushed.
 */
#include "pc/record/video_segment.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cstring>

#include "pc/record/yuv420.h"
#include "pc/timing.h"

namespace {

std::string av_message(int error) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, buf, sizeof buf);
    return buf;
}

}  // namespace

// On failure the thread has not been started, and the destructor frees whatever was made by then.
bool VideoSegment::open(VideoCoding& coding, std::string& why) {
    coding_ = coding;
    ctx_ = avcodec_alloc_context3(coding.codec);
    frame_ = av_frame_alloc();
    if (!ctx_ || !frame_) {
        why = "out of memory";
        return false;
    }
    ctx_->width = coding.width;
    ctx_->height = coding.height;
    // One tick a retrace: each picture's time is its retrace's.
    ctx_->time_base = AVRational{int(pc_timing::FRAME_DOTS), int(pc_timing::DOTS_PER_SECOND)};
    // Handed back through the caller's `coding`, because the recorder rescales every packet's
    // times from this clock to the stream's.
    coding.time_base = ctx_->time_base;
    ctx_->framerate = AVRational{int(pc_timing::DOTS_PER_SECOND), int(pc_timing::FRAME_DOTS)};
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;  // what every browser plays
    // BT.709, limited range, said in the stream so players convert back the same way.
    ctx_->colorspace = AVCOL_SPC_BT709;
    ctx_->color_primaries = AVCOL_PRI_BT709;
    ctx_->color_trc = AVCOL_TRC_BT709;
    ctx_->color_range = AVCOL_RANGE_MPEG;
    // The headers then go into the context's extradata, which the recorder compares from stretch
    // to stretch.
    if (coding.global_header) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (coding.webm) {
        // Constant quality, quick enough to keep up with a run.
        ctx_->bit_rate = 0;
        // libvpx takes crf as constant quality only with a bit rate of 0; with another rate it
        // would be held to that rate.
        av_dict_set(&options, "crf", "10", 0);
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        ctx_->gop_size = 70;  // realtime coding drifts from the picture: a key picture every second
    } else {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "animation", 0);
        av_dict_set(&options, "crf", "8", 0);
        // Not reached in practice: the recorder begins a new stretch, and so a new key picture,
        // after 120 pictures.
        ctx_->gop_size = 350;
    }
    ctx_->thread_count = coding.threads;
    const int opened = avcodec_open2(ctx_, coding.codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        why = "the " + std::string(coding.codec->name) + " encoder could not be opened (" + av_message(opened) + ")";
        return false;
    }
    frame_->format = ctx_->pix_fmt;
    frame_->width = coding.width;
    frame_->height = coding.height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        why = "out of memory";
        return false;
    }
    // Started last, when the context and the frame are complete. The recorder reads context()
    // before it sends the first picture, while this thread still only waits.
    thread_ = std::thread([this] { run(); });
    return true;
}

VideoSegment::~VideoSegment() {
    if (thread_.joinable()) {
        {
            // Set under the lock, or the change could fall between run()'s test and its sleep and
            // the wake-up be lost. The join comes before the frees, since the thread uses the
            // context and the frame until it ends.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    for (AVPacket*& p : out_) av_packet_free(&p);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
}

void VideoSegment::send(const Frame& f, std::int64_t pts) {
    // The frame is copied before the lock is taken, so the coding thread is not held up by the
    // copy.
    auto picture = std::make_unique<Picture>(Picture{f, pts});
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_) return;  // the encoder failed: take() says so
    in_.push_back(std::move(picture));
    ++pictures_;
    changed_.notify_all();
}

void VideoSegment::close_input() {
    std::lock_guard<std::mutex> lock(mutex_);
    input_closed_ = true;
    changed_.notify_all();
}

bool VideoSegment::take(std::vector<AVPacket*>& packets, bool wait, std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) changed_.wait(lock, [&] { return !out_.empty() || done_; });
    packets.insert(packets.end(), out_.begin(), out_.end());
    out_.clear();
    error = error_;
    // `done_` is set after the last packet is queued, and both are read under one lock, so true
    // means no packet will follow.
    return done_;
}

void VideoSegment::run() {
    while (true) {
        std::unique_ptr<Picture> next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !in_.empty() || input_closed_ || stopping_; });
            // Tested before the queue: a stretch being destroyed drops its waiting pictures, while
            // a closed one codes them all first.
            if (stopping_) break;
            if (in_.empty()) break;  // closed, and everything coded
            next = std::move(in_.front());
            in_.pop_front();
            changed_.notify_all();
        }
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before convert() writes over it.
        if (av_frame_make_writable(frame_) < 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = "out of memory";
            break;
        }
        convert(next->frame);
        frame_->pts = next->pts;
        if (!code(frame_)) break;
    }
    bool flush = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flush = !stopping_ && error_.empty();
    }
    if (flush) code(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
}

bool VideoSegment::code(AVFrame* frame) {
    int r = avcodec_send_frame(ctx_, frame);
    // Every packet that is ready is taken after each picture, so the encoder has room for the next
    // one. One picture may give no packet or several.
    while (r >= 0) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) {
            r = AVERROR(ENOMEM);
            break;
        }
        r = avcodec_receive_packet(ctx_, packet);
        if (r < 0) {
            av_packet_free(&packet);
            break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        out_.push_back(packet);
        changed_.notify_all();
    }
    // EAGAIN means the encoder wants another picture, EOF that the flush is complete; both are
    // normal ends of the loop.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = "the encoder failed (" + av_message(r) + ")";
    return false;
}

// The picture enlarged in whole blocks (rows 6 or 2-3 times down): in YUV
// straight from its indices and palette, or, with the CRT look, as RGB first.
void VideoSegment::convert(const Frame& f) {
    const int width = coding_.width, height = coding_.height;
    std::uint8_t* const planes[3] = {frame_->data[0], frame_->data[1], frame_->data[2]};
    const int strides[3] = {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]};
    if (!coding_.crt) {
        indexed_to_yuv420_bt709(f.index.data(), f.rgb.data(), width, height, planes, strides);
        return;
    }
    rgb_.resize(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = &f.index[std::size_t(y * Frame::H / height) * Frame::W];
        std::uint8_t* out = &rgb_[std::size_t(y) * std::size_t(width) * 3];
        // At 480 rows, output rows 0 to 2 show source row 0 and rows 3 and 4 show row 1, so rows
        // 1, 2 and 4 are copies.
        if (y > 0 && (y - 1) * Frame::H / height == y * Frame::H / height) {
            std::memcpy(out, out - std::size_t(width) * 3, std::size_t(width) * 3);  // the row above again
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* c = &f.rgb[std::size_t(src[x * Frame::W / width]) * 3];
            std::uint8_t* o = out + std::size_t(x) * 3;
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
        }
    }
    // The look works in place on the enlarged picture, so it has to come after the blocks are laid
    // out and before the conversion.
    look_.resize(width, height, CrtLook::Layout::Rgb24);
    look_.apply(rgb_.data(), std::ptrdiff_t(width) * 3);
    rgb_to_yuv420_bt709(rgb_.data(), width, height, planes, strides);
}
