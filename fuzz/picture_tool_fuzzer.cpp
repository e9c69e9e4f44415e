// libFuzzer target: any bytes through the picture tool's decoder and its
// report on what the engine makes of them.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcx_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    pictures::Picture p;
    std::string error;
    if (pictures::decode_pcx(file, p, error)) {
        // What decodes must encode and decode again to the same pixels.
        pictures::Picture back;
        if (!pictures::decode_pcx(pictures::encode_pcx(p), back, error) || back.pixels != p.pixels) __builtin_trap();
    }
    pictures::describe(file);
    return 0;
}
