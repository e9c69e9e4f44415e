// libFuzzer target: any bytes as a picture file, through every loader. The
// file lives in memory (memfd) and is reached by its /proc name, so a run
// leaves nothing behind.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "pc/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int fd = -1;
    static std::string path;
    if (fd < 0) {
        fd = ::memfd_create("tredici-fuzz.pcx", MFD_CLOEXEC);
        if (fd < 0) return 0;
        path = "/proc/self/fd/" + std::to_string(fd);
        pc_test::reset();
        pc_test::scanout(false);
        create_screen(2);
        std::freopen("/dev/null", "w", stdout);
    }
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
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
