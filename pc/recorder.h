// A recorder: a file made of the PC's pictures (GIF, PNG frames, the last
// PNG). It gets every picture the display gets, and nothing else; recorders
// live in pc/record/.
#pragma once

#include "pc/frame.h"

namespace pc_host {

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void present(const Frame&) = 0;  // at every retrace, and once at the end (not at_retrace)
    virtual void mode_changed(int /*mode*/) {}
    virtual void finish() {}                       // complete the file
    virtual bool failed() const { return false; }  // it could not be written (said on stderr)
};

}  // namespace pc_host
