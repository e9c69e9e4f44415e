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

// A display row: `--host` takes its name, `--help` says when auto picks
// it, the boot tries it in the table's order. A display this build lacks
// keeps its row with no `make`, so that naming it is said plainly.
struct DisplayDriver {
    const char* name;     // as --host names it
    const char* chosen;   // --help's default, in words: when auto picks it ("a window if there is a display")
    bool (*available)();  // worth trying here (a display reachable, a terminal attached); null: not in this build
    // The display, or null with `why` said; `program` names the program (titles, screenshots).
    std::unique_ptr<Display> (*make)(const Settings&, const std::string& program, std::string& why);
};

// A recorder row: its setting (option and variable, what it accepts and
// does, for the settings table, --help and the README), what its path must
// be, and its maker. A recorder this build lacks keeps its row with no
// `make`: the setting is refused at the start with a plain reason.
struct RecorderDriver {
    const char* option;                        // --OPTION, without the dashes
    const char* variable;                      // TREDICI_...
    const char* argument;                      // the value's name in --help: FILE or FOLDER
    const char* accepts;                       // what a message says it accepts
    const char* meaning;                       // what it does
    bool folder;                               // a folder, made when missing (else a file, in a folder that exists)
    bool (*path_ok)(const std::string& path);  // a further rule for the name, or null
    // Null where it cannot be had here, with the reason in `why` (or none).
    std::unique_ptr<Recorder> (*make)(const std::string& path, RecordSize, Look, std::string& why);
};

struct Drivers {
    const DisplayDriver* displays = nullptr;  // tried in order when the host is auto
    std::size_t display_count = 0;
    const RecorderDriver* recorders = nullptr;  // in the settings' order
    std::size_t recorder_count = 0;
};

// The recorders' rows without their makers, which the PC compiles from
// pc/record/recorder_table.cpp: the table of a program without the hosts.
extern const RecorderDriver RECORDER_ROWS_ONLY[];
extern const std::size_t RECORDER_ROW_COUNT_ONLY;

// The table in use: the hosts library's, or the PC alone's.
const Drivers& drivers();

}  // namespace pc_host

// Defined by the hosts library; a weak reference here, so that the PC alone
// links without it. Exported: a shared PC finds it in the shared hosts.
extern "C" const pc_host::Drivers* tredici_hosts_drivers() __attribute__((weak, visibility("default")));
