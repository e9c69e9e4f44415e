/*
 * Moves pictures between PNG files and memory through libpng's simplified API, with every file
 * passing through read_file or write_file, so libpng itself sees only memory. Both loaders start
 * with begin_reading, check the size from the header, choose an output format and then let libpng
 * decode. load_png gives palette indices and fails above 256 colours, where load_png_rgb gives
 * three bytes a pixel. Without TREDICI_HAVE_PNG the same functions exist but report failure.
 */
#include "tools/png_io.h"

#include "files/output_file.h"

#include <cstdio>
#include <map>
#include <vector>

#ifdef TREDICI_HAVE_PNG
#include <png.h>
#endif

namespace pictures {

#ifdef TREDICI_HAVE_PNG
bool png_supported() { return true; }

bool save_png(const std::string& path, const Picture& p, std::string& error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(p.width);
    img.height = png_uint_32(p.height);
    img.format = PNG_FORMAT_RGB_COLORMAP;
    // All 256 entries are written even when fewer are in use, so every possible index has a
    // colour.
    img.colormap_entries = 256;
    // Encoded in memory, then written through the safe output file.
    png_alloc_size_t size = 0;
    // This first call only finds the size; the second one encodes into a buffer of that size. The
    // row stride of 0 means lines follow each other without gaps.
    if (!png_image_write_get_memory_size(img, size, 0, p.pixels.data(), 0, p.palette.data())) {
        error = files::quoted(path) + ": " + img.message;
        return false;
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&img, bytes.data(), &size, 0, p.pixels.data(), 0, p.palette.data())) {
        error = files::quoted(path) + ": " + img.message;
        return false;
    }
    bytes.resize(size);
    return write_file(path, bytes, error);
}

namespace {
// The file checked as an input and read through the descriptor that was
// checked (never opened again by name, which could by then be something
// else), then its header read. `bytes` must outlive the reading.
bool begin_reading(const std::string& path, png_image& img, std::vector<std::uint8_t>& bytes, std::string& error) {
    if (!read_file(path, bytes, &error)) return false;
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
        error = img.message;
        return false;
    }
    return true;
}
}  // namespace

bool load_png(const std::string& path, Picture& p, std::string& error) {
    png_image img{};
    std::vector<std::uint8_t> bytes;
    if (!begin_reading(path, img, bytes, error)) return false;
    // Tested before the pixels are allocated. begin_reading has left libpng holding state, which
    // must be freed on this early return; png_image_finish_read frees it by itself, whether it
    // succeeds or not.
    if (img.width > 4096 || img.height > 4096) {
        png_image_free(&img);
        error = "larger than 4096 x 4096";
        return false;
    }
    bool indexed = (img.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    // From here on `p` is already replaced, so after a failure below it may be half filled and
    // must not be used.
    p = blank(int(img.width), int(img.height));
    if (indexed) {
        img.format = PNG_FORMAT_RGB_COLORMAP;
        if (!png_image_finish_read(&img, nullptr, p.pixels.data(), 0, p.palette.data())) {
            error = img.message;
            return false;
        }
        return true;
    }
    img.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on img.format, so the format has to be set first: RGB gives three
    // bytes a pixel, at most 48 MiB for 4096 x 4096.
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        error = img.message;
        return false;
    }
    std::map<std::uint32_t, std::uint8_t> colours;
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        std::uint32_t c = std::uint32_t(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
        auto it = colours.find(c);
        if (it == colours.end()) {
            // Tested only when a new colour turns up, so exactly 256 colours pass and the 257th
            // fails. That keeps the index n within 0 to 255.
            if (colours.size() == 256) {
                error = "more than 256 colours: reduce it to 256 first";
                return false;
            }
            std::uint8_t n = std::uint8_t(colours.size());
            it = colours.emplace(c, n).first;
            p.palette[std::size_t(n) * 3] = rgb[3 * i];
            p.palette[std::size_t(n) * 3 + 1] = rgb[3 * i + 1];
            p.palette[std::size_t(n) * 3 + 2] = rgb[3 * i + 2];
        }
        p.pixels[i] = it->second;
    }
    return true;
}

bool load_png_rgb(const std::string& path, RgbPicture& p, std::string& error) {
    png_image img{};
    std::vector<std::uint8_t> bytes;
    if (!begin_reading(path, img, bytes, error)) return false;
    // The sides are tested first, so the product is taken only of small numbers. 8000 x 6000 is
    // exactly the limit and passes; 16384 x 16384 passes the sides but not the product.
    if (img.width > 16384 || img.height > 16384 ||
        std::int64_t(img.width) * std::int64_t(img.height) > MAX_CONVERT_PIXELS) {
        png_image_free(&img);
        error = "larger than a picture to convert may be (16384 on a side, 48 megapixels)";
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    p.width = int(img.width);
    p.height = int(img.height);
    p.rgb.assign(PNG_IMAGE_SIZE(img), 0);
    png_color black{0, 0, 0};  // what shows through where the picture is transparent
    if (!png_image_finish_read(&img, &black, p.rgb.data(), 0, nullptr)) {
        error = img.message;
        return false;
    }
    return true;
}
#else
bool png_supported() { return false; }
bool save_png(const std::string&, const Picture&, std::string& error) {
    error = "built without libpng";
    return false;
}
bool load_png(const std::string&, Picture&, std::string& error) {
    error = "built without libpng";
    return false;
}
bool load_png_rgb(const std::string&, RgbPicture&, std::string& error) {
    error = "built without libpng";
    return false;
}
#endif

}  // namespace pictures
