// What tests may do to the stand-in PC beyond what a program can: start a
// fresh machine, drive its virtual clock, queue keys, limit the heap, fix the
// calendar and read back the DAC, the mode and a trace of port accesses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/frame.h"
#include "pc/trace.h"
#include "pc/timing.h"

// Exported from the shared libraries (all else in them is hidden).
#pragma GCC visibility push(default)

namespace pc_test {

// A fresh machine: virtual clock, no display host, no scheduled keys, the
// calendar fixed at `calendar`, no heap budget, display memory and DAC zero,
// mode 03h, no mouse driver unless `mouse` is true. Trace off.
void reset(std::int32_t calendar = 1000000, bool mouse = false);

// The clock, in dots of the 25.175 MHz pixel clock.
std::uint64_t now();
void advance(std::uint64_t dots);    // time passes; retraces are handled
void advance_to(std::uint64_t dot);  // no-op if already past
using pc_timing::CALL_DOTS, pc_timing::DOTS_PER_SECOND, pc_timing::FRAME_DOTS, pc_timing::RETRACE_DOTS;
std::uint64_t frames();  // retraces begun since reset

// Keyboard buffer: BIOS scan code and character.
void queue_key(std::uint8_t scan, std::uint8_t ch);
int keys_waiting();  // keys in the buffer now
// Schedule a key press (Esc) once `frame` retraces have begun.
void key_after_frames(std::uint64_t frame);
// `call` at every retrace from now on (until reset), once its picture is
// made: a test that plays, looking at last_frame() and queueing keys.
void on_retrace(std::function<void(std::uint64_t frame)> call);

// Heap: allocations fail once `bytes` in all would be in use (-1: no limit).
void set_heap_budget(long long bytes);
std::size_t heap_in_use();  // bytes pc_malloc has handed out and not had back

void set_calendar(std::int32_t seconds);  // pc_time from now on

// The next values pc_rand yields, before the generator goes on.
void script_rand(const std::vector<std::int16_t>& values);

// Turn scanout off for long runs that look at no frame (it is on after reset).
void scanout(bool on);

// Adapter state.
int mode();
struct Rgb6 {
    std::uint8_t r, g, b;
};
Rgb6 dac(int index);  // a DAC entry as the program set it
// All 256 entries (6-bit red, green, blue each) at once, as after the
// program's calls that set them but taking no time: a benchmark's start.
void load_dac(const std::uint8_t* rgb);
std::uint8_t pixel_mask();    // the DAC's pixel mask (3C6h)
std::string dac_registers();  // every DAC register, in words

// The picture the last retrace produced (valid after at least one frame).
const Frame& last_frame();

// Trace of port accesses and interrupts, in order.
using Event = pc_trace::Event;
void trace(bool on);                       // tracing on or off
std::vector<Event> traced();               // the events since tracing began
std::vector<std::uint64_t> traced_dots();  // when each of them happened, on the clock
void clear_trace();                        // the events so far forgotten
std::string describe(const Event&);        // an event in words, for a failing test

// A program's run in a process of its own, headless, without the TREDICI_*
// variables of the test's environment: for recording a run (with
// --record-input=FILE and the settings it needs) and replaying it.
struct Run {
    int status = -1;                // its exit status; -1 when a signal ended it
    std::uint64_t diverged_at = 0;  // a replay that went another way: the retrace where it did (status 4)
    std::string said;               // what it wrote on its standard error
};
Run run(const std::string& program, const std::vector<std::string>& args);
// The run of `program` that `log` holds, replayed (with `args` too, such as
// --png-frames=DIR): status 0 when every checkpoint and the end were the
// recorded run's; else `said` tells what differs first, and where.
Run replay(const std::string& program, const std::string& log, const std::vector<std::string>& args = {});

}  // namespace pc_test

#pragma GCC visibility pop
