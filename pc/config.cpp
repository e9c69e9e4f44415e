#include "pc/config.h"

#include "files/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::optional<long long> parse_integer(const std::string& text, long long lo, long long hi) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

std::string bad(const char* name, const std::string& value, const char* accepts) {
    return std::string("tredici: ") + name + "=" + files::quoted(value) + " is not valid; it accepts " + accepts;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> parse_frame_list(const std::string& text) {
    std::vector<std::uint64_t> frames;
    if (text == "none") return frames;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto v = parse_integer(item, 1, 1000000000000LL);
        if (!v) return std::nullopt;
        if (!frames.empty() && std::uint64_t(*v) <= frames.back()) return std::nullopt;
        frames.push_back(std::uint64_t(*v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return frames;
}

SettingsResult read_settings(const std::function<const char*(const char*)>& getenv_fn) {
    SettingsResult out;
    Settings& s = out.settings;
    auto get = [&](const char* name) -> std::optional<std::string> {
        const char* v = getenv_fn(name);
        if (!v) return std::nullopt;
        return std::string(v);
    };

    if (auto v = get("TREDICI_HOST")) {
        if (*v == "auto") s.host = Settings::HostKind::Auto;
        else if (*v == "window") s.host = Settings::HostKind::Window;
        else if (*v == "terminal") s.host = Settings::HostKind::Terminal;
        else if (*v == "headless" || *v == "none") s.host = Settings::HostKind::Headless;
        else return {s, bad("TREDICI_HOST", *v, "auto, window, terminal or headless")};
    }
    if (auto v = get("TREDICI_CLOCK")) {
        if (*v == "auto") s.clock = Settings::ClockKind::Auto;
        else if (*v == "real") s.clock = Settings::ClockKind::Real;
        else if (*v == "virtual") s.clock = Settings::ClockKind::Virtual;
        else return {s, bad("TREDICI_CLOCK", *v, "auto, real or virtual")};
    }
    if (auto v = get("TREDICI_KEYS")) {
        auto frames = parse_frame_list(*v);
        if (!frames)
            return {s, bad("TREDICI_KEYS", *v,
                           "none, or frame numbers from 1 up, rising, separated by commas (e.g. 70,140)")};
        s.key_frames = *frames;
    }
    if (auto v = get("TREDICI_TIME")) {
        auto t = parse_integer(*v, 0, INT32_MAX);
        if (!t) return {s, bad("TREDICI_TIME", *v, "seconds since 1970, 0 to 2147483647")};
        s.calendar = std::int32_t(*t);
    }
    if (auto v = get("TREDICI_HEAP")) {
        auto b = parse_integer(*v, 0, 1LL << 40);
        if (!b) return {s, bad("TREDICI_HEAP", *v, "a number of bytes, 0 or more")};
        s.heap_bytes = *b;
    }
    if (auto v = get("TREDICI_MOUSE")) {
        if (*v == "auto") s.mouse.reset();
        else if (*v == "on") s.mouse = true;
        else if (*v == "off") s.mouse = false;
        else return {s, bad("TREDICI_MOUSE", *v, "auto, on or off")};
    }
    if (auto v = get("TREDICI_HOLD")) {
        auto n = parse_integer(*v, 1, 1000000000000LL);
        if (!n) return {s, bad("TREDICI_HOLD", *v, "a frame number from 1 up")};
        s.hold_frame = std::uint64_t(*n);
    }
    if (auto v = get("TREDICI_SCALE")) {
        if (*v == "auto") s.scale = 0;
        else if (auto n = parse_integer(*v, 1, 16)) s.scale = int(*n);
        else return {s, bad("TREDICI_SCALE", *v, "auto, or a whole number from 1 to 16")};
    }
    if (auto v = get("TREDICI_FIT")) {
        if (*v == "smooth") s.fit = Settings::Fit::Smooth;
        else if (*v == "integer") s.fit = Settings::Fit::Integer;
        else return {s, bad("TREDICI_FIT", *v, "smooth or integer")};
    }
    struct PathVar { const char* name; std::string* target; };
    for (PathVar p : {PathVar{"TREDICI_PNG", &s.png_last}, PathVar{"TREDICI_PNG_FRAMES", &s.png_frames},
                      PathVar{"TREDICI_GIF", &s.gif}}) {
        if (auto v = get(p.name)) {
            if (v->empty()) return {s, bad(p.name, *v, "a file or folder name")};
            *p.target = *v;
        }
    }
    return out;
}

SettingsResult read_settings_from_environment() {
    return read_settings([](const char* name) { return std::getenv(name); });
}
