// A stretch of the video from a key picture on, coded by an encoder of its
// own on a thread of its own. Stretches follow one another and are coded side
// by side (an encoder's own threads gain little beyond a few at this size),
// and each begins with a key picture, so their packets joined in order are
// one stream. The pictures come in as the program's frames (palette indices
// and colours) and are enlarged and converted to YUV on the stretch's thread.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/display/crt_look.h"
#include "pc/frame.h"

// How every stretch's encoder is set up: the same settings give the same
// stream headers, which the container holds once.
struct VideoCoding {
    const AVCodec* codec = nullptr;
    bool webm = false;
    bool global_header = false;  // the container holds the stream headers
    bool crt = false;
    int width = 1600, height = 1200;
    int threads = 1;             // each encoder's own
    AVRational time_base{1, 1};  // the encoders' clock, set by the first one opened
};

class VideoSegment {
public:
    // Opens the encoder (and says its clock in `coding`); false with `why`
    // set when it cannot.
    bool open(VideoCoding& coding, std::string& why);
    ~VideoSegment();

    // The PC's thread: a picture at `pts` (in retraces), or the end of the
    // stretch. Never waits: the stretch holds its pictures until they are
    // coded (the recorder bounds how many a stretch has, and how many
    // stretches there are).
    void send(const Frame& f, std::int64_t pts);
    void close_input();

    // The packets coded so far, in order, taken by the caller (who frees
    // them); `wait` waits for at least one or the end. True once the stretch
    // is done and everything is taken; `error` set when the encoder failed.
    bool take(std::vector<AVPacket*>& packets, bool wait, std::string& error);

    const AVCodecContext* context() const { return ctx_; }
    int pictures() const { return pictures_; }

private:
    struct Picture {
        Frame frame;
        std::int64_t pts;
    };
    void run();
    bool code(AVFrame* frame);  // false with error_ set
    void convert(const Frame& f);

    VideoCoding coding_;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    CrtLook look_;
    std::vector<std::uint8_t> rgb_;
    int pictures_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Picture>> in_;
    std::vector<AVPacket*> out_;
    bool input_closed_ = false, stopping_ = false, done_ = false;
    std::string error_;
    std::thread thread_;
};
