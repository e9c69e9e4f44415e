/*
 * Drives and inspects the PC that machine() returns, on behalf of tests. Most calls go straight to
 * its clock, keyboard, heap or VGA. The rest pass through a struct of references to the machine's
 * own members, so assigning through one changes the machine itself. A reset goes through
 * machine_unbooted() instead of machine().
 */
#include "pc/testing.h"

#include <cstdio>
#include <utility>

#include "pc/machine.h"

// The machine's test-only face, open to this file alone.
struct MachineTesting {
    static void reset(std::int32_t calendar, bool mouse) { machine_unbooted().reset_for_test(calendar, mouse); }
    static std::deque<std::int16_t>& scripted_rand() { return machine().scripted_rand_; }
    static bool& scanout() { return machine().scanout_enabled_; }
    static bool& tracing() { return machine().tracing_; }
    static std::vector<pc_trace::Event>& events() { return machine().events_; }
    static std::vector<std::uint64_t>& event_dots() { return machine().event_dots_; }
    static std::function<void(std::uint64_t)>& on_retrace() { return machine().on_retrace_; }
};

namespace pc_test {

void reset(std::int32_t calendar, bool mouse) { MachineTesting::reset(calendar, mouse); }

std::uint64_t now() { return machine().clock.now(); }
// Counts from the present dot: at dot 1000, advance(40) waits until dot 1040.
void advance(std::uint64_t dots) { machine().wait_until(now() + dots); }
void advance_to(std::uint64_t dot) {
    if (dot > now()) machine().wait_until(dot);
}
std::uint64_t frames() { return machine().frames(); }

void queue_key(std::uint8_t scan, std::uint8_t ch) { machine().keyboard.push(scan, ch); }
int keys_waiting() { return machine().keyboard.count(); }
void key_after_frames(std::uint64_t frame) { machine().schedule_key(frame); }
// A single slot: a new call replaces the one set before.
void on_retrace(std::function<void(std::uint64_t frame)> call) { MachineTesting::on_retrace() = std::move(call); }

void set_heap_budget(long long bytes) { machine().heap.set_budget(bytes); }
std::size_t heap_in_use() { return machine().heap.in_use(); }
void set_calendar(std::int32_t seconds) { machine().set_calendar(seconds); }
void script_rand(const std::vector<std::int16_t>& values) {
    // Appended, so values still queued from an earlier script stay ahead of these.
    auto& q = MachineTesting::scripted_rand();
    q.insert(q.end(), values.begin(), values.end());
}
void scanout(bool on) { MachineTesting::scanout() = on; }

int mode() { return machine().vga.mode(); }
// Vga::dac masks the index to 0-255, so 256 gives entry 0.
Rgb6 dac(int index) {
    auto e = machine().vga.dac(index);
    return {e[0], e[1], e[2]};
}
std::uint8_t pixel_mask() { return machine().vga.mask(); }
std::string dac_registers() { return machine().vga.registers(); }
const Frame& last_frame() { return machine().last_frame(); }

void trace(bool on) { MachineTesting::tracing() = on; }
std::vector<Event> traced() { return MachineTesting::events(); }
std::vector<std::uint64_t> traced_dots() { return MachineTesting::event_dots(); }
// Both lists are emptied together, since an event and its time are matched by position.
void clear_trace() {
    MachineTesting::events().clear();
    MachineTesting::event_dots().clear();
}

// Hex without leading zeros: 16 written to port 3C8h gives "out 3C8h 10h". The longest interrupt
// text, with four digits everywhere, is 45 characters and fits buf.
std::string describe(const Event& e) {
    char buf[80];
    const char* k = e.kind == Event::Out ? "out" : e.kind == Event::In ? "in" : "int";
    if (e.kind == Event::Int)
        std::snprintf(buf, sizeof buf, "int %Xh AX=%Xh BX=%Xh CX=%Xh DX=%Xh", unsigned(e.port), unsigned(e.value),
                      unsigned(e.bx), unsigned(e.cx), unsigned(e.dx));
    else std::snprintf(buf, sizeof buf, "%s %Xh %Xh", k, unsigned(e.port), unsigned(e.value));
    return buf;
}

}  // namespace pc_test
