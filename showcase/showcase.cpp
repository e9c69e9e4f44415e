// showcase: the engine's effects one after another. Any key moves on to the
// next one, Esc ends the show; it also ends by itself after the last.
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

constexpr const char* PICTURE = "vista.pcx";
bool stop = false;  // Esc was pressed

// Reads a waiting key: true when the scene should end.
bool key_pressed() {
    if (!kbhit()) return false;
    int c = getch();
    if (c == 0) getch();  // the scan code of an extended key
    if (c == 27) stop = true;
    return true;
}

// Shows the picture with its own palette.
void show_picture() {
    pcx(PICTURE);
    copyscr(physicalscreen, virtualscreen);
}

void black_palette() {
    static const char black[768] = {};
    set_pal(black);
}

// Brought in from black by a palette fade.
void scene_fade_in() {
    black_palette();
    pcx(PICTURE);
    black_palette();
    copyscr(physicalscreen, virtualscreen);
    fadein(PICTURE, 6);
}

void scene_white() { white(8); }

// Turning and zooming, composed in tempscreen and shown whole.
void scene_rotate() {
    InitTables();
    for (int frame = 0; frame < 420 && !key_pressed(); ++frame) {
        std::int16_t angle = std::int16_t(255 - (frame * 2) % 256);
        std::int16_t scale = std::int16_t(63 + 40 * std::sin(frame * 0.02));
        clrscreen(tempscreen);
        RotateFullScreenImage(virtualscreen, tempscreen, angle, scale);
        wait_retrace();
        copyscr(physicalscreen, tempscreen);
    }
}

// Low flames, then high ones.
void scene_fire() {
    generate_fire_palette(firepal);
    set_palette(firepal);
    std::memset(virtualscreen, 0, 64640);
    for (int frame = 0; frame < 420 && !key_pressed(); ++frame) {
        update_last_lines();
        if (frame < 210) move_firebasso();
        else move_firealto();
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    }
}

void scene_stars() {
    clrscreen(physicalscreen);
    change_pal(0, 0, 0, 6);
    change_pal(86, 24, 24, 30);
    change_pal(std::int8_t(129), 40, 40, 48);  // palette indices above 127 as a char
    change_pal(std::int8_t(215), 63, 63, 63);
    change_pal(37, 16, 16, 20);
    star_first = 1;
    for (int frame = 0; frame < 350 && !key_pressed(); ++frame) {
        stelle();
        wait_retrace();
    }
}

void scene_dissolve() {
    show_picture();
    delay(600);
    pixelizza(0);
    delay(400);
}

void scene_wipes() {
    show_picture();
    delay(400);
    effect1(0, 12);
    show_picture();
    delay(400);
    effect2(-1);
    delay(400);
}

void scene_fade_out() {
    show_picture();
    delay(400);
    fade_out(20);
}

// The pointer, confined to the middle of the screen.
void scene_mouse() {
    if (!load_mouse()) return;
    show_picture();
    set_mouselimits(160, 480, 50, 150);  // the driver's 640-wide range
    set_mousespeed(8, 16);
    mouse();
    for (int frame = 0; frame < 420 && !key_pressed(); ++frame) wait_retrace();
    nomouse();
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(
        argc, argv,
        {"showcase",
         "the engine's effects one after another (fades, flash, rotation, fire, stars, dissolve, wipes, mouse)",
         "Reads vista.pcx from its folder; a key moves on, Esc ends it."});
    if (create_screen(2) == 1) return 1;
    set_vga_mode();
    void (*const scenes[])() = {scene_fade_in,  scene_white, scene_rotate,   scene_fire, scene_stars,
                                scene_dissolve, scene_wipes, scene_fade_out, scene_mouse};
    for (auto scene : scenes) {
        scene();
        // A key pressed during an effect that cannot be cut short moves on too.
        while (!stop && key_pressed()) {}
        if (stop) break;
    }
    set_text_mode();
    return 0;
}
