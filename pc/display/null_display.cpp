// The smallest display: it shows nothing and reads no keys. It is the one to
// copy for a display of one's own: write the class and its maker in a file
// like this one, add the file to tredici_hosts (pc/CMakeLists.txt), and add
// its row to DISPLAYS in pc/display/display_table.cpp, for instance
//     {"null", "nothing at all", null_available, make_null_display},
// after which --host=null names it, --help lists it and auto tries it in
// the row's place. This one has no row: headless is the PC's own.
#include "pc/display/display_makers.h"

namespace {

class NullDisplay : public pc_host::Display {
public:
    // Each picture at its retrace; the frame stays as it is until the next.
    void present(const Frame&) override {}
    // About 70 times a second: the keys, the pointer's motion, a close.
    pc_host::DisplayInput pump(const pc_host::PointerState&) override { return {}; }
    // The program's console output (standard output by default).
    void text(std::string_view) override {}
};

}  // namespace

bool null_available() { return true; }

std::unique_ptr<pc_host::Display> make_null_display(const Settings&, const std::string&, std::string&) {
    return std::make_unique<NullDisplay>();
}
