// What the program shows: one picture for each step.
#pragma once

// Sets the colours the picture uses.
void set_colours();
// Draws step `step` into virtualscreen.
void draw(int step);
