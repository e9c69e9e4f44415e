// Reads keys with getch until 'z' and then tells what came: "scan char" for
// each, in hex, as the BIOS keyboard gave them, into the file KEY_ECHO_OUT.
// With KEY_ECHO_SO_FAR, each line goes into that file too as its key comes,
// so a test may see one key arrive before it types the next.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"key_echo", "tells the keys it reads", "Ends on z."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    char line[64];
    std::string all;
    const char* so_far_name = std::getenv("KEY_ECHO_SO_FAR");
    std::FILE* so_far = so_far_name ? std::fopen(so_far_name, "a") : nullptr;
    while (true) {
        int c = getch();
        int scan = 0;
        if (c == 0) scan = getch();  // an extended key: its scan code next
        if (c == 'z') break;
        std::snprintf(line, sizeof line, "key %02x %02x\n", scan, c);
        all += line;
        if (so_far) {
            std::fputs(line, so_far);
            std::fflush(so_far);
        }
    }
    if (so_far) std::fclose(so_far);
    set_text_mode();
    const char* out = std::getenv("KEY_ECHO_OUT");
    std::FILE* f = out ? std::fopen(out, "w") : nullptr;
    if (!f) return 1;
    std::fputs(all.c_str(), f);
    std::fclose(f);
    return 0;
}
