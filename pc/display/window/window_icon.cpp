#include "pc/display/window/window_icon.h"

#include "pc/display/program_folder.h"

#include <SDL.h>

#include <vector>

#if defined(TREDICI_HAVE_PNG)
#include <png.h>
#endif

namespace {

// Where the launcher's icon lies beside the program: installed
// (PREFIX/bin/NAME and PREFIX/share/icons/hicolor/256x256/apps), or in the
// build (BUILD/NAME/NAME and BUILD/share/icons).
std::vector<std::string> icon_places(const std::string& program) {
    const std::string dir = program_folder();
    if (dir.empty()) return {};
    const std::string file = "tredici-" + program + ".png";
    return {dir + "/../share/icons/hicolor/256x256/apps/" + file, dir + "/../share/icons/" + file};
}

}  // namespace

void set_program_icon(SDL_Window* window, const std::string& program) {
#if defined(TREDICI_HAVE_PNG)
    if (!window || program.empty() || program.find('/') != std::string::npos) return;
    for (const std::string& path : icon_places(program)) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) continue;
        image.format = PNG_FORMAT_RGBA;
        // An icon, not a poster: anything larger than 1024 x 1024 is not one of ours.
        if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
            png_image_free(&image);
            continue;
        }
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) continue;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(image.width), int(image.height), 32,
                                                            int(image.width) * 4, SDL_PIXELFORMAT_RGBA32);
        if (!s) return;
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
        return;
    }
#else
    (void)window;
    (void)program;
#endif
}
