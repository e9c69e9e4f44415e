// The terminal host (placeholder until it is written).
#include "pc/host/host.h"

bool terminal_available() { return false; }
std::unique_ptr<Host> make_terminal_host(std::string& why) {
    why = "the terminal display is not available in this build";
    return nullptr;
}
