// libFuzzer target: any bytes as a picture file, through every loader.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/engine.h"
#include "pc/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/tredici-fuzz-" + std::to_string(::getpid()) + ".pcx";
    static bool ready = false;
    if (!ready) {
        pc_test::reset();
        pc_test::scanout(false);
        create_screen(2);
        std::freopen("/dev/null", "w", stdout);
        ready = true;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    pcx(path.c_str());
    pcxtrasp(path.c_str(), data[0 % (size ? size : 1)]);
    read_header(path.c_str());
    std::int16_t x = size > 1 ? std::int16_t(data[1] * 2 - 100) : 0;
    std::int16_t y = size > 2 ? std::int16_t(data[2] - 20) : 0;
    spritebuffer(path.c_str(), x, y, 1, virtualscreen);
    spritebuffer(path.c_str(), 0, 0, 0, tempscreen);
    write_imm(data, data + size);
    return 0;
}
