// The GIF coder against giflib's own: byte for byte the same file, over
// pictures that fill the code table many times, flat ones and wide ones;
// and coded on threads, as coded here, in order.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/record/gif_coding.h"
#include "pc/record/gif_lzw.h"

namespace {

// The write callback for EGifOpen, whose first argument comes back here as UserData. Returning n
// tells giflib that every byte was taken; a smaller count would count as a failed write.
int to_vector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// An image of pixels below 1 << bits, with a colour table of that size.
std::vector<std::uint8_t> gif_of(const std::vector<std::uint8_t>& pixels, int w, int h, bool ours, int bits = 8) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, to_vector, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours);
    EXPECT_EQ(EGifPutScreenDesc(gif, w, h, 8, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_OK);
    if (ours) {
        GifLzw lzw;
        lzw.begin(bits);
        for (int y = 0; y < h; ++y) lzw.put(&pixels[std::size_t(y) * w], w);
        const std::vector<std::uint8_t>& blocks = lzw.finish();
        for (std::size_t at = 0; at < blocks.size(); at += std::size_t(blocks[at]) + 1)
            EXPECT_EQ(EGifPutCodeNext(gif, &blocks[at]), GIF_OK);
        EXPECT_EQ(EGifPutCodeNext(gif, nullptr), GIF_OK);
    } else {
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(EGifPutLine(gif, const_cast<GifPixelType*>(&pixels[std::size_t(y) * w]), w), GIF_OK);
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

TEST(GifLzw, CodesAsGiflibDoes) {
    std::uint32_t seed = 1;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    // Runs of one pixel, of lengths up to `longest`, the pixel one of `values`.
    auto runs = [&](std::size_t n, int values, std::uint32_t longest) {
        std::vector<std::uint8_t> pixels;
        while (pixels.size() < n) pixels.insert(pixels.end(), 1 + next() % longest, std::uint8_t(next() % values));
        pixels.resize(n);
        return pixels;
    };
    // clang-format off
    struct Case { const char* what; int w, h; int kind; int bits; } cases[] = {
        {"noise", 320, 200, 0, 8}, {"flat", 320, 200, 1, 8}, {"runs", 640, 480, 2, 8}, {"few colours", 320, 200, 3, 8},
        {"one pixel", 1, 1, 0, 8}, {"a narrow rectangle", 7, 133, 2, 8},
        // Runs longer than the table holds, runs ending where the table fills, runs across rows.
        {"flat and large", 4000, 2000, 1, 8}, {"short runs", 320, 200, 4, 8}, {"long runs", 640, 480, 5, 8},
        {"short runs, 2 bits", 320, 200, 4, 2}, {"long runs, 4 bits", 640, 480, 5, 4}, {"noise, 2 bits", 320, 200, 3, 2},
        {"runs in rows of 3", 3, 4000, 4, 3},
    };
    // clang-format on
    for (auto& c : cases) {
        const std::size_t n = std::size_t(c.w) * std::size_t(c.h);
        std::vector<std::uint8_t> pixels(n);
        for (std::size_t i = 0; i < n; ++i)
            pixels[i] = std::uint8_t(c.kind == 0 ? next() : c.kind == 1 ? 9 : c.kind == 2 ? i / 37 : next() % 3);
        if (c.kind == 4) pixels = runs(n, std::min(1 << c.bits, 5), 40);
        if (c.kind == 5) pixels = runs(n, std::min(1 << c.bits, 3), 3000);
        EXPECT_EQ(gif_of(pixels, c.w, c.h, true, c.bits), gif_of(pixels, c.w, c.h, false, c.bits)) << c.what;
    }
}

}  // namespace

namespace {

TEST(GifCoding, ImagesCodedOnThreadsComeOutAsCodedHereInOrder) {
    std::uint32_t seed = 3;
    std::vector<std::vector<std::uint8_t>> images;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> pixels(std::size_t(320) * std::size_t(10 + i * 4));
        // Odd images are noise over all byte values; even ones keep the top three bits, so just 0
        // to 7.
        for (auto& p : pixels) p = std::uint8_t((seed = seed * 1103515245u + 12345u) >> (i % 2 ? 16 : 29));
        images.push_back(pixels);
    }
    GifCoding coding;
    std::vector<std::future<std::vector<std::uint8_t>>> coded;
    // All 40 images are handed over before the first result is awaited, and the futures stay in
    // the order of the images.
    for (auto& pixels : images) coded.push_back(coding.code(pixels, 320));
    for (std::size_t i = 0; i < images.size(); ++i) {
        GifLzw lzw;
        lzw.begin();
        for (std::size_t at = 0; at < images[i].size(); at += 320) lzw.put(&images[i][at], 320);
        EXPECT_EQ(coded[i].get(), lzw.finish()) << "image " << i;
    }
}

}  // namespace
