/*
 * Looks capabilities up through ncurses' terminfo calls after one shared setup; built without
 * them, the same three functions give their "absent" answers, so callers need no conditional code.
 */
#include "pc/display/terminal/terminfo.h"

#ifdef TREDICI_HAVE_TERMINFO
#include <term.h>
#undef lines  // term.h's macros for capabilities
#undef columns
#include <unistd.h>

namespace {
bool loaded() {
    // Setup runs on the first call only, and a failure is remembered too. Passing `error` keeps
    // setupterm from printing and exiting.
    static const bool ok = [] {
        int error = 0;
        return setupterm(nullptr, STDOUT_FILENO, &error) == 0;
    }();
    return ok;
}
}  // namespace

const char* terminfo_string(const char* name) {
    if (!loaded()) return nullptr;
    const char* s = tigetstr(const_cast<char*>(name));
    // (char*)-1 is terminfo's own "not a string capability".
    return s && s != reinterpret_cast<const char*>(-1) ? s : nullptr;  // NOLINT(performance-no-int-to-ptr)
}
int terminfo_number(const char* name) {
    if (!loaded()) return -1;
    int n = tigetnum(const_cast<char*>(name));
    // tigetnum's -2 (not a numeric capability) becomes -1 too.
    return n >= 0 ? n : -1;
}
bool terminfo_flag(const char* name) { return loaded() && tigetflag(const_cast<char*>(name)) > 0; }
#else
const char* terminfo_string(const char*) { return nullptr; }
int terminfo_number(const char*) { return -1; }
bool terminfo_flag(const char*) { return false; }
#endif
