// libFuzzer target: any bytes as an input log. What is accepted is written
// again and reads back to as many records; what is refused says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/replay/input_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    input_log::Log log;
    std::string why;
    if (!input_log::read(bytes, log, why)) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::string again;
    input_log::write_header(again, log.header);
    std::uint64_t last = 0;
    for (const input_log::Record& r : log.records) input_log::write_record(again, r, last);
    input_log::Log back;
    if (!input_log::read(again, back, why) || back.records.size() != log.records.size()) std::abort();
    return 0;
}
