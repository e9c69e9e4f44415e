// The PC's settings, read once from the environment at boot.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Settings {
    enum class HostKind { Auto, Window, Terminal, Headless };
    enum class ClockKind { Auto, Real, Virtual };
    enum class Fit { Smooth, Integer };

    HostKind host = HostKind::Auto;
    ClockKind clock = ClockKind::Auto;
    std::optional<std::vector<std::uint64_t>> key_frames;  // unset: host default
    std::optional<std::int32_t> calendar;                  // unset: the real date
    std::optional<long long> heap_bytes;                   // unset: no budget
    std::optional<bool> mouse;                             // unset: with a window
    std::string png_last;     // write the last graphics frame here
    std::string png_frames;   // write every frame into this folder
    std::string gif;          // record an animated GIF here
    std::uint64_t hold_frame = 0;  // hold the picture at this frame until a key (0: never)
    int scale = 0;            // window: 0 = largest that fits
    Fit fit = Fit::Smooth;
};

// Reads the TREDICI_* variables. On a bad value returns the message that
// names the variable and what it accepts.
struct SettingsResult {
    Settings settings;
    std::string error;
};
SettingsResult read_settings(const std::function<const char*(const char*)>& getenv_fn);
SettingsResult read_settings_from_environment();

// Parsers, exposed for tests.
std::optional<std::vector<std::uint64_t>> parse_frame_list(const std::string& text);
