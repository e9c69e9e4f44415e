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
void set_vga_mode();
void set_text_mode();
void clrscreen(byte* screen);
void putpixel(std::uint16_t x, std::uint16_t y, std::int8_t color, byte* vscr);
void putoffpixel(std::uint16_t offs, std::int8_t color, byte* vscr);
std::int8_t read_pixel(std::int16_t x, std::int16_t y);  // from display memory
std::int8_t readoff_pixel(std::uint16_t offset);         // from display memory
void copyscr(byte* destscreen, const byte* srcscreen);
void wait_retrace();  // returns just after a vertical retrace has ended
// Outline of the rectangle with corners (xstart, ystart), (xend, yend) drawn
// into virtualscreen, which is then shown.
void rettangolo(std::int16_t xstart, std::int16_t ystart, std::int16_t xend, std::int16_t yend, std::int8_t colore);

// random(n): the generator's next value (0-32767) times n, divided by 32768
// on 32 bits with the fraction dropped: 0 to n - 1.
std::int16_t random_n(std::int16_t n);

// ---- Palette ---------------------------------------------------------------

// One palette entry, 6-bit components (0-63) as the DAC takes them.
struct PAL {
    std::int8_t r, g, b;
};
typedef PAL TYPE_PALETTE;

void change_pal(std::int8_t colore, std::int8_t r, std::int8_t g, std::int8_t b);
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
extern std::uint16_t height;

std::int16_t read_header(const char* filename);  // always 1
std::int16_t pcx(const char* nomefile);          // 1 loaded, 0 failed
std::int16_t pcxtrasp(const char* nomefile, std::uint8_t col_trasp);
// 1 loaded, 2 file not opened.
std::int16_t spritebuffer(const char* nomefile, std::int16_t x, std::int16_t y, std::int16_t pal, byte* destscreen);
// Decode run-length data from image_buf up to finebuff into virtualscreen.
void write_imm(const byte* image_buf, const byte* finebuff);
void write_immtrasp(const byte* image_buf, const byte* finebuff, std::uint8_t col_trasp);

// ---- Rectangle blits -------------------------------------------------------

void copyimm(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x, std::int16_t y,
             std::int16_t xdest, std::int16_t ydest);
void copyimmtrasp(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x,
                  std::int16_t y, std::int16_t xdest, std::int16_t ydest, std::int8_t coltrasp);

// ---- Fades and transitions -------------------------------------------------

extern char pal_buf[768];  // fadein: the picture's palette
extern char pal_mia[768];  // fadein: the working palette

void fade_out(std::int16_t time);
std::int16_t fadein(const char* nomefile, std::int16_t time);
void fade_in(const char* pal_buf, char* pal_mia, std::int16_t time);
void white(std::int16_t time);
void pixelizza(std::int8_t color);
void effect1(std::int8_t colore, std::int16_t time);
void effect2(std::int8_t colore);

// ---- Fire --------------------------------------------------------------------

extern PAL firepal[256];
void generate_fire_palette(PAL* pal);
void update_last_lines();
void move_firebasso();
void move_firealto();

// ---- Starfield ---------------------------------------------------------------

struct star_typ {
    std::int16_t x, y, vel, color;
};
typedef star_typ star;
extern star stars[70];
void stelle();

// ---- Rotation and scaling ----------------------------------------------------

extern std::int32_t cosTab[256];
extern std::int32_t sinTab[256];
extern std::int16_t yTab[200];
extern std::int32_t scaleTab[1010];
void InitTables();
// angle 0-255 (255: no turn), scale 0-1009 (63: actual size).
void RotateFullScreenImage(const byte* image, byte* screen, std::int16_t angle, std::int16_t scale);

// ---- Mouse -------------------------------------------------------------------

std::int16_t load_mouse();  // 1 when a driver answers
void mouse();
void nomouse();
void set_mouselimits(std::int16_t xmin, std::int16_t xmax, std::int16_t ymin, std::int16_t ymax);
void set_mousespeed(std::int16_t x, std::int16_t y);

// ---- Numeric helpers ---------------------------------------------------------

float fixed2float(std::int16_t x);  // x / 255
std::int16_t float2fixed(float x);  // x * 255, truncated, low 16 bits
std::int16_t char_to_int(std::int8_t num);
std::int8_t int_to_char(std::int16_t num);
// The divisor must not be 0 (checked by an assertion in debug builds).
std::int16_t divres(std::int16_t dividendo, std::int16_t divisore);  // remainder as a digit character
std::int16_t divris(std::int16_t dividendo, std::int16_t divisore);  // quotient

#pragma GCC visibility pop
