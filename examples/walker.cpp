// walker: a figure walking, animated from a sprite sheet. walker.pcx holds
// eight frames of 32 x 48 along its top (colour 0 around them) and the
// colours of the scene; it is kept in tempscreen. Each picture the scene is
// drawn afresh, the ground's stripes moving, and the frame of the stride is
// laid over it with copyimmtrasp, which leaves colour 0 as it was.
#include "engine/engine.h"
#include "pc/pc.h"

namespace {

constexpr int FRAMES = 8, W = 32, H = 48, HORIZON = 150;

// The sky's colours (16-47) down to the horizon, the ground's stripes
// (48-63) below it, slanting away, `shift` pixels along.
void scene(int shift) {
    for (int y = 0; y < HORIZON; ++y) {
        const std::int8_t c = std::int8_t(16 + y * 32 / HORIZON);
        for (int x = 0; x < 320; ++x) putpixel(std::uint16_t(x), std::uint16_t(y), c, virtualscreen);
    }
    for (int y = HORIZON; y < 200; ++y) {
        const int depth = y - HORIZON + 8;  // nearer rows move faster
        for (int x = 0; x < 320; ++x) {
            const int u = ((x - 160) * 64 / depth + shift * 8) & 63;
            putpixel(std::uint16_t(x), std::uint16_t(y), std::int8_t(48 + (u < 32 ? 2 : 6) + depth / 8), virtualscreen);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"walker", "a figure walking, animated from a sprite sheet",
                  "Reads walker.pcx from its folder; any key ends it."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    if (!pcx("walker.pcx")) return 1;  // the sheet into virtualscreen, its palette set
    copyscr(tempscreen, virtualscreen);
    // The figure walks on the spot while the ground goes by, and a second,
    // further one crosses the scene.
    for (int step = 0; !kbhit(); ++step) {
        scene(step);
        const int stride = step / 5 % FRAMES, far = (step / 7 + 3) % FRAMES;
        copyimmtrasp(virtualscreen, tempscreen, W, H, std::int16_t(far * W), 0, std::int16_t((step / 2) % 360 - 40),
                     HORIZON - H + 6, 0);
        copyimmtrasp(virtualscreen, tempscreen, W, H, std::int16_t(stride * W), 0, 144, HORIZON - H + 34, 0);
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    }
    getch();
    set_text_mode();
    return 0;
}
