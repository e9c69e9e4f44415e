// The video recorder is a module of its own (tredici-video.so), linked
// against FFmpeg and opened only by a run that records a video: every other
// run starts without loading FFmpeg's hundred libraries. Its face is three C
// functions; the version and the frame's size say which build of the hosts
// it belongs to, so a module from another build is refused, never called.
#pragma once

#include "pc/recorder.h"

#define TREDICI_VIDEO_EXPORT __attribute__((visibility("default")))
#define TREDICI_VIDEO_MODULE_NAME "tredici-video.so"

// Looked up by their names: tredici_video_version (TREDICI_VERSION),
// tredici_video_frame_size (sizeof(Frame)), and tredici_video_recorder,
// the maker (`size` a RecordSize, `crt` nonzero for the CRT look; the
// caller owns what it returns).
using TrediciVideoVersion = const char* (*)();
using TrediciVideoFrameSize = unsigned long (*)();
using TrediciVideoRecorder = pc_host::Recorder* (*)(const char* path, int size, int crt);
