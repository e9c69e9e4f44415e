// urti: razir's scene, with balls of one layer bouncing off each other.
#include "engine/engine.h"
#include "pc/pc.h"
#include "razir/scene.h"

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"urti", "razir's scene, where balls of one layer that touch turn back",
                  "Reads fondo.pcx from its folder; any key ends it."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    scene_setup();
    do { scene_frame(true); } while (!kbhit());  // the key is left in the buffer
    set_text_mode();
    return 0;
}
