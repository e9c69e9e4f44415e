// libFuzzer target: any text as the picture tool's icon region, and the
// icon of every region it accepts (which must lie inside the frame).
#include <cstdint>
#include <string>

#include "tools/icon_region.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pictures::Picture frame = pictures::blank(320, 200);
    pictures::IconRegion region;
    if (pictures::parse_region(std::string(reinterpret_cast<const char*>(data), size), region))
        pictures::icon_of(frame, region);
    return 0;
}
