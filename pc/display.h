// A display: where the PC's picture is shown and where its keys and pointer
// come from (a window, a terminal, the page). The machine hands it each
// picture once and pumps it about 70 times a second, from its one thread; a
// display gets frames and gives back input, and never holds the machine's
// devices. Displays live in pc/display/; this is all the machine knows of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/exported.h"
#include "pc/frame.h"

// A key as the BIOS keeps it: scan code and character.
struct PcKey {
    std::uint8_t scan, ch;
};

namespace pc_host {

// What the machine tells a display when it pumps it.
struct PointerState {
    bool driver_installed = false;  // a program uses the mouse driver
    bool visible = false;           // and shows its pointer
};

// What happened at the display since the last pump.
struct DisplayInput {
    std::vector<PcKey> keys;           // into the keyboard buffer, in order
    int mickeys_x = 0, mickeys_y = 0;  // the pointer's motion
    // Where the hand is over the picture, for a display that knows it (a
    // window whose pointer is not grabbed): the driver's pointer goes there,
    // in its default units (x 0-639, two a pixel; y 0-199). -1: not told.
    int pointer_x = -1, pointer_y = -1;
    int mouse_buttons = -1;        // the buttons held now; -1: unchanged
    bool close_requested = false;  // the person asked to end (the window closed, a Ctrl+C)
};

class TREDICI_SHARED_WITHIN Display {
public:
    virtual ~Display() = default;
    // At every retrace. The frame stays as it is until the next present, so
    // a display may keep a pointer to it meanwhile; its version tells a new
    // picture from a repeated one.
    virtual void present(const Frame&) {}
    virtual DisplayInput pump(const PointerState&) { return {}; }
    virtual void mode_changed(int /*mode*/) {}
    virtual void text(std::string_view s);  // the program's console output (standard output by default)
    // The process is ending. `unread`: the keys the program left in the
    // keyboard buffer, oldest first (a terminal hands printable ones back to
    // the shell).
    virtual void finish(const std::vector<PcKey>& /*unread*/) {}
    virtual bool has_pointer_device() const { return false; }
    virtual bool failed() const { return false; }  // something it had to write could not be
    virtual bool paused() const { return false; }  // the person has paused the PC
    // Why the display has gone for good (its X connection lost), or empty.
    // The machine then completes the recordings and ends with status 1,
    // without calling the display again.
    virtual std::string lost() const { return {}; }
    // A recording could not go on (a full disk, say): said where the person
    // looks while the picture is up; the reason is printed at the end.
    virtual void recording_failed() {}
};

}  // namespace pc_host
