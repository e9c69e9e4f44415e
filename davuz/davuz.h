// davuz: one 40 x 40 ball flying over a black display, never erased; every
// frame the display fades by one index and the trail palette turns by one,
// so the trail keeps the colours the ball had when it passed.
#pragma once

#include <cstdint>

#include "engine/engine.h"

struct DAVUZ {
    std::int16_t x, y;     // top-left corner of the sprite on the display
    std::int16_t sugiu;    // 1 up, 0 down
    std::int16_t destsin;  // 1 right, 0 left
    std::int16_t speedx, speedy;
    std::int16_t frame;
};
typedef DAVUZ Davuz;

// Declared for a game that never came; nothing uses it. The names here are
// the original program's own and kept as they were, unused or misspelt
// ones too (BARRA, NoBall, create_screen, firepall, enerate_fire_palette).
struct BARRA {
    std::int16_t x, y, schema, speed, vite;
};
typedef BARRA Barra;

extern Davuz ball;

// Flight.
void PaintBall();  // stamps the sprite at (0, 0) of virtualscreen, colour 0 clear
void NoBall();     // stamps the block at (200, 0), colour 1 clear; never called
void davuz();      // one retrace wait, then one flight step (one to three stamps)

// Trail palette and decay.
extern PAL firepall[1536];            // (sic: the original's names)
void enerate_fire_palette(PAL* pal);  // (sic)
void rotpal(PAL* pal, std::int16_t first, std::int16_t last);
void sfuma_davuz();

// Program flow.
extern byte* IMMAGINI;
std::int16_t create_screen();  // 16800 bytes into IMMAGINI; never called, but its message is the program's
void gioco();
