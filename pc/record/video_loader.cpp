// The video recorder, opened from its module when a run asks for a video:
// beside the hosts' own shared library (LIBDIR/tredici), beside the program
// (PROGRAM/../LIBDIR/tredici: installed, or in the build), then where this
// build installs it. A module that is missing, cannot be loaded (FFmpeg's
// libraries missing) or comes from another build is said in one line, at
// the start, before any display has changed anything.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/display/program_folder.h"
#include "pc/frame.h"
#include "pc/record/recorders.h"
#include "pc/record/video_module.h"

namespace {

std::vector<std::string> module_places() {
    std::vector<std::string> places;
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&module_places), &self) && self.dli_fname &&
        std::strstr(self.dli_fname, ".so")) {
        std::string dir = self.dli_fname;
        dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
        places.push_back((dir.empty() ? "." : dir) + "/tredici/" TREDICI_VIDEO_MODULE_NAME);
    }
    if (const std::string dir = program_folder(); !dir.empty())
        places.push_back(dir + "/../" TREDICI_LIBDIR "/tredici/" TREDICI_VIDEO_MODULE_NAME);
    places.emplace_back(TREDICI_VIDEO_MODULE_DIR "/" TREDICI_VIDEO_MODULE_NAME);
    return places;
}

// The maker, from the first module of this very build; null with the reason.
TrediciVideoRecorder maker(std::string& why) {
    static TrediciVideoRecorder found = nullptr;
    static std::string reason;
    static bool looked = false;
    if (!looked) {
        looked = true;
        std::string tried;
        for (const std::string& place : module_places()) {
            struct stat st {};
            tried += (tried.empty() ? "" : ", ") + place;
            if (::stat(place.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // Kept open for the process's life: the recorder's code is in it.
            void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* e = ::dlerror();
                reason = "the video recorder cannot be loaded (" + std::string(e ? e : place) + ")";
                break;
            }
            auto version = reinterpret_cast<TrediciVideoVersion>(::dlsym(module, "tredici_video_version"));
            auto frame_size = reinterpret_cast<TrediciVideoFrameSize>(::dlsym(module, "tredici_video_frame_size"));
            auto make = reinterpret_cast<TrediciVideoRecorder>(::dlsym(module, "tredici_video_recorder"));
            if (version && frame_size && make && std::strcmp(version(), TREDICI_VERSION) == 0 &&
                frame_size() == sizeof(Frame)) {
                found = make;
                break;
            }
            reason = place + " is the video recorder of another build";
            ::dlclose(module);
        }
        if (!found && reason.empty())
            reason = "the video recorder is not installed (" TREDICI_VIDEO_MODULE_NAME ", looked for at " + tried + ")";
    }
    why = reason;
    return found;
}

}  // namespace

std::unique_ptr<pc_host::Recorder> make_video_recorder(const std::string& path, RecordSize size, bool crt,
                                                       std::string& why) {
    const TrediciVideoRecorder make = maker(why);
    if (!make) return nullptr;
    return std::unique_ptr<pc_host::Recorder>(make(path.c_str(), int(size), crt ? 1 : 0));
}
