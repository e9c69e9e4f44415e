// One image of a recorded GIF, made from two pictures alone (so that a
// coding thread makes it while the PC goes on): only the pixels whose colour
// on the screen changed since the image before, in the smallest rectangle
// around them, the others transparent (the disposal keeps what the image
// before left), in the global palette where it has their colours, else in
// the smallest palette that has them; enlarged in whole pixels to the
// recording's size, and coded.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <vector>

struct GifPicture {
    std::array<std::uint8_t, 64000> index{};
    std::array<std::uint8_t, 768> rgb{};
};

// The file's global palette: the first picture's, where a file can be
// written back to, changing as the run goes: an entry no image has used
// takes a colour a later picture has and the palette lacks, or has higher
// up (the table is written into the file's header at the end).
class GifGlobalPalette {
public:
    void set(const std::array<std::uint8_t, 768>& rgb);
    const std::array<std::uint8_t, 768>& rgb() const { return rgb_; }
    // The first entry of colour 0xRRGGBB, or -1.
    int first_of(std::uint32_t colour) const;
    // The picture's colours as an image may show them: the entries that
    // have them kept as they are from now on, and those it lacks given
    // entries no image has used, while there are such. `before`: the
    // picture taken last (null: none). True when the palette changed.
    bool take_colours_of(const GifPicture& now, const GifPicture* before);

private:
    void index_colours();
    static constexpr std::size_t SLOTS = 512;  // open addressing, half full at most
    std::array<std::uint8_t, 768> rgb_{};
    std::array<bool, 256> kept_{};               // an image has shown this entry's colour
    bool full_ = false;                          // every entry kept
    std::array<std::uint32_t, SLOTS> colour_{};  // the colour in a slot, or EMPTY
    std::array<std::int16_t, SLOTS> entry_{};
};

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;  // in the recording's pixels
    int transparent = -1;                          // the code of a pixel left as it was; -1: every pixel written
    int code_size = 8;                             // the bits of a pixel's code as the coding begins (2 to 8)
    ColorMapObject* local = nullptr;               // its own palette (the caller's to free), or null
    std::vector<std::uint8_t> blocks;              // the coded pixels, as sub-blocks
};

// The image that shows `now` over `before` (null: the first image, whole),
// in a recording of `out_w` x `out_h` (320 x 200, 640 x 480 or 1600 x 1200).
void make_gif_image(const GifPicture& now, const GifPicture* before, const GifGlobalPalette& global, int out_w,
                    int out_h, GifImage& image);

// A palette of 256 entries in giflib's form: the caller's to free.
ColorMapObject* gif_palette_of(const std::array<std::uint8_t, 768>& rgb);
