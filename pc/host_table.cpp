// What the PC has of hosts without the hosts library: the console output's
// default, and a table of no displays and the recorders' rows without makers.
#include <cstdio>

#include "pc/host_table.h"

namespace pc_host {

void Display::text(std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

const Drivers& drivers() {
    // The hosts library's table where it is linked (the link option it
    // brings, -u tredici_hosts_drivers, makes sure it is), else the PC
    // alone's: headless only, and a recording named is refused plainly.
    static const Drivers none{nullptr, 0, RECORDER_ROWS_ONLY, RECORDER_ROW_COUNT_ONLY};
    return tredici_hosts_drivers ? *tredici_hosts_drivers() : none;
}

}  // namespace pc_host
