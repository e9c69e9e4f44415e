// The GIF recorder over pictures made to meet its choices: a first picture
// of a few colours high in its palette, entries of the same colour swapped
// (no change on the screen), nothing changed at all, a palette of 256
// distinct colours, a change among them that leaves pixels as they were,
// and colours the palette has never had. Decoded by giflib and laid one
// image over the other, every image is exactly its picture; and the codes
// are as narrow as the colours shown allow.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/record/recorders.h"
#include "pc/timing.h"
#include "tests/support.h"

namespace {

using pc_timing::FRAME_DOTS;

struct Picture {
    std::vector<std::uint8_t> rgb;  // 320 x 200 x 3
};

Picture colours_of(const Frame& f) {
    Picture p{std::vector<std::uint8_t>(std::size_t(Frame::W) * Frame::H * 3)};
    for (std::size_t i = 0; i < f.index.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) p.rgb[3 * i + c] = f.rgb[3 * std::size_t(f.index[i]) + c];
    return p;
}

// The pictures as a viewer shows them, image by image; and each image's first code size.
std::vector<Picture> decoded(const std::string& path, std::vector<int>& code_sizes) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    if (!gif) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<Picture> out;
    Picture screen{std::vector<std::uint8_t>(std::size_t(Frame::W) * Frame::H * 3)};
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, k, &gcb);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int v = image.RasterBits[y * d.Width + x];
                if (v == gcb.TransparentColor) continue;
                EXPECT_LT(v, map->ColorCount);
                const GifColorType& c = map->Colors[v];
                std::uint8_t* at = &screen.rgb[3 * (std::size_t(d.Top + y) * Frame::W + std::size_t(d.Left + x))];
                at[0] = c.Red;
                at[1] = c.Green;
                at[2] = c.Blue;
            }
        out.push_back(screen);
    }
    DGifCloseFile(gif, &error);
    // giflib keeps no image's code size: read from the file, after each descriptor (and its palette).
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 13 + ((bytes[10] & 0x80) ? std::size_t(3) << ((bytes[10] & 7) + 1) : 0);
    while (at < bytes.size() && bytes[at] != 0x3B) {
        if (bytes[at] == 0x21) {
            at += 2;
            while (bytes[at]) at += bytes[at] + 1u;
            ++at;
            continue;
        }
        const std::uint8_t packed = bytes[at + 9];
        at += 10 + ((packed & 0x80) ? std::size_t(3) << ((packed & 7) + 1) : 0);
        code_sizes.push_back(bytes[at++]);
        while (bytes[at]) at += bytes[at] + 1u;
        ++at;
    }
    return out;
}

// The frames recorded as a GIF at `path`, ten retraces apart.
bool recorded(std::vector<Frame>& frames, const std::string& path) {
    auto gif = make_gif_recorder(path, RecordSize::Native);
    if (!gif) return false;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        frames[k].picture_version = k + 1;
        frames[k].number = 10 * k;
        frames[k].dot = 10 * k * FRAME_DOTS;
        gif->present(frames[k]);
    }
    gif->finish();
    return !gif->failed();
}

using GifFrames = EngineTest;  // for its folder

TEST_F(GifFrames, EachImageIsItsPictureInTheNarrowestCodes) {
    const std::string path = file("run.gif");
    std::vector<Frame> frames;
    Frame f;
    f.mode = 0x13;
    // 1: four colours at entries 200-203, each also at entries 10-13.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            f.rgb[std::size_t(3 * (200 + i) + c)] = f.rgb[std::size_t(3 * (10 + i) + c)] =
                std::uint8_t(40 * i + 20 * c + 5);
    for (std::size_t p = 0; p < f.index.size(); ++p) f.index[p] = std::uint8_t(200 + (p / 7 + p / 320) % 4);
    frames.push_back(f);
    // 2: the top half in the same colours' other entries, and one pixel of another colour.
    for (std::size_t p = 0; p < 32000; ++p) f.index[p] = std::uint8_t(f.index[p] - 190);
    f.index[50 * 320 + 100] = 201;
    frames.push_back(f);
    // 3: the other entries again, the same picture on the screen.
    for (std::size_t p = 32000; p < 64000; ++p) f.index[p] = std::uint8_t(f.index[p] - 190);
    frames.push_back(f);
    // 4: 256 distinct colours, every pixel.
    for (int i = 0; i < 256; ++i) {
        f.rgb[std::size_t(3 * i)] = std::uint8_t(i);
        f.rgb[std::size_t(3 * i + 1)] = std::uint8_t(255 - i);
        f.rgb[std::size_t(3 * i + 2)] = std::uint8_t(i * 7);
    }
    for (std::size_t p = 0; p < f.index.size(); ++p) f.index[p] = std::uint8_t(p * 2654435761u >> 24);
    frames.push_back(f);
    // 5: each entry moved on by one in a band: 256 colours change, the rest is left.
    for (std::size_t p = 20 * 320; p < 120 * 320; ++p) f.index[p] = std::uint8_t(f.index[p] + 1);
    frames.push_back(f);
    // 6: a small square in three colours the file has never shown.
    for (int i = 0; i < 3; ++i) {
        f.rgb[std::size_t(3 * i)] = 1;
        f.rgb[std::size_t(3 * i + 1)] = std::uint8_t(2 + i);
        f.rgb[std::size_t(3 * i + 2)] = 3;
    }
    for (int y = 150; y < 160; ++y)
        for (int x = 30; x < 40; ++x) f.index[std::size_t(y) * 320 + std::size_t(x)] = std::uint8_t(x % 3);
    frames.push_back(f);

    ASSERT_TRUE(recorded(frames, path));
    std::vector<int> code_sizes;
    const std::vector<Picture> shown = decoded(path, code_sizes);
    ASSERT_EQ(shown.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_TRUE(shown[k].rgb == colours_of(frames[k]).rgb) << "image " << k;
    ASSERT_EQ(code_sizes.size(), frames.size());
    // Four colours (two bits) once moved to the palette's first entries, and the same ones after.
    EXPECT_EQ(code_sizes[0], 2);
    EXPECT_LE(code_sizes[1], 3);
    EXPECT_LE(code_sizes[2], 3);
}

}  // namespace

// A short recording's header has no more of the palette than its codes
// reach: two colours high in a palette of 256, then a third.
TEST_F(GifFrames, AShortRecordingsPaletteIsAsLongAsItsCodesReach) {
    const std::string path = file("short.gif");
    std::vector<Frame> frames(2);
    frames[0].mode = frames[1].mode = 0x13;
    for (int i = 0; i < 256; ++i) frames[0].rgb[std::size_t(3 * i)] = std::uint8_t(i);
    for (std::size_t p = 0; p < frames[0].index.size(); ++p) frames[0].index[p] = std::uint8_t(250 + p / 32000);
    frames[1] = frames[0];
    frames[1].index[5] = 17;
    ASSERT_TRUE(recorded(frames, path));
    std::vector<int> code_sizes;
    const std::vector<Picture> shown = decoded(path, code_sizes);
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_TRUE(shown[k].rgb == colours_of(frames[k]).rgb) << "image " << k;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes[10] & 0x87, 0x81);  // a global table of four entries
    EXPECT_LT(bytes.size(), 768u);      // less than a palette of 256 alone
}
