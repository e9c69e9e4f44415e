// What the PC has of displays without the hosts library: the console
// output's default, and the table of drivers (none until one is put in place).
#include <cstdio>

#include "pc/host_table.h"

namespace pc_host {

void Display::text(std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

namespace {
const Drivers NONE;  // the PC alone: headless only, no recorders
}

const Drivers& drivers() {
    // The hosts library's table where it is linked (the link option it
    // brings, -u tredici_hosts_drivers, makes sure it is), else none.
    return tredici_hosts_drivers ? *tredici_hosts_drivers() : NONE;
}

}  // namespace pc_host
