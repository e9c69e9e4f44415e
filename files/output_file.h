// Writing an output file so that nothing is lost or overwritten by mistake:
// a regular file (or a name not there yet) is written under a new temporary
// name in the same folder, created exclusively and never through a link, and
// renamed into place only when complete; a device, FIFO or terminal given as
// the target is written in place (a FIFO only when something reads it); a
// folder, a read-only file and a link that someone else planted in a shared
// folder are refused. Every failure says which file and why, and leaves no
// temporary behind.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/exported.h"

namespace files {

// Whether a file can be written at `path`, tried for real (a temporary is
// created and removed again): empty when it can, else the reason (without
// the path, for the caller to name).
std::string check_output_file(const std::string& path);
// Whether files can be created inside the folder `path`; with `make`, a
// missing folder is made first (its parent must exist), and removed again
// when files cannot be made in it.
std::string check_output_folder(const std::string& path, bool make = false);

class TREDICI_SHARED_WITHIN OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // Opens for writing. False with error() set when it cannot. With
    // `replace` false the commit fails rather than replace a file that has
    // appeared at `path` meanwhile.
    bool open(const std::string& path, bool replace = true);
    // Opens `name` inside the folder open as `dirfd` (named `folder` in
    // messages), whatever becomes of the folder's path meanwhile: the
    // temporary is made and renamed there, and a link at `name` is replaced,
    // never followed. The caller keeps `dirfd` open until the commit.
    bool open_in(int dirfd, const std::string& folder, const std::string& name);
    bool write(const void* data, std::size_t n);  // false on a write error (error() says which)
    // Where the next write goes, for formats that go back to fill in what
    // they know only at the end (an MP4's index). A target written in place
    // (a FIFO, a device) cannot seek: false, with error() saying so.
    bool seek(std::int64_t offset);
    std::int64_t tell() const { return position_; }
    // Completes the file: everything written, then renamed into place. False
    // (and nothing left behind) when anything failed on the way.
    bool commit();
    // Drops the file: the temporary is removed; a target written in place
    // keeps what reached it.
    void abandon();

    bool is_open() const { return fd_ >= 0; }
    // Written in place (a FIFO, a device): seek() cannot go back.
    bool in_place() const { return in_place_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }  // "\"PATH\": what happened"
    const std::string& path() const { return path_; }

private:
    bool fail(const std::string& what);
    bool flush();
    std::vector<char> buffer_;
    std::string path_, temp_, target_;  // target_: where the rename goes
    std::string error_;
    int fd_ = -1;
    std::int64_t position_ = 0;  // of the next byte written
    int dirfd_ = AT_FDCWD;       // or the folder of open_in
    int temp_slot_ = -1;
    bool in_place_ = false;
    bool replace_ = true;
};

// Asked, about ten times a second, while a write to a target written in
// place (a FIFO, a device) waits for its reader to take more: true gives the
// write up, and it fails. The PC says whether the end a signal asked for may
// wait no longer; with none set, a write waits as long as its reader does.
using GiveUpWaiting = bool (*)();
void set_give_up_waiting(GiveUpWaiting give_up);

// The whole of `data` into `path` as above; on failure `error` says why.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error);

// `text` quoted for a message, with control characters escaped.
TREDICI_SHARED_WITHIN std::string quoted(const std::string& text);
// `text` with its control characters escaped (\x1b), for a message that
// must not make the terminal do anything.
std::string escaped(const std::string& text);

// Temporaries still being written, for a process ending on a signal: the
// handler removes them with async-signal-safe calls only.
void remove_temporaries_now();

}  // namespace files
