/*
 * Turns argv into a checked list of (option, value) pairs. pc_arguments builds getopt_long's
 * options from setting_table(), gathers what was typed in g_options, then runs the whole settings
 * parser once only to refuse bad values. The parsed settings are dropped; the pairs stay for
 * command_line_options(). Requests for text, such as --help, print and exit before any setting's
 * value is judged.
 */
#include "pc/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "pc/config.h"
#include "pc/man_page.h"
#include "pc/pc.h"

#ifndef TREDICI_VERSION
#define TREDICI_VERSION "0"
#endif

namespace {

// Pairs in the order typed, repeats included; the settings parser applies them in that order, so
// the last one wins.
std::vector<std::pair<std::string, std::string>> g_options;
const char* g_program_name = nullptr;

// Settings start at 1000, above any character code, so they cannot collide with 'h', 'V', '?' or
// ':'. Row 3 comes back as 1003, and 1003 - 1000 finds it again.
constexpr int HELP = 'h', VERSION = 'V', FIRST_SETTING = 1000;
[[maybe_unused]] constexpr int MARKDOWN = 1, MAN_PAGE = 2;  // not on a page

[[noreturn]] void usage_error(const char* name, const std::string& what) {
    std::fprintf(stderr, "%s: %s; try '%s --help'\n", name, files::escaped(what).c_str(), name);
    std::exit(2);
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& command_line_options() { return g_options; }

const char* arguments_program_name() { return g_program_name; }

// The settings part comes from settings_help(), so a new row of the table appears here by itself.
// The fixed --help and --version lines are padded to the same 26 columns.
std::string help_text(const pc_program& p) {
    std::string t = std::string("Usage: ") + p.name + " [OPTION]...\n" + p.name + ": " + p.what + ".\n" + p.keys +
                    "\n\n"
                    "Keys the PC keeps for itself (the program never sees them):\n"
                    "  Alt+Enter, F11          full screen\n"
                    "  F12                     screenshot (see --shots)\n"
#ifdef __EMSCRIPTEN__
                    "  Pause                   pause, and go on (the page's Pause button too)\n"
                    "  Tab, Ctrl+..., Alt+Left/Right/Home  the browser's own (focus, shortcuts, history)\n"
                    "A click on the picture hands the mouse to a program that has one; Esc gives it back.\n\n"
#else
                    "  Pause                   pause, and go on (in a terminal, Ctrl+S too)\n"
                    "  Ctrl+F10                grab or release the mouse pointer\n\n"
#endif
                    "Settings, each an option or a variable (an option wins over its variable):\n" +
                    settings_help() +
                    "  --help                  this text\n"
                    "  --version               the version\n\n"
                    "With no options and no variables it runs as the original did, in a window when there\n"
                    "is a display, else in the terminal, else headless for ten virtual seconds.\n";
    return t;
}

void pc_arguments(int argc, char** argv, const pc_program& program) {
    g_program_name = program.name;
    const auto& table = setting_table();
    std::vector<option> longs;
    for (std::size_t i = 0; i < table.size(); ++i)
        longs.push_back({table[i].option, required_argument, nullptr, FIRST_SETTING + int(i)});
    longs.push_back({"help", no_argument, nullptr, HELP});
    longs.push_back({"version", no_argument, nullptr, VERSION});
#ifndef __EMSCRIPTEN__  // for the README and the install, not for a page (which loads their text otherwise)
    longs.push_back({"settings-markdown", no_argument, nullptr, MARKDOWN});
    longs.push_back({"man-page", no_argument, nullptr, MAN_PAGE});  // the manual page
#endif
    // getopt_long stops at an all-zero entry, so this one must stay last.
    longs.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;  // our own one-line messages
    optind = 1;
    g_options.clear();
    while (true) {
        int index = -1;
        // The leading ':' makes a missing value return ':' instead of '?', which keeps the two
        // messages below apart.
        int c = getopt_long(argc, argv, ":hV", longs.data(), &index);
        if (c == -1) break;
        if (c == HELP) {
            std::fputs(help_text(program).c_str(), stdout);
            std::exit(0);
        }
        if (c == VERSION) {
            std::printf("%s (tredici) %s\n", program.name, TREDICI_VERSION);
            std::exit(0);
        }
#ifndef __EMSCRIPTEN__
        if (c == MAN_PAGE) {
            std::fputs(man_page(program, TREDICI_VERSION).c_str(), stdout);
            std::exit(0);
        }
        if (c == MARKDOWN) {
            std::fputs(settings_markdown().c_str(), stdout);
            std::exit(0);
        }
#endif
        if (c == '?') usage_error(program.name, std::string("unknown option '") + argv[optind - 1] + "'");
        if (c == ':') usage_error(program.name, std::string("option '") + argv[optind - 1] + "' needs a value");
        if (c >= FIRST_SETTING) g_options.emplace_back(table[std::size_t(c - FIRST_SETTING)].option, optarg);
    }
    if (optind < argc) usage_error(program.name, std::string("takes no arguments, not '") + argv[optind] + "'");
    // Every value is checked now, before anything else happens.
    SettingsResult r = read_settings_from_environment(g_options);
    // The message begins "tredici: ", and usage_error puts the program's name in front, so the
    // text up to the first space is cut. Without a space, npos + 1 wraps to 0 and the whole text
    // stays.
    if (!r.error.empty()) usage_error(program.name, r.error.substr(r.error.find(' ') + 1));
}
