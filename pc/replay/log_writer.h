// Writes an input log as the run goes: the header at the start, records as
// they happen, gathered and written a block at a time, and the file put in
// place when the run ends (a run that never ends leaves none).
#pragma once

#include <string>

#include "files/output_file.h"
#include "pc/replay/input_log.h"

class LogWriter {
public:
    // False with `why` set when the file cannot be written.
    bool open(const std::string& path, const input_log::Header& header, std::string& why);
    void add(const input_log::Record& r) {
        input_log::write_record(pending_, r, last_moment_);
        if (pending_.size() >= BLOCK) write_pending();
    }
    // The End record is the last; the file is complete. False when it could
    // not be written (error() says why).
    bool finish(const input_log::Record& end);
    const std::string& error() const { return file_.error(); }

private:
    static constexpr std::size_t BLOCK = 64 * 1024;
    void write_pending();
    files::OutputFile file_;
    std::string pending_;
    std::uint64_t last_moment_ = 0;
};
