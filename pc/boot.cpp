// Booting the machine from its settings: the folder it sees, the recordings
// (refused now if they cannot be written), the display picked from the
// drivers' table, the clock, the calendar and the heap.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "files/output_file.h"
#include "pc/host_table.h"
#include "pc/ending.h"
#include "pc/machine.h"

namespace {

using HK = Settings::HostKind;

const pc_host::DisplayDriver* driver_named(const std::string& name) {
    const pc_host::Drivers& d = pc_host::drivers();
    for (std::size_t i = 0; i < d.display_count; ++i)
        if (name == d.displays[i].name) return &d.displays[i];
    return nullptr;
}

[[noreturn]] void refuse(const std::string& name, const std::string& value, const std::string& why,
                         const char* accepts) {
    std::fprintf(stderr, "tredici: %s=%s cannot be used: %s; it accepts %s\n", name.c_str(),
                 files::quoted(value).c_str(), why.c_str(), accepts);
    std::_Exit(2);
}

}  // namespace

void Machine::boot(const Settings& s) {
    ending::install();
    if (!s.dir.empty()) {
        struct stat st;
        if (::stat(s.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "tredici: %s=%s cannot be used: not a folder; it accepts a folder that exists\n",
                         s.name_of("dir").c_str(), files::quoted(s.dir).c_str());
            std::_Exit(2);
        }
        dir_ = s.dir;
    }

    // Recordings first, from their rows: a setting this build cannot serve
    // ends the run before any display has changed the terminal or opened a
    // window.
    const pc_host::Drivers& drivers = pc_host::drivers();
    for (std::size_t i = 0; i < drivers.recorder_count; ++i) {
        const pc_host::RecorderDriver& row = drivers.recorders[i];
        const auto path = s.recordings.find(row.option);
        if (path == s.recordings.end() || path->second.empty()) continue;
        std::unique_ptr<pc_host::Recorder> r;
        std::string why;
        if (row.make) r = row.make(path->second, s.record_size, s.look, why);
        if (!r) {
            std::fprintf(stderr, "tredici: %s: %s\n", s.name_of(row.option).c_str(),
                         why.empty() ? "this build cannot write that kind of file" : why.c_str());
            std::_Exit(2);
        }
        // A path that cannot be written is found now, not when the run is over.
        if (row.folder) {
            if (auto why = files::check_output_folder(path->second, true); !why.empty())
                refuse(s.name_of(row.option), path->second, why,
                       "a folder that files can be written in, made when missing");
        } else if (auto why = files::check_output_file(path->second); !why.empty()) {
            refuse(s.name_of(row.option), path->second, why, "a file that can be written");
        }
        recorders_.push_back(std::move(r));
    }

    // The display: the one named, or the first row that works here (in the
    // table's order); a display that is named but cannot be used is said in
    // one line.
    const pc_host::DisplayDriver* shown_by = nullptr;
    std::string why;
    if (s.host == HK::Auto) {
        std::string first_why;
        const pc_host::DisplayDriver* first_tried = nullptr;
        for (std::size_t i = 0; i < drivers.display_count && !display_; ++i) {
            const pc_host::DisplayDriver& d = drivers.displays[i];
            if (!d.available || !d.make || !d.available()) continue;
            why.clear();
            if ((display_ = d.make(s, program_name(), why))) shown_by = &d;
            else if (i == 0) first_tried = &d, first_why = why;  // the first choice (the window) failing is said
        }
        if (first_tried && shown_by)
            std::fprintf(stderr, "tredici: %s; in the %s instead\n", files::escaped(first_why).c_str(), shown_by->name);
        else if (first_tried && !shown_by) headless_why_ = files::escaped(first_why);  // said in the one line below
    } else if (s.host == HK::Display) {
        const pc_host::DisplayDriver* d = driver_named(s.display);
        if (d && d->make) display_ = d->make(s, program_name(), why);
        else why = "this build has no " + s.display + " display";
        if (!display_) {
            std::fprintf(stderr, "tredici: %s: %s\n", s.name_of("host").c_str(), files::escaped(why).c_str());
            std::_Exit(2);
        }
    }
    headless_ = !display_;
    if (headless_ && s.host == HK::Auto)
        std::fprintf(stderr,
                     "tredici: %s, so %s runs headless: nothing is shown%s (choose where with --host, see --help)\n",
                     headless_why_.empty() ? "no display or terminal here" : headless_why_.c_str(), program_name(),
                     s.key_frames || !s.replay.empty() ? "" : ", and Esc comes after ten virtual seconds");
    hold_frame_ = s.hold_frame;
    bool real = s.clock == Settings::ClockKind::Real || (s.clock == Settings::ClockKind::Auto && !headless_);
    clock.reset(real, RETRACE_DOTS);
    // Headless runs end on their own: a key after ten seconds unless told otherwise.
    if (s.key_frames) key_frames_ = *s.key_frames;
    else if (headless_) key_frames_ = {700};
    set_calendar(s.calendar ? *s.calendar : std::int32_t(std::time(nullptr)));
    heap.reset(s.heap_bytes ? *s.heap_bytes : -1);
    stats_ = s.stats;
    boot_dot_ = clock.now();
    mouse.set_installed(s.mouse ? *s.mouse : (display_ && display_->has_pointer_device()));
    boot_log(s);
}

const std::vector<std::string>& Machine::fallback_folders() {
    // Looked for once: the program does not move while it runs.
    if (fallbacks_looked_) return fallbacks_;
    fallbacks_looked_ = true;
    fallbacks_ = find_fallback_folders();
    return fallbacks_;
}

std::vector<std::string> Machine::find_fallback_folders() {
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string path(exe, std::size_t(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    std::vector<std::string> folders;
    auto add_folder = [&folders](const std::string& folder) {
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) folders.push_back(folder);
    };
    std::string bin = path.substr(0, slash);
    add_folder(bin.empty() ? "/" : bin);
    if (bin.size() >= 4 && bin.compare(bin.size() - 4, 4, "/bin") == 0)
        add_folder(bin.substr(0, bin.size() - 4) + "/share/tredici/pictures");
    return folders;
}
