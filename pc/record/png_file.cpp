// PNG files of frames: the 320 x 200 indexed picture with its palette, and an
// enlarged RGB copy, written through the safe output file.
#include <csetjmp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "pc/display/crt_look.h"
#include "pc/record/coding_threads.h"
#include "pc/record/recorders.h"
#include "pc/record/usable_cores.h"

#ifdef TREDICI_HAVE_PNG
#include <png.h>
#ifdef TREDICI_HAVE_DEFLATE
#include <libdeflate.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

void on_png_write(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void on_png_flush(png_structp) {}

#ifdef TREDICI_HAVE_DEFLATE
void put_be32(Bytes& b, std::uint32_t v) {
    const std::uint8_t bytes[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    b.insert(b.end(), bytes, bytes + 4);
}

// A chunk: its length, type and data, and the CRC of the type and data.
void put_chunk(Bytes& file, const char* type, const std::uint8_t* data, std::size_t n) {
    put_be32(file, std::uint32_t(n));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    if (n) file.insert(file.end(), data, data + n);
    put_be32(file, std::uint32_t(libdeflate_crc32(0, &file[start], n + 4)));
}

// A frame of many as a PNG file, quickly: the rows unfiltered and deflated
// by libdeflate at its quickest (on razir's frames 1.8 times as quick as
// zlib's quickest, and 4 % smaller; Sub made them 5 % smaller but slower,
// Up larger and slower). libpng deflates through zlib alone, so the
// file's four chunks are put together here.
Bytes code_rows_quickly(int width, int height, int colour_type, const std::vector<png_color>* palette,
                        const std::vector<png_bytep>& rows) {
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    thread_local std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return {};
    const std::size_t row = std::size_t(width) * (colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1);
    Bytes raw(std::size_t(height) * (row + 1));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = &raw[std::size_t(y) * (row + 1)];
        line[0] = 0;  // no filter
        std::memcpy(line + 1, rows[std::size_t(y)], row);
    }
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_be32(header, std::uint32_t(width));
    put_be32(header, std::uint32_t(height));
    header.insert(header.end(), {8, std::uint8_t(colour_type), 0, 0, 0});  // 8 bits, deflate, no interlace
    put_chunk(file, "IHDR", header.data(), header.size());
    if (palette) {
        Bytes entries;
        for (const png_color& c : *palette) entries.insert(entries.end(), {c.red, c.green, c.blue});
        put_chunk(file, "PLTE", entries.data(), entries.size());
    }
    Bytes data(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    const std::size_t n = libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), data.data(), data.size());
    if (n == 0) return {};
    put_chunk(file, "IDAT", data.data(), n);
    put_chunk(file, "IEND", nullptr, 0);
    return file;
}
#endif

// The rows coded as a PNG file's bytes; empty when the coder failed (out of memory).
Bytes code_rows(int width, int height, int colour_type, const std::vector<png_color>* palette,
                const std::vector<png_bytep>& rows, bool fast) {
#ifdef TREDICI_HAVE_DEFLATE
    if (fast) return code_rows_quickly(width, height, colour_type, palette, rows);
#endif
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        if (png) png_destroy_write_struct(&png, nullptr);
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, on_png_write, on_png_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette->data(), int(palette->size()));
    if (fast) png_set_compression_level(png, 1);  // a frame of many: speed before size
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// A file's bytes into `out`, opened already (and closed here either way).
bool write_bytes(files::OutputFile& out, const Bytes& file, std::string& error) {
    if (!out.is_open()) {
        error = out.error();
        return false;
    }
    if (file.empty()) {
        error = files::quoted(out.path()) + ": the PNG encoder failed";
        out.abandon();
        return false;
    }
    if (out.write(file.data(), file.size()) && out.commit()) return true;
    error = out.error();
    out.abandon();
    return false;
}

bool write_rows(files::OutputFile& out, int width, int height, int colour_type, const std::vector<png_color>* palette,
                const std::vector<png_bytep>& rows, std::string& error, bool fast = false) {
    if (!out.is_open()) {
        error = out.error();
        return false;
    }
    return write_bytes(out, code_rows(width, height, colour_type, palette, rows, fast), error);
}

// The CRT look has far more than 256 colours: an RGB file.
Bytes code_crt(const Frame& frame, int w, int h, bool fast) {
    std::vector<std::uint8_t> pixels = crt_rgb(frame, w, h);
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = &pixels[std::size_t(y) * std::size_t(w) * 3];
    return code_rows(w, h, PNG_COLOR_TYPE_RGB, nullptr, rows, fast);
}

bool write_crt(files::OutputFile& out, const Frame& frame, std::string& error, int w, int h, bool fast) {
    if (!out.is_open()) return write_bytes(out, {}, error);
    return write_bytes(out, code_crt(frame, w, h, fast), error);
}

// The frame's file at the recording's size (indexed; RGB in the CRT look).
Bytes code_indexed(const Frame& frame, RecordSize size, bool fast, bool crt = false) {
    if (crt && size != RecordSize::Native) return code_crt(frame, record_width(size), record_height(size), fast);
    std::vector<png_color> pal(256);
    for (std::size_t i = 0; i < 256; ++i) pal[i] = {frame.rgb[i * 3], frame.rgb[i * 3 + 1], frame.rgb[i * 3 + 2]};
    if (size != RecordSize::Native) {
        // 640 x 480: each pixel twice across, each row two or three times
        // down; 1600 x 1200: each pixel a 5 x 6 block.
        const int w = record_width(size), h = record_height(size);
        std::vector<png_byte> wide(std::size_t(Frame::H) * std::size_t(w));
        for (int i = 0; i < Frame::H * w; ++i)
            wide[std::size_t(i)] = frame.index[std::size_t(i / w) * 320 + std::size_t(i % w * 320 / w)];
        std::vector<png_bytep> rows(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) rows[std::size_t(y)] = &wide[std::size_t(y * 200 / h) * std::size_t(w)];
        return code_rows(w, h, PNG_COLOR_TYPE_PALETTE, &pal, rows, fast);
    }
    std::vector<png_bytep> rows(Frame::H);
    for (int y = 0; y < Frame::H; ++y) rows[y] = const_cast<png_bytep>(&frame.index[std::size_t(y) * Frame::W]);
    return code_rows(Frame::W, Frame::H, PNG_COLOR_TYPE_PALETTE, &pal, rows, fast);
}

bool write_indexed(files::OutputFile& out, const Frame& frame, std::string& error, RecordSize size, bool fast,
                   bool crt = false) {
    if (!out.is_open()) return write_bytes(out, {}, error);
    return write_bytes(out, code_indexed(frame, size, fast, crt), error);
}

}  // namespace

bool write_png_indexed(const std::string& path, const Frame& frame, std::string& error, bool replace, RecordSize size,
                       bool fast) {
    files::OutputFile out;
    out.open(path, replace);
    return write_indexed(out, frame, error, size, fast);
}

bool write_png_scaled(const std::string& path, const Frame& frame, int width, int height, std::string& error,
                      bool replace, bool crt) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error = files::quoted(path) + ": no such picture size";
        return false;
    }
    if (crt) {
        files::OutputFile out;
        out.open(path, replace);
        return write_crt(out, frame, error, width, height, false);
    }
    std::vector<png_byte> pixels(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* c = frame.colour(x * Frame::W / width, y * Frame::H / height);
            png_byte* d = &pixels[(std::size_t(y) * width + x) * 3];
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
        }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = &pixels[std::size_t(y) * width * 3];
    files::OutputFile out;
    out.open(path, replace);
    return write_rows(out, width, height, PNG_COLOR_TYPE_RGB, nullptr, rows, error);
}

namespace {

class LastPngRecorder : public pc_host::Recorder {
public:
    LastPngRecorder(std::string path, RecordSize size, bool crt) : path_(std::move(path)), size_(size), crt_(crt) {}
    // The frame stays as it is until the next present: the last one in mode
    // 13h is kept by pointer, and copied only when the program leaves the
    // mode (the frames after it are another mode's).
    void present(const Frame& f) override {
        if (f.mode == 0x13) shown_ = &f;
    }
    void mode_changed(int mode) override {
        if (mode == 0x13 || !shown_) return;
        kept_ = *shown_;
        have_kept_ = true;
        shown_ = nullptr;
    }
    void finish() override {
        std::string error;
        files::OutputFile out;
        const Frame* last = shown_ ? shown_ : have_kept_ ? &kept_ : nullptr;
        if (last) out.open(path_, true);
        if (last && !write_indexed(out, *last, error, size_, false, crt_)) {
            std::fprintf(stderr, "tredici: could not write %s\n", error.c_str());
            failed_ = true;
        }
    }
    bool failed() const override { return failed_; }

private:
    std::string path_;
    RecordSize size_;
    bool crt_;
    bool failed_ = false;
    const Frame* shown_ = nullptr;  // the frame presented last, in mode 13h
    Frame kept_;                    // the last one before the program left the mode
    bool have_kept_ = false;
};

// Every frame into one folder, which the run owns: each is written by name
// inside the folder's own descriptor, so a link planted at a frame's name is
// replaced, never followed, and the folder's path may change meanwhile. The
// frames are coded on the coding threads and written in order on a thread
// of the folder's own, a few behind (the PC's thread, which runs the
// program, was the one busy throughout with the files' names); the first
// that cannot be written is said, and no later one is.
class PngFramesRecorder : public pc_host::Recorder {
public:
    PngFramesRecorder(std::string folder, RecordSize size, bool crt)
        : folder_(std::move(folder)), size_(size), crt_(crt) {
        struct stat st;
        made_ = ::stat(folder_.c_str(), &st) != 0;  // missing: the run's check at the start makes it
    }
    ~PngFramesRecorder() override {
        finish();
        if (dirfd_ >= 0) ::close(dirfd_);
    }
    void present(const Frame& f) override {
        // Each file is what its retrace showed; the picture left at the end
        // belongs to no retrace (the last frame, --png, has it).
        if (f.mode != 0x13 || !f.at_retrace || failed_ || closing_) return;
        if (dirfd_ < 0 && !open_folder()) return;
        Pending next;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(f.number));
        next.name = name;
        // A frame that shows what the one before showed is a second name
        // for that file (where the file system has them): the same bytes.
        if (!have_version_ || f.picture_version != queued_version_) {
            auto frame = std::make_shared<Frame>(f);
            const RecordSize size = size_;
            const bool crt = crt_;
            next.file = coding_.run([frame, size, crt] { return code_indexed(*frame, size, true, crt); });
        }
        queued_version_ = f.picture_version;
        have_version_ = true;
        std::unique_lock<std::mutex> lock(mutex_);
        if (next.file.valid()) ++coding_now_;
        pending_.push_back(std::move(next));
        wake_writer_.notify_one();
        // Frames wait to be written while the coders have work enough
        // (a repeated frame waits too, costing only its name: 6 of razir's
        // 7 frames are repeats, and waiting on them kept the coders idle).
        auto room = [this] { return failed_ || (coding_now_ <= coding_.capacity() && pending_.size() <= MAX_WAITING); };
        if (writer_.joinable()) room_.wait(lock, room);
        else
            while (!room()) write_next(lock);
    }
    void finish() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_writer_.notify_one();
        if (writer_.joinable()) writer_.join();  // every frame written, or the first that could not be
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!failed_ && !pending_.empty()) write_next(lock);
        }
        pending_.clear();
        coding_now_ = 0;
        // A run that failed before its first frame leaves no folder it made
        // (rmdir removes only an empty one).
        if (failed_ && made_ && previous_.empty()) ::rmdir(folder_.c_str());
        made_ = false;
    }
    bool failed() const override { return failed_; }

private:
    struct Pending {
        std::string name;
        std::future<Bytes> file;  // not valid: the same picture as the frame before
    };

    bool open_folder() {
        dirfd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirfd_ < 0) {
            std::fprintf(stderr, "tredici: could not write %s: %s; no frames are recorded\n",
                         files::quoted(folder_).c_str(), std::strerror(errno));
            failed_ = true;
            return false;
        }
        // A thread of its own where there is a core for it beside the PC's
        // and a coder's; else the PC's thread writes (on two cores, three
        // threads took longer than two).
        if (usable_cores() >= 3) writer_ = std::thread([this] { write_all(); });
        return true;
    }

    // The writer's thread: the frames in order, until the run ends or one
    // cannot be written.
    void write_all() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!failed_) {
            wake_writer_.wait(lock, [this] { return closing_ || !pending_.empty(); });
            if (pending_.empty()) return;  // the run's end, every frame written
            write_next(lock);
        }
    }

    // The first frame waiting, written with the lock let go meanwhile.
    void write_next(std::unique_lock<std::mutex>& lock) {
        Pending p = std::move(pending_.front());
        pending_.pop_front();
        if (p.file.valid()) --coding_now_;
        room_.notify_one();
        lock.unlock();
        const bool written = write(p);
        lock.lock();
        if (!written) {
            failed_ = true;
            pending_.clear();
            coding_now_ = 0;
            room_.notify_all();
        }
    }

    bool write(Pending& p) {
        if (p.file.valid()) last_file_ = p.file.get();
        else if (!previous_.empty() && link_previous(p.name.c_str())) return true;
        files::OutputFile out;
        out.open_in(dirfd_, folder_, p.name);
        std::string error;
        if (!write_bytes(out, last_file_, error)) {
            std::fprintf(stderr, "tredici: could not write %s; no more frames are recorded\n", error.c_str());
            return false;
        }
        struct stat st;
        if (::fstatat(dirfd_, p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) st = {};
        previous_ = p.name;
        previous_inode_ = st.st_ino;
        return true;
    }

    // `name` as a second name of the frame written last, only while that
    // name is still the very file this run wrote (not something put there
    // since). Where nothing is at `name`, linked there and checked (a file
    // that is not this run's is taken away again); else linked to a
    // temporary name, checked, then renamed over `name`.
    bool link_previous(const char* name) {
        struct stat at_name;
        if (::linkat(dirfd_, previous_.c_str(), dirfd_, name, 0) == 0) {
            if (::fstatat(dirfd_, name, &at_name, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(at_name.st_mode) &&
                at_name.st_ino == previous_inode_)
                return true;
            ::unlinkat(dirfd_, name, 0);
            return false;
        }
        if (errno != EEXIST) return false;
        std::string temp = std::string(".") + name + ".link";
        ::unlinkat(dirfd_, temp.c_str(), 0);
        if (::linkat(dirfd_, previous_.c_str(), dirfd_, temp.c_str(), 0) != 0) return false;
        struct stat st;
        if (::fstatat(dirfd_, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_ino == previous_inode_ && ::renameat(dirfd_, temp.c_str(), dirfd_, name) == 0)
            return true;
        ::unlinkat(dirfd_, temp.c_str(), 0);
        return false;
    }

    std::string folder_, previous_;
    ino_t previous_inode_ = 0;
    Bytes last_file_;  // the bytes of the picture written last, for a link that cannot be made
    std::uint64_t queued_version_ = 0;
    bool have_version_ = false;
    int dirfd_ = -1;
    RecordSize size_;
    bool crt_;
    bool made_ = false;  // the folder was not there before this run
    // Between the PC's thread and the writer's.
    std::mutex mutex_;
    std::condition_variable wake_writer_, room_;
    std::deque<Pending> pending_;
    std::size_t coding_now_ = 0;  // the frames of pending_ given to the coders
    static constexpr std::size_t MAX_WAITING = 256;
    bool closing_ = false;
    std::atomic<bool> failed_{false};
    std::thread writer_;
    CodingThreads coding_;  // last: its threads end before what they code for
};

}  // namespace

std::unique_ptr<pc_host::Recorder> make_last_png_recorder(const std::string& path, RecordSize size, bool crt) {
    return std::make_unique<LastPngRecorder>(path, size, crt);
}
std::unique_ptr<pc_host::Recorder> make_png_frames_recorder(const std::string& folder, RecordSize size, bool crt) {
    return std::make_unique<PngFramesRecorder>(folder, size, crt);
}

#else  // built without libpng

bool write_png_indexed(const std::string& path, const Frame&, std::string& error, bool, RecordSize, bool) {
    error = files::quoted(path) + ": this build has no PNG writer";
    return false;
}
bool write_png_scaled(const std::string& path, const Frame&, int, int, std::string& error, bool, bool) {
    error = files::quoted(path) + ": this build has no PNG writer";
    return false;
}
std::unique_ptr<pc_host::Recorder> make_last_png_recorder(const std::string&, RecordSize, bool) { return nullptr; }
std::unique_ptr<pc_host::Recorder> make_png_frames_recorder(const std::string&, RecordSize, bool) { return nullptr; }

#endif
