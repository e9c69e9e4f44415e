// Where a run's input log goes as the run goes: records as they happen, the
// End last. A file (make_log_file) gathers them and writes a block at a
// time, and is put in place when the run ends (a run that never ends leaves
// none).
#pragma once

#include <memory>
#include <string>

#include "pc/replay/input_log.h"

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void add(const input_log::Record& r) = 0;
    // The End record is the last; the log is complete. False when it could
    // not be written (error() says why).
    virtual bool finish(const input_log::Record& end) = 0;
    virtual std::string error() const = 0;
    // Whether the log so far is wanted while the run goes on (a page's Save
    // the run), asked at every pump; snapshot() is then given the End that
    // closes that copy, and the run's own log goes on.
    virtual bool wants_snapshot() { return false; }
    virtual void snapshot(const input_log::Record& /*end*/) {}
};

// A log file at `path` with `header` written first; null with `why` set when
// it cannot be written.
std::unique_ptr<LogSink> make_log_file(const std::string& path, const input_log::Header& header, std::string& why);
#ifdef __EMSCRIPTEN__
// A page's log, kept in memory and handed to the page (pc/replay/page_log.cpp).
std::unique_ptr<LogSink> make_page_log(const input_log::Header& header);
#endif
