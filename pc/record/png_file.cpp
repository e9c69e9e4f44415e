// PNG files of frames: the 320 x 200 indexed picture with its palette, and an
// enlarged RGB copy, written through the safe output file.
#include <csetjmp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "pc/display/crt_look.h"
#include "pc/record/recorders.h"

#ifdef TREDICI_HAVE_PNG
#include <png.h>

namespace {

void on_png_write(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<files::OutputFile*>(png_get_io_ptr(png));
    if (!out->write(data, n)) png_error(png, "write failed");
}
void on_png_flush(png_structp) {}

// Into `out`, opened already (and closed here either way).
bool write_rows(files::OutputFile& out, int width, int height, int colour_type, const std::vector<png_color>* palette,
                const std::vector<png_bytep>& rows, std::string& error, bool fast = false) {
    if (!out.is_open()) {
        error = out.error();
        return false;
    }
    const std::string& path = out.path();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        if (png) png_destroy_write_struct(&png, nullptr);
        error = files::quoted(path) + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = out.failed() ? out.error() : files::quoted(path) + ": the PNG encoder failed";
        out.abandon();
        return false;
    }
    png_set_write_fn(png, &out, on_png_write, on_png_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette->data(), int(palette->size()));
    if (fast) png_set_compression_level(png, 1);  // a frame of many: speed before size
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (out.commit()) return true;
    error = out.error();
    return false;
}

// The CRT look has far more than 256 colours: an RGB file.
bool write_crt(files::OutputFile& out, const Frame& frame, std::string& error, int w, int h, bool fast) {
    std::vector<std::uint8_t> pixels = crt_rgb(frame, w, h);
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = &pixels[std::size_t(y) * std::size_t(w) * 3];
    return write_rows(out, w, h, PNG_COLOR_TYPE_RGB, nullptr, rows, error, fast);
}

bool write_indexed(files::OutputFile& out, const Frame& frame, std::string& error, RecordSize size, bool fast,
                   bool crt = false) {
    if (crt && size != RecordSize::Native)
        return write_crt(out, frame, error, record_width(size), record_height(size), fast);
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
        return write_rows(out, w, h, PNG_COLOR_TYPE_PALETTE, &pal, rows, error, fast);
    }
    std::vector<png_bytep> rows(Frame::H);
    for (int y = 0; y < Frame::H; ++y) rows[y] = const_cast<png_bytep>(&frame.index[std::size_t(y) * Frame::W]);
    return write_rows(out, Frame::W, Frame::H, PNG_COLOR_TYPE_PALETTE, &pal, rows, error, fast);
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
    void present(const Frame& f) override {
        if (f.mode == 0x13) {
            last_ = f;
            have_ = true;
        }
    }
    void finish() override {
        std::string error;
        files::OutputFile out;
        if (have_) out.open(path_, true);
        if (have_ && !write_indexed(out, last_, error, size_, false, crt_)) {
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
    Frame last_;
    bool have_ = false;
};

// Every frame into one folder, which the run owns: each is written by name
// inside the folder's own descriptor, so a link planted at a frame's name is
// replaced, never followed, and the folder's path may change meanwhile.
class PngFramesRecorder : public pc_host::Recorder {
public:
    PngFramesRecorder(std::string folder, RecordSize size, bool crt)
        : folder_(std::move(folder)), size_(size), crt_(crt) {}
    ~PngFramesRecorder() override {
        if (dirfd_ >= 0) ::close(dirfd_);
    }
    void present(const Frame& f) override {
        // Each file is what its retrace showed; the picture left at the end
        // belongs to no retrace (the last frame, --png, has it).
        if (f.mode != 0x13 || !f.at_retrace || failed_) return;
        if (dirfd_ < 0 && !open_folder()) return;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(f.number));
        // A frame that shows what the one before showed is a second name
        // for that file (where the file system has them): the same bytes.
        if (!previous_.empty() && f.version == previous_version_ && link_previous(name)) return;
        files::OutputFile out;
        out.open_in(dirfd_, folder_, name);
        std::string error;
        if (!write_indexed(out, f, error, size_, true, crt_)) {
            std::fprintf(stderr, "tredici: could not write %s; no more frames are recorded\n", error.c_str());
            failed_ = true;
            return;
        }
        struct stat st;
        if (::fstatat(dirfd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) st = {};
        previous_ = name;
        previous_inode_ = st.st_ino;
        previous_version_ = f.version;
    }
    bool failed() const override { return failed_; }

private:
    bool open_folder() {
        dirfd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirfd_ >= 0) return true;
        std::fprintf(stderr, "tredici: could not write %s: %s; no frames are recorded\n",
                     files::quoted(folder_).c_str(), std::strerror(errno));
        failed_ = true;
        return false;
    }

    // `name` as a second name of the frame written last, only while that
    // name is still the very file this run wrote (not something put there
    // since): linked to a temporary name, checked, then renamed over `name`.
    bool link_previous(const char* name) {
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
    std::uint64_t previous_version_ = 0;  // the picture the file of previous_ holds
    int dirfd_ = -1;
    RecordSize size_;
    bool crt_;
    bool failed_ = false;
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
