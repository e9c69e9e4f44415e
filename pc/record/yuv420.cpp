/*
 * Turns a picture into the three planes of YUV 4:2:0, BT.709 in limited range, with integer sums
 * only. One routine takes packed RGB; the other takes 320 x 200 palette indices and enlarges them
 * as it goes, looking up per-colour tables instead of multiplying for each pixel. Both walk blocks
 * of 2 x 2 pixels, writing four Y and one U and V, so width and height must be even. For the same
 * enlarged pixels they give the same bytes.
 */
#include "pc/record/yuv420.h"

#include <cstddef>
#include <vector>

namespace {

// BT.709's weights of R, G and B in the light (Y), and what the colour
// differences are divided by.
constexpr double KR = 0.2126, KG = 0.7152, KB = 0.0722, CB_SPAN = 1.8556, CR_SPAN = 1.5748;

// Fixed point: 16 bits of fraction; the chroma is taken from sums of four,
// so shifted by two more.
constexpr int fixed(double v, int bits) { return int(v * (1 << bits) + (v < 0 ? -0.5 : 0.5)); }
// Limited range: Y spans 219 steps up from 16, U and V 224 steps centred on 128.
constexpr double Y_SCALE = 219.0 / 255, C_SCALE = 224.0 / 255;
constexpr int YR = fixed(KR * Y_SCALE, 16), YG = fixed(KG * Y_SCALE, 16), YB = fixed(KB * Y_SCALE, 16);
// The three weights of U add up to zero after rounding (-6596 - 22189 + 28785), and so do those of
// V, so any grey gives exactly 128 and no tint.
constexpr int UR = fixed(-KR / CB_SPAN * C_SCALE, 16), UG = fixed(-KG / CB_SPAN * C_SCALE, 16),
              UB = fixed((1 - KB) / CB_SPAN * C_SCALE, 16);
constexpr int VR = fixed((1 - KR) / CR_SPAN * C_SCALE, 16), VG = fixed(-KG / CR_SPAN * C_SCALE, 16),
              VB = fixed(-KB / CR_SPAN * C_SCALE, 16);

// Half a unit is added before the shift, to round: black gives 16, and white, 255 x 56284 before
// the offsets, gives 235.
inline std::uint8_t luma(const std::uint8_t* p) {
    return std::uint8_t((YR * p[0] + YG * p[1] + YB * p[2] + (16 << 16) + (1 << 15)) >> 16);
}

}  // namespace

void rgb_to_yuv420_bt709(const std::uint8_t* rgb, int w, int h, std::uint8_t* const planes[3], const int strides[3]) {
    const long row = long(w) * 3;
    for (int y = 0; y < h; y += 2) {
        const std::uint8_t* a = rgb + long(y) * row;
        const std::uint8_t* b = a + row;
        std::uint8_t* y0 = planes[0] + long(y) * strides[0];
        std::uint8_t* y1 = y0 + strides[0];
        std::uint8_t* u = planes[1] + long(y / 2) * strides[1];
        std::uint8_t* v = planes[2] + long(y / 2) * strides[2];
        for (int x = 0; x < w; x += 2) {
            const std::uint8_t *p = a + long(x) * 3, *q = b + long(x) * 3;
            y0[x] = luma(p);
            y0[x + 1] = luma(p + 3);
            y1[x] = luma(q);
            y1[x + 1] = luma(q + 3);
            // Sums of four, not means: the shift by 18 divides by four as well, so rounding
            // happens once. A block of pure blue has bl = 1020 and gives U = 240.
            const int r = p[0] + p[3] + q[0] + q[3], g = p[1] + p[4] + q[1] + q[4], bl = p[2] + p[5] + q[2] + q[5];
            // The mean colour's difference from its light; never outside 16-240.
            u[x / 2] = std::uint8_t((UR * r + UG * g + UB * bl + (128 << 18) + (1 << 17)) >> 18);
            v[x / 2] = std::uint8_t((VR * r + VG * g + VB * bl + (128 << 18) + (1 << 17)) >> 18);
        }
    }
}

void indexed_to_yuv420_bt709(const std::uint8_t* index, const std::uint8_t* palette, int w, int h,
                             std::uint8_t* const planes[3], const int strides[3]) {
    // Each colour's light, and its share of a block's U and V sums (which
    // add up as the sums of the pixels' channels do).
    std::uint8_t light[256];
    // Kept at full precision, without offset or rounding, until a block's four are added; rounding
    // each colour first could change the result.
    int u_part[256], v_part[256];
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t* p = palette + std::ptrdiff_t(c) * 3;
        light[c] = luma(p);
        u_part[c] = UR * p[0] + UG * p[1] + UB * p[2];
        v_part[c] = VR * p[0] + VG * p[1] + VB * p[2];
    }
    std::vector<int> column(static_cast<std::size_t>(w));
    // At width 1600, x from 0 to 4 reads source column 0 and x = 5 reads column 1, so a block can
    // straddle two columns.
    for (int x = 0; x < w; ++x) column[static_cast<std::size_t>(x)] = x * 320 / w;
    for (int y = 0; y < h; y += 2) {
        const std::uint8_t* a = index + long(y * 200 / h) * 320;
        // Worked out apart from `a`, as the two rows may differ: at height 480, y = 2 reads source
        // row 0 and y + 1 reads row 1.
        const std::uint8_t* b = index + long((y + 1) * 200 / h) * 320;
        std::uint8_t* y0 = planes[0] + long(y) * strides[0];
        std::uint8_t* y1 = y0 + strides[0];
        std::uint8_t* u = planes[1] + long(y / 2) * strides[1];
        std::uint8_t* v = planes[2] + long(y / 2) * strides[2];
        for (int x = 0; x < w; x += 2) {
            const int c0 = column[static_cast<std::size_t>(x)], c1 = column[static_cast<std::size_t>(x) + 1];
            const std::uint8_t p = a[c0], q = a[c1], r = b[c0], s = b[c1];
            y0[x] = light[p];
            y0[x + 1] = light[q];
            y1[x] = light[r];
            y1[x + 1] = light[s];
            u[x / 2] = std::uint8_t((u_part[p] + u_part[q] + u_part[r] + u_part[s] + (128 << 18) + (1 << 17)) >> 18);
            v[x / 2] = std::uint8_t((v_part[p] + v_part[q] + v_part[r] + v_part[s] + (128 << 18) + (1 << 17)) >> 18);
        }
    }
}
