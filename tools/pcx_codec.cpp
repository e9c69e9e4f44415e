/*
 * Converts between palette pictures and the bytes of 8-bit PCX files, judges whether the engine
 * can show such a file, and moves the bytes to and from disk. The layout used throughout is a
 * 128-byte header, run-length codes, then a marker byte 12 and 768 palette bytes counted back from
 * the end of the file. Bytes from read_file go to decode_pcx, or to describe, which adds the
 * findings of engine_problems; these read the header through parse_header. Decoding is more
 * lenient than the engine check: it accepts padded lines and pictures larger than the screen.
 * Failures come back as text, not as exceptions thrown here.
 */
#include "tools/pcx_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/output_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pictures {

Picture blank(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(std::size_t(width) * height, 0);
    return p;
}

// Appends to out without clearing it, which lets encode_pcx add line after line behind its header.
// A byte of 192 or more marks a run, its low six bits holding the length, so a run stops at 63: a
// hundred 5s become 255, 5, 229, 5.
void encode_run_length(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t v = data[i];
        std::size_t run = 1;
        while (i + run < n && run < 63 && data[i + run] == v) ++run;
        // A lone value from 192 up would read back as a run marker, so it is written as a run of
        // one: 200 becomes 193, 200.
        if (run > 1 || v >= 192) {
            out.push_back(std::uint8_t(192 + run));
            out.push_back(v);
        } else {
            out.push_back(v);
        }
        i += run;
    }
}

// Each stored line is p.width + pad bytes long, the extra ones zero. With a pad other than 0,
// engine_problems reports the file, because bytesperline then differs from the width.
std::vector<std::uint8_t> encode_pcx(const Picture& p, int pad) {
    std::vector<std::uint8_t> f(128, 0);
    // 16-bit header fields are stored low byte first: 319 is written as 63, 1.
    auto put16 = [&](int at, int v) {
        f[at] = std::uint8_t(v & 0xFF);
        f[at + 1] = std::uint8_t((v >> 8) & 0xFF);
    };
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    put16(4, 0);
    put16(6, 0);
    // The window's corners are inclusive, so a 320-pixel width is stored as 0 to 319; the readers
    // add the 1 back.
    put16(8, p.width - 1);
    put16(10, p.height - 1);
    put16(12, 320);
    put16(14, 200);
    f[65] = 1;
    put16(66, p.width + pad);
    put16(68, 1);
    // Reused for each line; only the first p.width bytes are overwritten, so the padding stays
    // zero.
    std::vector<std::uint8_t> line(std::size_t(p.width + pad), 0);
    for (int y = 0; y < p.height; ++y) {
        std::copy(p.pixels.begin() + std::ptrdiff_t(y) * p.width, p.pixels.begin() + std::ptrdiff_t(y + 1) * p.width,
                  line.begin());
        // Lines are coded one at a time, so no run crosses a line end in files written here.
        encode_run_length(line.data(), line.size(), f);
    }
    f.push_back(12);
    f.insert(f.end(), p.palette.begin(), p.palette.end());
    return f;
}

// Only the length is checked; judging the values is left to the callers. On false, h is left as it
// was.
bool parse_header(const std::vector<std::uint8_t>& f, Header& h) {
    if (f.size() < 128) return false;
    auto u16 = [&](int at) { return int(f[at] | f[at + 1] << 8); };
    h = {f[0], f[1], f[2], f[3], u16(4), u16(6), u16(8), u16(10), f[65], u16(66), u16(68)};
    return true;
}

// Walks the codes from p without storing pixels, and succeeds once they amount to at least
// `wanted`. The last run may overshoot, as decode_pcx drops the surplus.
bool codes_at_least(const std::vector<std::uint8_t>& f, std::size_t p, std::size_t end, std::uint64_t wanted,
                    std::string& error) {
    end = std::min(end, f.size());
    std::uint64_t got = 0;
    while (got < wanted) {
        if (p >= end) {
            error = "the picture data ends early";
            return false;
        }
        const std::uint8_t k = f[p++];
        if (k < 192) {
            ++got;
            continue;
        }
        if (p >= end) {
            error = "the picture data ends inside a run";
            return false;
        }
        // A byte of exactly 192 is a run of zero: it adds nothing, yet its value byte is still
        // skipped, so the walk moves on.
        got += k - 192u;
        ++p;
    }
    return true;
}

// Failures found before the blank picture is made leave `out` untouched. The header's rle field is
// not consulted: the data is read as run-length codes in any case.
bool decode_pcx(const std::vector<std::uint8_t>& f, Picture& out, std::string& error) {
    Header h;
    if (!parse_header(f, h)) {
        error = "shorter than a PCX header";
        return false;
    }
    if (h.id != 10) {
        error = "not a PCX file (first byte is not 10)";
        return false;
    }
    if (h.bpp != 8 || h.planes != 1) {
        error = "not an 8-bit single-plane picture";
        return false;
    }
    int w = h.xend - h.xstart + 1, ht = h.yend - h.ystart + 1;
    std::string size = std::to_string(w) + " x " + std::to_string(ht);
    if (w <= 0 || ht <= 0) {
        error = "the header's picture size is empty or negative (" + size + ")";
        return false;
    }
    // Corners 0 and 65535 give 65536, the one size 16-bit fields can express beyond this limit.
    if (w > 65535 || ht > 65535) {
        error = "the header's picture size is larger than 65535 (" + size + ")";
        return false;
    }
    // Each line's first w bytes are copied into the picture below, so a shorter line would be read
    // past its end.
    if (h.bytesperline < w) {
        error = "bytesperline is less than the width";
        return false;
    }
    // The size test comes first, since the marker's index would wrap around on a file shorter than
    // 769 bytes.
    if (f.size() < 128 + 769 || f[f.size() - 769] != 12) {
        error = "no 256-colour palette at the end";
        return false;
    }
    // A run codes at most 63 pixels in two bytes: a picture the data cannot
    // fill is refused before anything is allocated for it, and one it could
    // fill only once its runs are counted, so memory follows the data.
    const std::uint64_t wanted = std::uint64_t(h.bytesperline) * std::uint64_t(ht);
    if (wanted > most_coded(f.size() - 128 - 769)) {
        error = "the picture data ends early (" + size + " cannot come from " + std::to_string(f.size() - 128 - 769) +
                " bytes)";
        return false;
    }
    // The end passed is the marker's position, so palette bytes are not counted as picture data.
    if (!codes_at_least(f, 128, f.size() - 769, wanted, error)) return false;
    out = blank(w, ht);
    std::copy(f.end() - 768, f.end(), out.palette.begin());
    std::size_t p = 128, end = f.size() - 769;
    std::vector<std::uint8_t> line(std::size_t(h.bytesperline));
    for (int y = 0; y < ht; ++y) {
        std::size_t n = 0;
        while (n < line.size()) {
            if (p >= end) {
                error = "the picture data ends early";
                return false;
            }
            std::uint8_t k = f[p++];
            std::size_t count = 1;
            std::uint8_t v = k;
            if (k >= 192) {
                if (p >= end) {
                    error = "the picture data ends inside a run";
                    return false;
                }
                count = k - 192u;
                v = f[p++];
            }
            // Runs may cross line ends in some writers; carry on into the next line.
            while (count-- > 0) {
                // Flushing waits until another pixel of the run needs room. A run ending exactly
                // at the line's end leaves the line full for the copy after the loop, so it is
                // stored once.
                if (n == line.size()) {
                    std::copy(line.begin(), line.begin() + w, out.pixels.begin() + std::ptrdiff_t(y) * w);
                    // Advances the outer loop's own y, as the rest of the run belongs to the next
                    // line. After the last line, what remains of the run is dropped.
                    if (++y == ht) return true;
                    n = 0;
                }
                line[n++] = v;
            }
        }
        std::copy(line.begin(), line.begin() + w, out.pixels.begin() + std::ptrdiff_t(y) * w);
    }
    return true;
}

// Collects the problems rather than stopping at the first; an empty list means none was found.
// Only a file under 897 bytes (128 + 769) returns early, since the header and marker reads below
// need that length.
std::vector<std::string> engine_problems(const std::vector<std::uint8_t>& f) {
    std::vector<std::string> out;
    Header h;
    if (f.size() < 897) {
        out.push_back("shorter than 897 bytes: the engine refuses it");
        return out;
    }
    parse_header(f, h);
    int w = h.xend - h.xstart + 1, ht = h.yend - h.ystart + 1;
    if (h.id != 10) out.push_back("id is " + std::to_string(h.id) + ", not 10");
    if (h.rle != 1) out.push_back("not run-length coded");
    if (h.bpp != 8) out.push_back("bpp is " + std::to_string(h.bpp) + ", not 8");
    if (h.planes != 1) out.push_back(std::to_string(h.planes) + " colour planes, not 1");
    if (w <= 0 || ht <= 0)
        out.push_back("the picture size is empty or negative (" + std::to_string(w) + " x " + std::to_string(ht) +
                      "): the engine takes it as " + std::to_string(std::uint16_t(w)) + " x " +
                      std::to_string(std::uint16_t(ht)));
    if (h.bytesperline != w)
        out.push_back("bytesperline " + std::to_string(h.bytesperline) + " differs from the width " +
                      std::to_string(w) + ": the engine would show it shifted");
    // Safe from wrapping because shorter files have already returned.
    if (f[f.size() - 769] != 12) out.push_back("no 0x0C palette marker 769 bytes before the end");
    if (w > 320 || ht > 200) out.push_back("larger than the 320 x 200 screen");
    return out;
}

// Files of 128 to 896 bytes still get their header fields printed, followed by the single problem
// about their length.
std::string describe(const std::vector<std::uint8_t>& f) {
    Header h;
    if (!parse_header(f, h)) return "not a PCX file: shorter than its 128-byte header\n";
    std::ostringstream s;
    s << "id " << h.id << ", version " << h.version << ", rle " << h.rle << ", bpp " << h.bpp << ", planes " << h.planes
      << "\n"
      << "window " << h.xstart << "," << h.ystart << " to " << h.xend << "," << h.yend << ": "
      << (h.xend - h.xstart + 1) << " x " << (h.yend - h.ystart + 1) << "\n"
      << "bytesperline " << h.bytesperline << ", palette type " << h.paltype << ", " << f.size() << " bytes\n";
    auto problems = engine_problems(f);
    if (problems.empty()) s << "the engine shows it as it stands\n";
    for (auto& p : problems) s << "problem: " << p << "\n";
    return s.str();
}

// Returns an empty string when the path is usable. Only then, and only if fd_out is given, does
// the descriptor stay open, and the caller must close it. The checks use the open descriptor, so
// what was examined is what read_file goes on to read, even if the path is replaced meanwhile.
std::string input_problem(const std::string& path, int* fd_out) {
    // Opened without waiting (a FIFO with no writer), then looked at.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    std::string problem;
    if (::fstat(fd, &st) != 0) problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) problem = "is a folder";
    else if (!S_ISREG(st.st_mode)) problem = "is not a plain file (a device, FIFO or socket)";
    else if (st.st_size > MAX_INPUT_BYTES)
        problem = "is " + std::to_string(st.st_size) + " bytes, more than a picture can be (" +
                  std::to_string(MAX_INPUT_BYTES) + " at most)";
    if (!problem.empty() || !fd_out) ::close(fd);
    else *fd_out = fd;
    return problem;
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
    int fd = -1;
    std::string problem = input_problem(path, &fd);
    if (problem.empty()) {
        out.clear();
        // Room for the whole file at once: never twice its size while it grows.
        struct stat st;
        // The size is asked for again because the file may have changed since the check. If this
        // fails, reading goes on without the reservation.
        if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= MAX_INPUT_BYTES)
            out.reserve(std::size_t(st.st_size));
        char buf[1 << 16];
        ssize_t n;
        // Never more than the limit, however the file grows meanwhile.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() <= std::size_t(MAX_INPUT_BYTES))
            out.insert(out.end(), buf, buf + n);
        // Reported before the descriptor is closed, as close could overwrite errno.
        if (n < 0) problem = std::strerror(errno);
        else if (out.size() > std::size_t(MAX_INPUT_BYTES)) problem = "grew past the size a picture can be";
        ::close(fd);
    }
    // The caller may pass null for error; otherwise it is set on success too, to an empty string.
    if (error) *error = problem;
    return problem.empty();
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
    if (path != "-") return files::write_whole_file(path, data, error);
    // "-": standard output, for a pipe or a redirection; never a terminal's screen.
    if (::isatty(STDOUT_FILENO)) {
        error = "standard output: is a terminal (give a file name, or send it on with | or >)";
        return false;
    }
    // The flush pushes buffered bytes out now, so a full disk or closed pipe is reported here
    // instead of being missed at exit.
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
        error = std::string("standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pictures
