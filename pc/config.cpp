/*
 * Holds the table of settings and the parsing behind it. make_table joins the hosts' rows with OWN
 * and OWN_AFTER, and each row carries a function that checks a text value and stores it in a
 * Settings. read_settings applies the environment's variables first and the command line's options
 * second, stopping at the first value a row refuses. settings_help and settings_markdown print the
 * same rows, so the texts follow the table. Whether the program's folder exists or a display can
 * be opened is settled later, in Machine::boot.
 */
#include "pc/config.h"

#include "files/output_file.h"
#include "pc/host_table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Takes plain decimal digits only: a sign, a space or an empty text is refused, which strtoll
// alone would let through. Both bounds are included. Leading zeros are accepted ("007" is 7) but
// count towards the 19 characters.
std::optional<long long> parse_integer(const std::string& text, long long lo, long long hi) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    // Nineteen digits can still be too many for a long long: 9999999999999999999 makes strtoll set
    // errno to ERANGE, hence the reset to 0 before the call.
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

// pc_arguments cuts this message after its first space to drop the "tredici: " prefix, so the
// prefix must stay a single word followed by a space.
std::string bad(const char* name, const std::string& value, const char* accepts) {
    return std::string("tredici: ") + name + "=" + files::quoted(value) + " is not valid; it accepts " + accepts;
}

}  // namespace

// An empty list and nullopt mean different things: "none" is valid and asks for no key at all,
// while nullopt is a refused text. For "70,140" the comma is at 2, so the first item is "70"; the
// next starts at 3, finds no comma and ends the loop with "140". A trailing comma, as in "70,",
// leaves an empty item, which parse_integer refuses.
std::optional<std::vector<std::uint64_t>> parse_frame_list(const std::string& text) {
    std::vector<std::uint64_t> frames;
    if (text == "none") return frames;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto v = parse_integer(item, 1, 1000000000000LL);
        if (!v) return std::nullopt;
        // Each frame must be greater than the one before, so "70,70" and "140,70" are both refused
        // and the list comes out sorted without duplicates.
        if (!frames.empty() && std::uint64_t(*v) <= frames.back()) return std::nullopt;
        frames.push_back(std::uint64_t(*v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return frames;
}

namespace {

using S = Settings;

// On a refused value `out` is left as it was, so a caller may read it only after true.
bool on_off(const std::string& v, bool& out) {
    if (v == "on") out = true;
    else if (v == "off") out = false;
    else return false;
    return true;
}

// Only emptiness is checked here. A variable set to nothing is therefore an error and not the same
// as leaving it unset.
bool path_value(const std::string& v, std::string& out) {
    if (v.empty()) return false;
    out = v;
    return true;
}

// clang-format off
// The settings that are the PC's own; the hosts' (where the picture is
// shown, the recordings) come from their rows, in make_table.
const std::vector<SettingDef> OWN = {
    {"clock", "TREDICI_CLOCK", "CLOCK", "auto, real or virtual", "real with a window or terminal, virtual headless",
     "the PC's clock: real time, or time that passes only while the program waits",
     [](S& s, const std::string& v) {
         // Auto is kept as it is and decided at boot, once it is known whether there is a display:
         // real with one, virtual without.
         if (v == "auto") s.clock = S::ClockKind::Auto;
         else if (v == "real") s.clock = S::ClockKind::Real;
         else if (v == "virtual") s.clock = S::ClockKind::Virtual;
         else return false;
         return true;
     }},
    {"keys", "TREDICI_KEYS", "FRAMES",
     "none, or frame numbers from 1 up, rising, separated by commas (e.g. 70,140)", "headless: 700 (ten seconds)",
     "press Esc once that many retraces have begun",
     [](S& s, const std::string& v) {
         auto frames = parse_frame_list(v);
         if (!frames) return false;
         // Storing even an empty list marks the setting as given, so boot does not fall back on
         // frame 700 when headless.
         s.key_frames = *frames;
         return true;
     }},
    {"time", "TREDICI_TIME", "SECONDS", "seconds since 1970, 0 to 2147483647", "the real date",
     "the calendar time the program sees at its start",
     [](S& s, const std::string& v) {
         auto t = parse_integer(v, 0, INT32_MAX);
         if (!t) return false;
         // The upper bound INT32_MAX makes this cast lossless.
         s.calendar = std::int32_t(*t);
         return true;
     }},
};
// After the recorders.
const std::vector<SettingDef> OWN_AFTER = {
    {"record", "TREDICI_RECORD", "SIZE", "native, 4:3 or 5x6", "native",
     "recordings at 320 x 200 (native), at 640 x 480 (4:3, rows 2 or 3 tall) or at 1600 x 1200 (5x6: 4:3 "
     "exactly, every pixel a whole 5 x 6 block); native and 5x6 are exact",
     [](S& s, const std::string& v) {
         if (v == "native") s.record_size = RecordSize::Native;
         else if (v == "4:3") s.record_size = RecordSize::FourThree;
         else if (v == "5x6") s.record_size = RecordSize::FiveBySix;
         else return false;
         return true;
     }},
    {"heap", "TREDICI_HEAP", "BYTES", "a number of bytes, 0 or more", "no limit", "the size of the PC's heap",
     [](S& s, const std::string& v) {
         auto b = parse_integer(v, 0, 1LL << 40);
         if (!b) return false;
         // 0 is a real size here, not "no limit": only an unset value makes boot pass -1 to the
         // heap.
         s.heap_bytes = *b;
         return true;
     }},
    {"hold", "TREDICI_HOLD", "FRAME", "a frame number from 1 up", "none",
     "hold the picture at this frame until a key comes",
     [](S& s, const std::string& v) {
         // The lowest frame is 1 because a hold_frame of 0 means never to hold.
         auto n = parse_integer(v, 1, 1000000000000LL);
         if (!n) return false;
         s.hold_frame = std::uint64_t(*n);
         return true;
     }},
    {"mouse", "TREDICI_MOUSE", "ON/OFF", "auto, on or off", "on with a window", "the mouse driver (interrupt 33h)",
     [](S& s, const std::string& v) {
         if (v == "auto") {
             // Leaves the choice open again, so boot asks the display whether it has a pointer
             // device; without a display the mouse is then off.
             s.mouse.reset();
             return true;
         }
         // No starting value is needed, since `b` is read only after on_off has accepted the text
         // and written it.
         bool b;
         if (!on_off(v, b)) return false;
         s.mouse = b;
         return true;
     }},
    {"scale", "TREDICI_SCALE", "N", "auto, or a whole number from 1 to 16", "the largest that fits",
     "the window's first size, in multiples of 320 x 240 (a size larger than the screen: the largest that fits, said in "
     "one line)",
     [](S& s, const std::string& v) {
         // 0 stands for the largest size that fits, which is why typed numbers begin at 1.
         if (v == "auto") s.scale = 0;
         else if (auto n = parse_integer(v, 1, 16)) s.scale = int(*n);
         else return false;
         return true;
     }},
    {"fit", "TREDICI_FIT", "FIT", "smooth or integer", "smooth",
     "smooth: fill the window; integer: whole multiples of each pixel only",
     [](S& s, const std::string& v) {
         if (v == "smooth") s.fit = S::Fit::Smooth;
         else if (v == "integer") s.fit = S::Fit::Integer;
         else return false;
         return true;
     }},
    {"aspect", "TREDICI_ASPECT", "ASPECT", "4:3 or square", "4:3",
     "4:3 as a monitor of the time showed mode 13h, or square pixels (16:10)",
     [](S& s, const std::string& v) {
         if (v == "4:3") s.aspect = S::Aspect::FourThree;
         else if (v == "square") s.aspect = S::Aspect::Square;
         else return false;
         return true;
     }},
    {"look", "TREDICI_LOOK", "LOOK", "sharp or crt", "sharp",
     "crt: scanlines, an aperture grille and a little bloom, in the window, the page (WebGL), screenshots, and PNG "
     "and video recorded at 4:3 or 5x6 (never GIF: a CRT picture has far more than 256 colours)",
     [](S& s, const std::string& v) {
         if (v == "sharp") s.look = Look::Sharp;
         else if (v == "crt") s.look = Look::Crt;
         else return false;
         return true;
     }},
    {"vsync", "TREDICI_VSYNC", "ON/OFF", "on or off", "on", "the window presents in step with the monitor",
     [](S& s, const std::string& v) { return on_off(v, s.vsync); }},
    {"focus-pause", "TREDICI_FOCUS_PAUSE", "ON/OFF", "on or off", "off", "pause while the window is not focused",
     [](S& s, const std::string& v) { return on_off(v, s.pause_unfocused); }},
    {"shots", "TREDICI_SHOTS", "FOLDER", "a folder, made with its parents when needed",
     "the pictures folder's tredici folder", "where screenshots go",
     [](S& s, const std::string& v) { return path_value(v, s.shots); }},
    {"dir", "TREDICI_DIR", "FOLDER", "a folder that exists",
     "the current folder; a picture not there is looked for beside the program, then among the installed ones",
     "the folder the program sees as its current one",
     [](S& s, const std::string& v) { return path_value(v, s.dir); }},
    {"terminal", "TREDICI_TERMINAL", "MODE", "auto, pixels, sextants, quadrants or half-blocks",
     "pixels where the terminal has them, else quadrants", "how the terminal shows the picture",
     [](S& s, const std::string& v) {
         // The position in this list is cast straight to TerminalMode, so the names must keep the
         // order of the enumerators: "quadrants" is at 3, and TerminalMode::Quadrants is 3. A new
         // mode needs its place in both, and the loop's count of 5 raised.
         static const char* names[] = {"auto", "pixels", "sextants", "quadrants", "half-blocks"};
         for (int i = 0; i < 5; ++i)
             if (v == names[i]) {
                 s.terminal_mode = TerminalMode(i);
                 return true;
             }
         return false;
     }},
    {"colours", "TREDICI_COLOURS", "DEPTH", "auto, 24-bit, 256 or 16", "what the terminal has",
     "the colours the terminal is sent",
     [](S& s, const std::string& v) {
         if (v == "auto") s.colours = TerminalColours::Auto;
         else if (v == "24-bit") s.colours = TerminalColours::TrueColour;
         else if (v == "256") s.colours = TerminalColours::C256;
         else if (v == "16") s.colours = TerminalColours::C16;
         else return false;
         return true;
     }},
    {"fullscreen", "TREDICI_FULLSCREEN", "ON/OFF", "on or off", "off",
     "the window starts full screen (Alt+Enter or F11 goes back and forth)",
     [](S& s, const std::string& v) { return on_off(v, s.fullscreen); }},
    {"record-input", "TREDICI_RECORD_INPUT", "FILE", "a file that can be written", "none",
     "write what the program received and saw of time (keys, pointer, closes; on the real clock, when its retraces "
     "and readings came), so that --replay can run it again exactly",
     [](S& s, const std::string& v) { return path_value(v, s.record_input); }},
    {"replay", "TREDICI_REPLAY", "FILE", "an input log written by --record-input", "none",
     "run the program again on the recorded input and time, in any host and with any recording; its pictures are "
     "checked against the recorded run's, and a run that goes another way ends with status 4",
     [](S& s, const std::string& v) { return path_value(v, s.replay); }},
    {"replay-pictures", "TREDICI_REPLAY_PICTURES", "WHICH", "same or any", "same",
     "same: a replay whose picture files differ from the recorded run's is refused; any: it goes on, with a warning",
     [](S& s, const std::string& v) {
         if (v == "same") s.replay_other_pictures = false;
         else if (v == "any") s.replay_other_pictures = true;
         else return false;
         return true;
     }},
    {"stats", "TREDICI_STATS", "ON/OFF", "on or off", "off",
     "say at the end how many retraces began and how many pictures were shown and dropped",
     [](S& s, const std::string& v) { return on_off(v, s.stats); }},
};
// clang-format on

// "a, b or c"
std::string listed(const std::vector<std::string>& items) {
    // With three items the second gets ", " before it and the last " or ". A single item stands
    // alone, and an empty list gives an empty text.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return out;
}

// The table: where the picture is shown (from the display rows), the PC's
// own settings, and the recorders' (from their rows) in their place.
std::vector<SettingDef> make_table() {
    const pc_host::Drivers& hosts = pc_host::drivers();
    // Texts built once from the rows, kept for the table's life.
    static std::string host_values, host_default;
    std::vector<std::string> values{"auto"}, chosen;
    for (std::size_t i = 0; i < hosts.display_count; ++i) {
        values.emplace_back(hosts.displays[i].name);
        chosen.emplace_back(hosts.displays[i].chosen);
    }
    // Headless is added by hand, after the rows, because it has no driver. The rows before it keep
    // the drivers' order, which is also the order in which boot tries them for "auto".
    values.emplace_back("headless");
    chosen.emplace_back("headless");
    // SettingDef holds bare char pointers, so both strings are finished before c_str() is taken
    // for the host row. Changing them later could leave that row pointing at freed text.
    host_values = listed(values);
    host_default.clear();
    for (std::size_t i = 0; i < chosen.size(); ++i) host_default += (i == 0 ? "" : ", else ") + chosen[i];
    std::vector<SettingDef> t;
    t.push_back({"host", "TREDICI_HOST", "HOST", host_values.c_str(), host_default.c_str(),
                 "where the picture is shown", [](S& s, const std::string& v) {
                     // "none" is taken as another word for headless, though the list of accepted
                     // values does not show it.
                     if (v == "auto" || v == "headless" || v == "none") {
                         s.host = v == "auto" ? S::HostKind::Auto : S::HostKind::Headless;
                         // Settings can be applied more than once to the same object, so a display
                         // named by an earlier --host must not linger when a later one says auto
                         // or headless.
                         s.display.clear();
                         return true;
                     }
                     const pc_host::Drivers& d = pc_host::drivers();
                     for (std::size_t i = 0; i < d.display_count; ++i)
                         if (v == d.displays[i].name) {
                             // A match on the name is enough here; a driver that then cannot make
                             // its display ends the run in boot with a message of its own.
                             s.host = S::HostKind::Display;
                             s.display = v;
                             return true;
                         }
                     return false;
                 }});
    // The order of these appends is the order of the rows in --help and in the Markdown table, and
    // the order in which the variables are judged.
    t.insert(t.end(), OWN.begin(), OWN.end());
    for (std::size_t i = 0; i < hosts.recorder_count; ++i) {
        const pc_host::RecorderDriver& r = hosts.recorders[i];
        // The function keeps a reference to the driver's row, and the SettingDef keeps the row's
        // char pointers, so the drivers' rows must live as long as the table. A row without
        // path_ok takes any path that is not empty.
        t.push_back({r.option, r.variable, r.argument, r.accepts, "none", r.meaning, [&r](S& s, const std::string& v) {
                         if (v.empty() || (r.path_ok && !r.path_ok(v))) return false;
                         s.recordings[r.option] = v;
                         return true;
                     }});
    }
    t.insert(t.end(), OWN_AFTER.begin(), OWN_AFTER.end());
    return t;
}

}  // namespace

const std::vector<SettingDef>& setting_table() {
    // Built at the first call and then kept, so references to it and the option names that
    // pc_arguments hands to getopt_long stay valid. make_table copies OWN and OWN_AFTER, which
    // must be constructed by then; a call from another file's static initialiser could come too
    // early.
    static const std::vector<SettingDef> table = make_table();
    return table;
}

// The lookup is passed in, so the caller decides where variables come from. On an error the
// settings hold only what was applied before it, so `error` must be checked first. A bad variable
// is reported before a bad option, unless that variable's own option was given.
SettingsResult read_settings(const std::function<const char*(const char*)>& getenv_fn,
                             const std::vector<std::pair<std::string, std::string>>& options) {
    SettingsResult out;
    auto given = [&](const char* option) {
        for (auto& o : options)
            if (o.first == option) return true;
        return false;
    };
    for (const SettingDef& d : setting_table()) {
        if (given(d.option)) continue;  // the command line wins; its variable is not judged
        const char* v = getenv_fn(d.variable);
        // Null means the variable is not set. One that is set but empty goes on to apply like any
        // other value.
        if (!v) continue;
        if (!d.apply(out.settings, v)) {
            out.error = bad(d.variable, v, d.accepts);
            return out;
        }
        // Remembered so that later messages can name what the person really used: with TREDICI_DIR
        // set, name_of("dir") gives "TREDICI_DIR", and with --dir it gives "--dir".
        out.settings.given_as[d.option] = d.variable;
    }
    // Options are applied in the order given, so of "--scale=2 --scale=3" the 3 stays, yet both
    // are checked. A name that matches no row is passed over without an error; on the command line
    // getopt_long has already refused those.
    for (auto& [name, value] : options) {
        for (const SettingDef& d : setting_table()) {
            if (name != d.option) continue;
            const std::string typed = std::string("--") + d.option;
            if (!d.apply(out.settings, value)) {
                out.error = bad(typed.c_str(), value, d.accepts);
                return out;
            }
            out.settings.given_as[d.option] = typed;
        }
    }
    return out;
}

SettingsResult read_settings_from_environment(const std::vector<std::pair<std::string, std::string>>& options) {
    return read_settings([](const char* name) { return std::getenv(name); }, options);
}

std::string settings_markdown() {
    std::string t = "| option | variable | values | default | what it does |\n|---|---|---|---|---|\n";
    for (const SettingDef& d : setting_table())
        t += std::string("| `--") + d.option + "` | `" + d.variable + "` | " + d.accepts + " | " + d.fallback + " | " +
             d.meaning + " |\n";
    return t;
}

std::string settings_help() {
    std::string t;
    for (const SettingDef& d : setting_table()) {
        // Explanations start at column 26. "  --replay-pictures=WHICH" is 25 characters and gets
        // one space of padding; a left part of 26 or more would touch the text, so its explanation
        // moves to the next line.
        std::string left = std::string("  --") + d.option + "=" + d.argument;
        if (left.size() < 26) left.resize(26, ' ');
        else left += "\n" + std::string(26, ' ');
        t += left + d.meaning + "\n" + std::string(26, ' ') + d.variable + ": " + d.accepts + "\n" +
             std::string(26, ' ') + "default: " + d.fallback + "\n";
    }
    return t;
}
