// The tredici engine: VGA mode 13h (320 x 200, 256 colours) for programs
// written as if for a real-mode PC. Plain functions over plain globals.
//
// Widths are those of the machine the engine was made for: int is 16-bit
// signed, unsigned is 16-bit, long is 32-bit, char is 8-bit signed. Screen
// offsets are unsigned 16-bit and wrap modulo 65536.
//
// Every screen is a 65536-byte window like display memory: the 64000 bytes
// of the picture, rows of 320 from the top, and a tail that is never shown.
// The buffers made by create_screen are such windows, so no 16-bit offset
// can reach outside them. Pass only such windows where a screen is asked for.
#pragma once

#include <cstdint>

// Exported from the shared libraries (all else in them is hidden).
#pragma GCC visibility push(default)

// The machine's unsigned widths: 8, 16 and 32 bits.
typedef std::uint8_t byte;
typedef std::uint16_t word;
typedef std::uint32_t dword;

// ---- Screens, video mode and pixels -------------------------------------

extern byte* physicalscreen;  // display memory, segment A000h
extern byte* virtualscreen;   // off-screen buffer (the fire's seed rows live in its tail)
extern byte* tempscreen;      // second off-screen buffer

extern std::int16_t X_SIZE;        // 320
extern std::int16_t Y_SIZE;        // 200
extern std::uint16_t SCREEN_SIZE;  // Y_SIZE x 320, set before main runs
extern std::int8_t FIRE_HEIGHT;    // 1
extern std::uint8_t MAX_HEIGHT;    // 128
extern std::int16_t star_first;    // 1: the stars are not placed yet

// 0 done, 1 failed. Sets physicalscreen; 1 or 2 allocates virtualscreen,
// 2 also tempscreen. Nothing is ever freed.
std::int16_t create_screen(std::int16_t numscreen);
// Mode 13h through the BIOS (interrupt 10h): 320 x 200 in 256 colours.
void set_vga_mode();
// Back to the 80 x 25 text mode (03h) through the BIOS.
void set_text_mode();
// The 64000 bytes of the picture in `screen` set to 0 (the tail is left).
void clrscreen(byte* screen);
// Colour `color` at (x, y) in `vscr`: the byte at y * 320 + x, the offset
// wrapping modulo 65536 (no clipping: a pixel off the right edge lands on
// the next row).
void putpixel(std::uint16_t x, std::uint16_t y, std::int8_t color, byte* vscr);
// Colour `color` at offset `offs` of `vscr`.
void putoffpixel(std::uint16_t offs, std::int8_t color, byte* vscr);
std::int8_t read_pixel(std::int16_t x, std::int16_t y);  // from display memory
std::int8_t readoff_pixel(std::uint16_t offset);         // from display memory
// The 64000 bytes of a picture from one screen to another (to
// physicalscreen: shown at the next retrace).
void copyscr(byte* destscreen, const byte* srcscreen);
// Waits until the next vertical retrace has begun and ended: up to one
// picture's time, 1/70 s (14.3 ms). The calls that wait in it say so.
void wait_retrace();
// Outline of the rectangle with corners (xstart, ystart), (xend, yend) drawn
// into virtualscreen, which is then shown: it waits for a retrace
// (wait_retrace) first, so each call takes up to a picture's time, and 320
// calls take 320 pictures (4.6 s). Draw with putpixel and show once with
// copyscr where many are wanted in one picture.
void rettangolo(std::int16_t xstart, std::int16_t ystart, std::int16_t xend, std::int16_t yend, std::int8_t colore);

// random(n): the generator's next value (0-32767) times n, divided by 32768
// on 32 bits with the fraction dropped: 0 to n - 1.
std::int16_t random_n(std::int16_t n);

// ---- Palette ---------------------------------------------------------------

// One palette entry, 6-bit components (0-63) as the DAC takes them.
struct PAL {
    std::int8_t r, g, b;
};
typedef PAL TYPE_PALETTE;  // the same entry, by its other name

// Palette entry `colore` (0-255; above 127 negative as a char) set to r, g, b
// (0-63 each), through the DAC's ports.
void change_pal(std::int8_t colore, std::int8_t r, std::int8_t g, std::int8_t b);
// Palette entry `colore` read back from the DAC: r, g, b (0-63 each).
void read_pal(std::int8_t colore, std::int8_t* r, std::int8_t* g, std::int8_t* b);
void set_pal(const char* pal_buf);     // 768 bytes, 8-bit components (file form)
void set_palette(const PAL* pal_buf);  // 256 entries, 6-bit components

// ---- PCX pictures ----------------------------------------------------------

struct PCXHeader {
    std::uint8_t id, version, rle, bpp;
    std::uint16_t xstart, ystart, xend, yend, hres, vres;
    std::uint8_t pal[48];
    std::uint8_t rsvd1, nbitp;
    std::uint16_t bytesperline, paltype, hsize, vsize;
    std::uint8_t rsvd2[54];
};
// Fills a header from the 128 bytes at the start of a file (little-endian).
void pcx_parse_header(const byte raw[128], PCXHeader* header);

extern std::uint16_t width;  // of the last picture or rectangle
// (the height, as width above)
extern std::uint16_t height;

std::int16_t read_header(const char* filename);  // always 1
// Loads the PCX `nomefile` from the program's folder (its current one, or
// --dir; a name alone that is not there, from beside the program) into
// virtualscreen and sets the palette to the picture's own, then waits for a
// retrace (wait_retrace); it does not show it: copyscr to physicalscreen
// does. 1 loaded; 0 failed, with "Errore: Impossibile trovare il file :
// NAME" printed.
std::int16_t pcx(const char* nomefile);
// As pcx (the palette set, a retrace waited for), but pixels of colour
// `col_trasp` leave virtualscreen as it was; the result is shown (copied to
// physicalscreen). 1 loaded, 0 failed.
std::int16_t pcxtrasp(const char* nomefile, std::uint8_t col_trasp);
// 1 loaded, 2 file not opened.
std::int16_t spritebuffer(const char* nomefile, std::int16_t x, std::int16_t y, std::int16_t pal, byte* destscreen);
// Decode run-length data from image_buf up to finebuff into virtualscreen.
void write_imm(const byte* image_buf, const byte* finebuff);
// As write_imm, leaving the pixels of colour `col_trasp` as they were.
void write_immtrasp(const byte* image_buf, const byte* finebuff, std::uint8_t col_trasp);

// ---- Rectangle blits -------------------------------------------------------

// A w x h rectangle from (x, y) of `srcscreen` to (xdest, ydest) of
// `destscreen`, row by row (offsets wrap modulo 65536).
void copyimm(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x, std::int16_t y,
             std::int16_t xdest, std::int16_t ydest);
// As copyimm, skipping the pixels of colour `coltrasp` (a sprite over a
// picture).
void copyimmtrasp(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x,
                  std::int16_t y, std::int16_t xdest, std::int16_t ydest, std::int8_t coltrasp);

// ---- Fades and transitions -------------------------------------------------

extern char pal_buf[768];  // fadein: the picture's palette
extern char pal_mia[768];  // fadein: the working palette

// The whole palette to black in 64 steps, each entry one less a step, with
// a delay of `time` milliseconds after each.
void fade_out(std::int16_t time);
// Decodes a picture into virtualscreen (its palette into pal_buf) while the
// DAC is black, waits for a retrace, then fade_in to its colours. The
// picture must already be on the screen to be seen. 1 done, 0 the file could
// not be read.
std::int16_t fadein(const char* nomefile, std::int16_t time);
// 256 steps from `pal_mia` to `pal_buf` (768 bytes each, file form): each
// byte that differs goes up by one a step, then the palette is set and
// `time` milliseconds pass.
void fade_in(const char* pal_buf, char* pal_mia, std::int16_t time);
// A flash: colour 0 up to white and back to black, 128 steps, `time`
// milliseconds each.
void white(std::int16_t time);
// Dissolve: every pixel of display memory that is not 0 is replaced, in
// random order, by `color`.
void pixelizza(std::int8_t color);
// A wipe: 100 rectangle outlines of `colore`, from the edges in to the
// middle, `time` milliseconds apart (drawn into virtualscreen, each shown by
// rettangolo, so each waits for a retrace too).
void effect1(std::int8_t colore, std::int16_t time);
// Rain: columns picked at random fill with `colore` from the top down,
// until all 320 are full.
void effect2(std::int8_t colore);

// ---- Fire --------------------------------------------------------------------

// A palette for the fire, as generate_fire_palette makes it.
extern PAL firepal[256];
// 256 entries from black through red and yellow to white: the fire's heat
// values as colours.
void generate_fire_palette(PAL* pal);
// New random heat in the two seed rows below the picture (virtualscreen
// offsets 64000-64639).
void update_last_lines();
// One pass of low flames: each pixel becomes the cooled average of the
// pixels below it, rising from the seed rows.
void move_firebasso();
// As move_firebasso, cooling less: higher flames.
void move_firealto();

// ---- Starfield ---------------------------------------------------------------

struct star_typ {
    std::int16_t x, y, vel, color;
};
typedef star_typ star;  // the same, by its shorter name
// The stars: position, speed and colour.
extern star stars[70];
// One step of the starfield in display memory: each star erased, moved
// left by its speed and drawn again; placed at random when star_first is 1.
void stelle();

// ---- Rotation and scaling ----------------------------------------------------

// Tables for RotateFullScreenImage, filled by InitTables: cosines and sines
// of 256 angles in fixed point, row offsets, and the scales.
extern std::int32_t cosTab[256];
extern std::int32_t sinTab[256];
extern std::int16_t yTab[200];
extern std::int32_t scaleTab[1010];
// Fills cosTab, sinTab, yTab and scaleTab; call once before rotating.
void InitTables();
// angle 0-255 (255: no turn), scale 0-1009 (63: actual size).
void RotateFullScreenImage(const byte* image, byte* screen, std::int16_t angle, std::int16_t scale);

// ---- Mouse -------------------------------------------------------------------

std::int16_t load_mouse();  // 1 when a driver answers
// Shows the mouse pointer (interrupt 33h, function 1).
void mouse();
// Hides it (function 2).
void nomouse();
// The range the pointer moves in, in the driver's units (0-639 across,
// 0-199 down).
void set_mouselimits(std::int16_t xmin, std::int16_t xmax, std::int16_t ymin, std::int16_t ymax);
// Mickeys per 8 pixels of motion, across and down (function 0Fh).
void set_mousespeed(std::int16_t x, std::int16_t y);

// ---- Numeric helpers ---------------------------------------------------------

float fixed2float(std::int16_t x);  // x / 255
std::int16_t float2fixed(float x);  // x * 255, truncated, low 16 bits
// A digit character to its value: num - '0', as an unsigned byte.
std::int16_t char_to_int(std::int8_t num);
// A value 0-9 to its digit character: the low byte + '0'.
std::int8_t int_to_char(std::int16_t num);
// The divisor must not be 0 (checked by an assertion in debug builds).
std::int16_t divres(std::int16_t dividendo, std::int16_t divisore);  // remainder as a digit character
std::int16_t divris(std::int16_t dividendo, std::int16_t divisore);  // quotient

#pragma GCC visibility pop
