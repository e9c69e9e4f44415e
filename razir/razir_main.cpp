// razir: seven balls flying behind and in front of a picture's band.
#include "engine/engine.h"
#include "pc/pc.h"
#include "razir/scene.h"

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"razir", "seven shaded balls fly behind and in front of an aqueduct, ten frames a second",
                  "Reads fondo.pcx from its folder; any key ends it."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    scene_setup();
    do { scene_frame(false); } while (!kbhit());  // the key is left in the buffer
    set_text_mode();
    return 0;
}
