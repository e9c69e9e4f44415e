// The stand-in PC: everything the engine and the programs may call on the
// machine they were written for. Ports, display memory, BIOS interrupts,
// the console and the few C-library services of the period.
//
// The machine boots on the first call, reading its settings from the
// environment (see pc/config.h); a bad setting ends the process with status 2
// before anything else happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Exported from the shared libraries (all else in them is hidden).
#pragma GCC visibility push(default)

// What a program is, for its --help.
struct pc_program {
    const char* name;
    const char* what;  // one line
    const char* keys;  // what it reads and which keys it takes, one line
};
// Takes the command line before anything else: --help and --version (then
// the process ends with 0), and an option for every setting of the PC (a
// wrong one ends it with status 2 and a one-line hint). With no arguments the
// program runs exactly as it always has.
void pc_arguments(int argc, char** argv, const pc_program& program);

// Display memory at segment A000h: a 65536-byte window. In mode 13h the first
// 64000 bytes are the 320 x 200 picture; the rest exists but is never shown.
std::uint8_t* pc_video_memory();
constexpr std::size_t PC_VIDEO_WINDOW = 65536;

// I/O ports: the VGA DAC (3C6h mask, 3C7h read index, 3C8h write index,
// 3C9h data) and the input status register 3DAh (bit 3: vertical retrace).
void outp(std::uint16_t port, std::uint8_t value);
std::uint8_t inp(std::uint16_t port);  // (reads a port)
// Reads `port` until (value & mask) == want, as a loop of inp would, and
// returns the value that ended it. The reads that can only find the port
// unchanged cost their time but no work: a virtual clock runs on to the
// last of them at once, a real one sleeps.
std::uint8_t inp_until(std::uint16_t port, std::uint8_t mask, std::uint8_t want);
// The palette in bulk: the PC ends exactly as after the port calls they
// stand for, one after another (the DAC, its registers, the clock, every
// retrace and what it showed), only faster. Runs of calls with nothing to see
// meanwhile are done at once; the calls during which a retrace falls due,
// and all of them while tracing, go one by one.
// `count` entries from `first` on, from `rgb` (three 6-bit components each),
// each as outp(3C6h, FFh), outp(3C8h, index), then three outp(3C9h, ...):
void pc_dac_write_entries(std::uint8_t first, const std::uint8_t* rgb, int count);
// `count` entries from `first` on, each read (outp(3C6h, FFh), outp(3C7h,
// index), three inp(3C9h)) then written back the same way with each
// component one less, down to 0: a step of a fade to black.
void pc_dac_fade_entries(std::uint8_t first, int count);

// Register block for software interrupts: 10h (BIOS video) and 33h (mouse).
struct pc_regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
void int86(std::uint8_t vector, const pc_regs* in, pc_regs* out);  // interrupt `vector` with `in`; `out` after it

// Console: kbhit() says at once whether a key is waiting (nonzero) and
// takes nothing; getch() takes the next key, waiting (the display kept
// running) until one comes, with no echo: its character, or for an extended
// key (arrows, F1-F12, Alt with a letter) 0 first and its scan code at the
// next call, as the DOS C library did.
int kbhit();
int getch();

// C library of the period.
void delay(unsigned milliseconds);
std::int32_t pc_time();             // calendar time in seconds
void pc_srand(std::uint16_t seed);  // seeds pc_rand
std::int16_t pc_rand();             // 0 .. 32767, the same sequence on every host
constexpr std::int16_t PC_RAND_MAX = 32767;
void* pc_malloc(std::size_t bytes);  // null when the heap is exhausted
void pc_free(void* block);           // a block from pc_malloc (or null)
// Opens a file for reading as raw bytes. Like DOS, only plain files open:
// a directory or a device name yields null.
std::FILE* pc_fopen(const char* name);
// Formatted text on the console's standard output.
int pc_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#pragma GCC visibility pop
