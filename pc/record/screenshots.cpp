/*
 * Picks the screenshot folder, makes it with its parents, and writes each shot as two PNGs under
 * the lowest number whose two names are both free. Nothing is remembered between calls: the
 * environment, the user's folder list and the numbers on disk are read afresh. A failed step ends
 * the call with false and its text in `error`.
 */
#include "pc/record/screenshots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "files/output_file.h"
#include "pc/record/recorders.h"

namespace {

// XDG_PICTURES_DIR from the environment or from user-dirs.dirs, where it is
// written as "$HOME/Pictures".
std::string pictures_folder(const std::string& home) {
    // Set but empty counts as unset, as for XDG_CONFIG_HOME below.
    if (const char* p = std::getenv("XDG_PICTURES_DIR"); p && *p) return p;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string dirs = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("XDG_PICTURES_DIR=", 0) != 0) continue;
        // With home /home/u, XDG_PICTURES_DIR="$HOME/Bilder" loses its 17-character key, the
        // quotes and the 5 characters of $HOME, and gives /home/u/Bilder.
        std::string v = line.substr(17);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) {
            std::string path = home;
            v = std::move(path.append(v, 5));
        }
        if (!v.empty() && v.front() == '/') return v;
    }
    return home + "/Pictures";
}

// mkdir -p
bool make_folders(const std::string& path, std::string& error) {
    std::string partial;
    std::size_t at = 0;
    while (at != std::string::npos) {
        // "/a/b" is made as "/a", then "/a/b"; searching from one past `at` steps over the leading
        // slash.
        std::size_t next = path.find('/', at + 1);
        partial = path.substr(0, next);
        at = next;
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            error = files::quoted(partial) + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir says EEXIST of a plain file too, so the result is checked here; stat follows links, so
    // a link to a folder will do.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = files::quoted(path) + ": is not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::string default_screenshot_folder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return ".";
    return pictures_folder(home) + "/tredici";
}

bool save_screenshot(const std::string& folder_setting, const std::string& program, const Frame& frame, bool square,
                     std::string& name, std::string& error, bool crt) {
    std::string folder = folder_setting.empty() ? default_screenshot_folder() : folder_setting;
    if (!make_folders(folder, error)) return false;
    for (int n = 1; n < 100000; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "-shot-%03d", n);
        std::string base = folder;
        base.append("/").append(program).append(number);
        std::string small = base + ".png", large = base + (square ? "-16x10.png" : "-4x3.png");
        struct stat st;
        // lstat sees a dangling link as a taken name, where stat would call it free.
        if (::lstat(small.c_str(), &st) == 0 || ::lstat(large.c_str(), &st) == 0) continue;
        name = small;
        if (!write_png_indexed(small, frame, error, false)) return false;
        // Whole blocks: 5 x 6 (1600 x 1200, 4:3 exactly), or 4 x 4 with square pixels; with the CRT look, in it.
        if (write_png_scaled(large, frame, square ? 1280 : 1600, square ? 800 : 1200, error, false, crt)) return true;
        ::unlink(small.c_str());  // both or neither: a pair is one screenshot
        return false;
    }
    error = "every name is taken";
    return false;
}
