// The displays and recorders a program can use, as a table the machine picks
// from at boot (in order, as SDL picks its video driver). The PC alone has
// only the headless display and no recorders; the hosts library
// (tredici_hosts) defines the table, so a program gets windows, terminals
// and recordings by linking it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "pc/config.h"
#include "pc/display.h"
#include "pc/recorder.h"

namespace pc_host {

struct DisplayDriver {
    Settings::HostKind kind;
    const char* name;     // as --host names it
    bool (*available)();  // worth trying here (a display reachable, a terminal attached)
    // The display, or null with `why` said; `program` names the program (titles, screenshots).
    std::unique_ptr<Display> (*make)(const Settings&, const std::string& program, std::string& why);
};

enum class RecordingKind { LastPng, PngFrames, Gif, Video };

struct Drivers {
    const DisplayDriver* displays = nullptr;  // tried in order when the host is auto
    std::size_t display_count = 0;
    // A recorder of that kind into `path`, or null when this build cannot make one.
    std::unique_ptr<Recorder> (*make_recorder)(RecordingKind, const std::string& path, RecordSize, Look) = nullptr;
};

// The table in use: the hosts library's, or none.
const Drivers& drivers();

}  // namespace pc_host

// Defined by the hosts library; a weak reference here, so that the PC alone
// links without it. Exported: a shared PC finds it in the shared hosts.
extern "C" const pc_host::Drivers* tredici_hosts_drivers() __attribute__((weak, visibility("default")));
