/*
 * Builds a ring of colours, then once a frame lowers the display's bytes by one and moves the
 * colours one index down with them, so a fading pixel keeps its colour. Entry 0 stays out of the
 * turn and stays black, so a pixel vanishes on reaching 0. The palette must be filled before the
 * first turn.
 */
#include "davuz/davuz.h"

#include "kernels/saturate.h"

PAL firepall[1536] = {};

void enerate_fire_palette(PAL* pal) {
    std::int8_t r = 0, g = 0, b = 0;
    int col = 0;
    auto up = [](std::int8_t& c) {
        if (c < 63) ++c;
    };
    auto down = [](std::int8_t& c) {
        if (c > 0) --c;
    };
    for (int segment = 1; segment <= 8; ++segment)
        for (int i = 0; i < 64; ++i) {
            // Stored before the step, so entry 0 is black and entry 63 full white; a component
            // stepped on even i moves 32 a segment.
            pal[col++] = {r, g, b};
            bool even = i % 2 == 0;
            // clang-format off
            switch (segment) {
            case 1: up(r); up(g); up(b); break;                        // black to white
            case 2: down(b); break;                                    // to yellow
            case 3: down(r); down(g); if (even) up(b); break;          // to dark blue
            case 4: up(g); if (even) down(b); break;                   // to green
            case 5: if (even) up(r); down(g); break;                   // to dark red
            case 6: if (even) up(r); if (even) up(b); break;           // to purple
            case 7: if (even) up(b); if (even) up(g); down(r); break;  // to blue
            case 8: down(b); if (even) down(g); break;                 // to black
            }
            // clang-format on
        }
}

void rotpal(PAL* pal, std::int16_t first, std::int16_t last) {
    // The loop's first move overwrites this entry; kept, it re-enters at last and is back after
    // 511 turns of 1 to 511.
    PAL kept = pal[first];
    for (int k = first; k < last; ++k) pal[k] = pal[k + 1];
    pal[last] = kept;
    set_palette(pal);
}

void sfuma_davuz() {
    decrement_to_zero(physicalscreen, SCREEN_SIZE);
    rotpal(firepall, 1, 511);
}
