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
};

// A log file at `path` with `header` written first; null with `why` set when
// it cannot be written.
std::unique_ptr<LogSink> make_log_file(const std::string& path, const input_log::Header& header, std::string& why);
