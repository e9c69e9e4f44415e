// The recorders and the PNG files the displays' screenshots are made of.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/host_table.h"
#include "pc/frame.h"
#include "pc/recorder.h"

// The recorders' rows (pc/record/recorder_table.cpp).
extern const pc_host::RecorderDriver RECORDERS[];
extern const std::size_t RECORDER_COUNT;

// With `crt`, a PNG of 4:3 or 5x6 has the CRT look (and is truecolour); a
// native one cannot (there is no room for lines).
std::unique_ptr<pc_host::Recorder> make_last_png_recorder(const std::string& path, RecordSize size, bool crt = false);
std::unique_ptr<pc_host::Recorder> make_png_frames_recorder(const std::string& folder, RecordSize size,
                                                            bool crt = false);
std::unique_ptr<pc_host::Recorder> make_gif_recorder(const std::string& path, RecordSize size);  // null without giflib
// MP4 (H.264) or WebM (VP9) by the name's ending; from the video recorder's
// module (pc/record/video_loader.cpp), null with the reason in `why` where
// it cannot be had.
std::unique_ptr<pc_host::Recorder> make_video_recorder(const std::string& path, RecordSize size, bool crt,
                                                       std::string& why);

// Written through files::OutputFile: complete or not at all. On failure
// `error` names the file and what happened. With `replace` false a file
// already at `path` is never replaced. `fast`: zlib's quickest level, for
// frames written by the thousand.
bool write_png_indexed(const std::string& path, const Frame& frame, std::string& error, bool replace = true,
                       RecordSize size = RecordSize::Native, bool fast = false);
// An RGB copy enlarged to width x height (nearest pixel), for a 4:3 picture;
// with `crt`, in the CRT look.
bool write_png_scaled(const std::string& path, const Frame& frame, int width, int height, std::string& error,
                      bool replace = true, bool crt = false);
