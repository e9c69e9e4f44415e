// Loads a picture with the engine's own loader and writes what it made:
// 64000 bytes of virtualscreen and the DAC's 768 components (6-bit).
// "full" uses pcx, "sprite" spritebuffer at (0, 0).
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "pc/testing.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    pc_test::reset();
    if (create_screen(1) != 0) return 1;
    set_vga_mode();
    std::memset(virtualscreen, 0, 65536);
    int ok = std::strcmp(argv[1], "full") == 0 ? pcx(argv[2]) : spritebuffer(argv[2], 0, 0, 1, virtualscreen) == 1;
    if (!ok) return 1;
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    std::fwrite(virtualscreen, 1, 64000, out);
    for (int i = 0; i < 256; ++i) {
        auto e = pc_test::dac(i);
        std::uint8_t c[3] = {e.r, e.g, e.b};
        std::fwrite(c, 1, 3, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
