// A log being replayed: its records taken in order as the run reaches them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "pc/replay/input_log.h"

class LogFollower {
public:
    LogFollower(input_log::Log log, std::string path) : log_(std::move(log)), path_(std::move(path)) {}
    const input_log::Header& header() const { return log_.header; }
    const std::string& path() const { return path_; }
    // The record the run reaches next (the End stays there once reached).
    const input_log::Record& next() const { return log_.records[pos_]; }
    // The next record, taken, when it is of `kind` at `moment`; else null.
    const input_log::Record* take(input_log::Kind kind, std::uint64_t moment) {
        const input_log::Record& r = next();
        if (r.kind != kind || r.moment != moment || r.kind == input_log::Kind::End) return nullptr;
        ++pos_;
        return &r;
    }
    // Whether what is left is the End alone.
    bool at_end() const { return next().kind == input_log::Kind::End; }
    const std::vector<input_log::Record>& records() const { return log_.records; }

private:
    input_log::Log log_;
    std::string path_;
    std::size_t pos_ = 0;
};
