// PNG files of frames: the 320 x 200 indexed picture with its palette, and an
// enlarged RGB copy. Written to a temporary name, then renamed into place.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/host/host.h"

#ifdef TREDICI_HAVE_PNG
#include <png.h>

namespace {

// One PNG being written. The constructor opens the temporary file and the libpng structures, and
// commit() gives them back; there is no destructor, so a writer is finished by calling commit(),
// also after a failed start.
struct PngWriter {
    std::string path, temp;
    std::FILE* f = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngWriter(const std::string& p) : path(p), temp(p + ".part") {
        f = std::fopen(temp.c_str(), "wb");
        if (!f) return;
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png) info = png_create_info_struct(png);
    }
    bool ok() const { return f && png && info; }
    // Frees libpng's state before the file is closed. The result of fclose counts, because
    // buffered bytes may reach the disk only then and fail there. The rename comes last, so a
    // failure before it leaves a file already at `path` as it was.
    bool commit(bool good) {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        bool closed = f && std::fclose(f) == 0;
        f = nullptr;
        if (good && closed && std::rename(temp.c_str(), path.c_str()) == 0) return true;
        std::remove(temp.c_str());
        return false;
    }
};

bool write_rows(PngWriter& w, int width, int height, int colour_type, const std::vector<png_color>* palette,
                const std::vector<png_bytep>& rows) {
    if (!w.ok()) return w.commit(false);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero; it has to
    // be set before the calls below, which can fail.
    if (setjmp(png_jmpbuf(w.png))) return w.commit(false);
    png_init_io(w.png, w.f);
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(w.png, w.info, palette->data(), int(palette->size()));
    png_write_info(w.png, w.info);
    png_write_image(w.png, const_cast<png_bytepp>(rows.data()));
    png_write_end(w.png, w.info);
    return w.commit(true);
}

}  // namespace

// The rows point straight into the frame, so nothing is copied and the frame must outlive the
// write. The const_cast is there for libpng's pointer type; writing does not change the pixels.
bool write_png_indexed(const std::string& path, const Frame& frame) {
    PngWriter w(path);
    std::vector<png_color> pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = {frame.rgb[i * 3], frame.rgb[i * 3 + 1], frame.rgb[i * 3 + 2]};
    std::vector<png_bytep> rows(Frame::H);
    for (int y = 0; y < Frame::H; ++y) rows[y] = const_cast<png_bytep>(&frame.index[y * Frame::W]);
    return write_rows(w, Frame::W, Frame::H, PNG_COLOR_TYPE_PALETTE, &pal, rows);
}

bool write_png_scaled(const std::string& path, const Frame& frame, int width, int height) {
    PngWriter w(path);
    if (width <= 0 || height <= 0) return false;
    std::vector<png_byte> pixels(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rounding down keeps the source inside the frame: at 640 x 480 the last pixel, (639,
            // 479), reads (319, 199), and x 4 and 5 both read column 2.
            const std::uint8_t* c = frame.colour(x * Frame::W / width, y * Frame::H / height);
            png_byte* d = &pixels[(std::size_t(y) * width + x) * 3];
            d[0] = c[0]; d[1] = c[1]; d[2] = c[2];
        }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = &pixels[std::size_t(y) * width * 3];
    return write_rows(w, width, height, PNG_COLOR_TYPE_RGB, nullptr, rows);
}

namespace {

// Keeps a copy of the latest graphics frame and writes it once, in finish(). Text frames are
// passed over, so a program that ends in text mode still leaves its last graphics picture, and one
// that never showed any writes no file.
class PngLastSink : public Host {
public:
    explicit PngLastSink(std::string path) : path_(std::move(path)) {}
    void present(const Frame& f) override {
        if (f.mode == 0x13) { last_ = f; have_ = true; }
    }
    void finish() override {
        if (have_ && !write_png_indexed(path_, last_))
            std::fprintf(stderr, "tredici: could not write %s\n", path_.c_str());
    }

private:
    std::string path_;
    Frame last_;
    bool have_ = false;
};

class PngFramesSink : public Host {
public:
    explicit PngFramesSink(std::string folder) : folder_(std::move(folder)) {}
    // After one failed write the rest are skipped, so a full disk gives one message and not one at
    // each retrace.
    void present(const Frame& f) override {
        if (f.mode != 0x13 || failed_) return;
        char name[32];
        // Retrace 70 becomes /frame-000070.png. The longest number has 20 digits, which with the
        // other 11 characters and the final zero fills the 32 bytes exactly.
        std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(f.number));
        if (!write_png_indexed(folder_ + name, f)) {
            std::fprintf(stderr, "tredici: could not write frames into %s\n", folder_.c_str());
            failed_ = true;
        }
    }

private:
    std::string folder_;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Host> make_png_last_sink(const std::string& path) { return std::make_unique<PngLastSink>(path); }
std::unique_ptr<Host> make_png_frames_sink(const std::string& folder) {
    return std::make_unique<PngFramesSink>(folder);
}

#else  // built without libpng

bool write_png_indexed(const std::string&, const Frame&) { return false; }
bool write_png_scaled(const std::string&, const Frame&, int, int) { return false; }
std::unique_ptr<Host> make_png_last_sink(const std::string&) { return nullptr; }
std::unique_ptr<Host> make_png_frames_sink(const std::string&) { return nullptr; }

#endif
