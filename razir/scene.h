// The scene razir and urti share: the picture "fondo.pcx", seven balls in
// two layers around its foreground band, one frame composed in tempscreen.
#pragma once

#include <cstdint>

#include "razir/balls.h"

constexpr const char* SCENE_PICTURE = "fondo.pcx";
constexpr int BAND_TOP = 58;

// After the screens and the mode: clear the three screens, load the picture,
// launch the balls.
void scene_setup();

// One frame. With `contact`, each ball's step is preceded by its contact pass.
void scene_frame(bool contact);

// Draws ball b into tempscreen from its texture. Rows of the sprite above
// row 0 or below row 199, and a sprite wholly left or right of the screen,
// are not drawn: in the 64 KiB window they would wrap onto the far edge.
void draw_ball(const ball& b);

// Whether balls i and a touch (same test either way round).
bool touching(const ball& i, const ball& a);
// The contact pass of ball i: every ball a of its layer that it touches
// reverses i, then a.
void contact_pass(int i);
