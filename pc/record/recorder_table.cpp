// The recorders as rows: each names its setting, what its path must be and
// its maker. The settings table, --help, the README's table and the boot's
// checks read these rows; a new recorder is a file of its own and one row.
// The PC compiles this file too, as the rows alone (no makers, nothing of
// the hosts): a program without the hosts still knows the settings, and
// refuses a recording plainly ("this build cannot write that kind of file").
#include <cstring>

#include "pc/record/recorders.h"

#ifdef TREDICI_RECORDER_ROWS_ONLY
#define ROWS pc_host::RECORDER_ROWS_ONLY
#define ROW_COUNT pc_host::RECORDER_ROW_COUNT_ONLY
#define MAKER(make) nullptr
#else
#define ROWS RECORDERS
#define ROW_COUNT RECORDER_COUNT
#define MAKER(make) make
#endif

namespace {

#ifndef TREDICI_RECORDER_ROWS_ONLY

std::unique_ptr<pc_host::Recorder> last_png(const std::string& path, RecordSize size, Look look, std::string&) {
    return make_last_png_recorder(path, size, look == Look::Crt);
}
std::unique_ptr<pc_host::Recorder> png_frames(const std::string& folder, RecordSize size, Look look, std::string&) {
    return make_png_frames_recorder(folder, size, look == Look::Crt);
}
#endif
#if defined(TREDICI_HAVE_GIF) && !defined(TREDICI_RECORDER_ROWS_ONLY)
std::unique_ptr<pc_host::Recorder> gif(const std::string& path, RecordSize size, Look, std::string&) {
    return make_gif_recorder(path, size);  // a GIF never has the CRT look: far more than 256 colours
}
#elif !defined(TREDICI_RECORDER_ROWS_ONLY)
constexpr std::nullptr_t gif = nullptr;
#endif
#if defined(TREDICI_HAVE_VIDEO) && !defined(TREDICI_RECORDER_ROWS_ONLY)
std::unique_ptr<pc_host::Recorder> video(const std::string& path, RecordSize size, Look look, std::string& why) {
    return make_video_recorder(path, size, look == Look::Crt, why);
}
#elif !defined(TREDICI_RECORDER_ROWS_ONLY)
constexpr std::nullptr_t video = nullptr;
#endif

// The name says the format.
bool names_a_video(const std::string& v) {
    for (const char* e : {".mp4", ".webm"}) {
        const std::size_t n = std::strlen(e);
        if (v.size() > n && v.compare(v.size() - n, n, e) == 0) return true;
    }
    return false;
}

}  // namespace

// clang-format off
const pc_host::RecorderDriver ROWS[] = {
    {"png", "TREDICI_PNG", "FILE", "a file name, in a folder that exists (a device or FIFO is written in place)",
     "write the last frame as an indexed PNG", false, nullptr, MAKER(last_png)},
    {"png-frames", "TREDICI_PNG_FRAMES", "FOLDER", "a folder, made when missing (in a folder that exists)",
     "write every frame as a PNG into this folder, one file a retrace", true, nullptr, MAKER(png_frames)},
    {"gif", "TREDICI_GIF", "FILE", "a file name, in a folder that exists (a device or FIFO is written in place)",
     "record the run as an animated GIF", false, nullptr, MAKER(gif)},
    {"video", "TREDICI_VIDEO", "FILE", "a file name ending in .mp4 or .webm, in a folder that exists",
     "record the run as a video that browsers play: H.264 in MP4, VP9 in WebM, 1600 x 1200 (640 x 480 with "
     "--record=4:3)", false, names_a_video, MAKER(video)},
};
// clang-format on
const std::size_t ROW_COUNT = sizeof ROWS / sizeof ROWS[0];
