// The PC's settings: one table drives the environment (TREDICI_*), the
// command-line options (--host, ...), --help and the README's table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Recording sizes: 320 x 200; 640 x 480 (4:3, rows 2 or 3 tall); 1600 x
// 1200 (4:3 exactly, every pixel a whole 5 x 6 block).
enum class RecordSize { Native, FourThree, FiveBySix };
// How a scaled picture looks: sharp pixels, or a CRT's lines and grille.
enum class Look { Sharp, Crt };
inline int record_width(RecordSize s) {
    return s == RecordSize::FourThree ? 640 : s == RecordSize::FiveBySix ? 1600 : 320;
}
inline int record_height(RecordSize s) {
    return s == RecordSize::FourThree ? 480 : s == RecordSize::FiveBySix ? 1200 : 200;
}
// How the terminal shows the picture, and the colours it is sent.
enum class TerminalMode { Auto, Pixels, Sextants, Quadrants, HalfBlocks };
enum class TerminalColours { Auto, TrueColour, C256, C16 };

struct Settings {
    // Auto: the first display row that works here, else headless; Display:
    // the row named `display`.
    enum class HostKind { Auto, Display, Headless };
    enum class ClockKind { Auto, Real, Virtual };
    enum class Fit { Smooth, Integer };
    enum class Aspect { FourThree, Square };

    HostKind host = HostKind::Auto;
    std::string display;  // with HostKind::Display: the display row's name
    ClockKind clock = ClockKind::Auto;
    std::optional<std::vector<std::uint64_t>> key_frames;  // unset: host default
    std::optional<std::int32_t> calendar;                  // unset: the real date
    std::optional<long long> heap_bytes;                   // unset: no budget
    std::optional<bool> mouse;                             // unset: with a window
    std::map<std::string, std::string> recordings;         // a path for each recorder row, by its option
    RecordSize record_size = RecordSize::Native;
    std::uint64_t hold_frame = 0;  // hold the picture at this frame until a key (0: never)
    int scale = 0;                 // window: 0 = largest that fits
    Fit fit = Fit::Smooth;
    Aspect aspect = Aspect::FourThree;
    Look look = Look::Sharp;
    bool vsync = true;
    bool pause_unfocused = false;
    std::string shots;                                // screenshot folder; empty: the pictures folder's tredici/
    std::string dir;                                  // the folder the program sees as its current one
    std::string record_input;                         // the input log to write, or empty
    std::string replay;                               // the input log to replay, or empty
    bool replay_other_pictures = false;               // a replay goes on, warned, when a picture differs
    bool stats = false;                               // say at the end how many pictures were shown and dropped
    bool fullscreen = false;                          // the window starts full screen
    TerminalColours colours = TerminalColours::Auto;  // Auto: what the terminal has
    TerminalMode terminal_mode = TerminalMode::Auto;

    // What set each setting, for messages: "--png" or "TREDICI_PNG", by option name.
    std::map<std::string, std::string> given_as;
    // The name the person used for a setting ("--option" where nothing set it).
    std::string name_of(const std::string& option) const {
        auto it = given_as.find(option);
        return it != given_as.end() ? it->second : "--" + option;
    }
};

// One setting: its option, its variable, and how a value is taken.
struct SettingDef {
    const char* option;                                              // long option, without the dashes
    const char* variable;                                            // environment variable
    const char* argument;                                            // the value's name in --help
    const char* accepts;                                             // what a message says it accepts
    const char* fallback;                                            // the default, in words
    const char* meaning;                                             // what it does
    std::function<bool(Settings&, const std::string& value)> apply;  // false: not a valid value
};
const std::vector<SettingDef>& setting_table();

// Reads the TREDICI_* variables, then the options given on the command line
// (option name, value), which win: a variable whose option is given is not
// read at all. On a bad value returns the message that names the variable or
// option and what it accepts.
struct SettingsResult {
    Settings settings;
    std::string error;
};
SettingsResult read_settings(const std::function<const char*(const char*)>& getenv_fn,
                             const std::vector<std::pair<std::string, std::string>>& options = {});
SettingsResult read_settings_from_environment(const std::vector<std::pair<std::string, std::string>>& options = {});

// The settings as a Markdown table, for the README.
std::string settings_markdown();
// The settings for --help: option, variable, what it accepts and the default.
std::string settings_help();

// Parsers, exposed for tests.
std::optional<std::vector<std::uint64_t>> parse_frame_list(const std::string& text);
