// The calls of pc/pc.h, each a thin door into the machine.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"

std::uint8_t* pc_video_memory() { return machine().vga.memory(); }

// A call with nothing to happen but its own work is done in line; the rest
// (a retrace due, the host's clock to read, a signal, tracing) out of it.
namespace {
[[gnu::noinline]] void outp_slowly(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    m.enter();
    m.record({pc_trace::Event::Out, port, value});
    m.vga.out(port, value);
}

[[gnu::noinline]] std::uint8_t inp_slowly(std::uint16_t port) {
    Machine& m = machine();
    std::uint8_t v;
    if (port == Vga::STATUS) {
        v = m.read_status();
    } else {
        m.enter();
        v = m.vga.in(port);
    }
    m.record({pc_trace::Event::In, port, v});
    return v;
}
}  // namespace

// Each at the start of a cache line: the time of a call moved by a quarter
// from one build to another with where they lay.
__attribute__((aligned(64))) void outp(std::uint16_t port, std::uint8_t value) {
    Machine* m = pc_detail::booted_machine;
    if (m && m->take_quiet_call()) return m->vga.out(port, value);
    outp_slowly(port, value);
}

__attribute__((aligned(64))) std::uint8_t inp(std::uint16_t port) {
    Machine* m = pc_detail::booted_machine;
    if (port != Vga::STATUS && m && m->take_quiet_call()) return m->vga.in(port);
    return inp_slowly(port);
}

namespace {
// How a call of an entry is made: on the adapter (quiet, its dots charged
// with others'), through the port as the program's own, or as the call that
// has just entered the machine (recorded where tracing has begun meanwhile,
// as its port call would be, and done on the adapter).
enum class Way { Direct, Port, Entered };

// Call k of the entry has entered the machine, the calls before it not yet
// made: the entry done whole where the rest are quiet (and tracing has not
// begun, which records call k); else those before on the adapter, call k
// as entered, the rest one by one.
template <class Call, class Whole>
void entry_after_enter(Machine& m, int n, int k, Call call, Whole whole) {
    if (!m.tracing() && m.quiet_calls() >= std::uint64_t(n - 1 - k)) {
        whole();
        m.charge_quiet(std::uint64_t(n - 1 - k));
        return;
    }
    for (int j = 0; j < k; ++j) call(j, Way::Direct);
    call(k++, Way::Entered);
    while (k < n) {
        call(k++, Way::Port);
        if (m.quiet_calls() >= std::uint64_t(n - k)) {
            m.charge_quiet(std::uint64_t(n - k));
            for (; k < n; ++k) call(k, Way::Direct);
        }
    }
}

// The `n` calls of the entry during which something happens (a retrace
// falls due, the real clock is to be read): `call(k, way)` makes call k.
// Those before it are quiet and done directly on the adapter, their dots
// charged together (nothing sees the clock between); that one goes through
// the port, as the program's own would; the rest directly again where
// they are quiet.
//
// Untraced, quicker and the same: what happens then (a picture taken, the
// keys, a look at the host's clock) sees of the DAC only its entries and
// the mask, and an entry changes only at its last call (the first sets the
// mask to FFh). So the mask is set where a call before did it, call k
// enters the machine as its port call would, and `whole()` does the entry
// on the adapter at once, the calls after k charged, where they are quiet.
template <class Call, class Whole>
void entry_across(Machine& m, int n, Call call, Whole whole) {
    int k = 0;
    if (!m.tracing()) {
        k = int(std::min<std::uint64_t>(m.quiet_calls(), std::uint64_t(n - 1)));
        if (k > 0) m.vga.out(Vga::MASK, 0xFF);
        m.charge_quiet(std::uint64_t(k));
        m.enter();
        return entry_after_enter(m, n, k, call, whole);
    }
    for (const std::uint64_t quiet = m.quiet_calls(); k < n && std::uint64_t(k) < quiet; ++k) call(k, Way::Direct);
    m.charge_quiet(std::uint64_t(k));
    while (k < n) {
        call(k++, Way::Port);
        if (m.quiet_calls() >= std::uint64_t(n - k)) {
            m.charge_quiet(std::uint64_t(n - k));
            for (; k < n; ++k) call(k, Way::Direct);
        }
    }
}

void out_by(Machine& m, Way way, std::uint16_t port, std::uint8_t v) {
    if (way == Way::Port) return outp(port, v);
    if (way == Way::Entered) m.record({pc_trace::Event::Out, port, v});
    m.vga.out(port, v);
}

std::uint8_t in_by(Machine& m, Way way, std::uint16_t port) {
    if (way == Way::Port) return inp(port);
    const std::uint8_t v = m.vga.in(port);
    if (way == Way::Entered) m.record({pc_trace::Event::In, port, v});
    return v;
}

// Call k of an entry's fade (mask, read index, three reads; mask, write
// index, three writes of each one less).
void fade_call(Machine& m, std::uint8_t i, std::uint8_t (&c)[3], int k, Way way) {
    if (k >= 2 && k <= 4) {
        const std::uint8_t v = in_by(m, way, Vga::DATA);
        c[k - 2] = std::uint8_t(v - (v != 0));
        return;
    }
    const std::uint16_t port = k == 0 || k == 5 ? Vga::MASK
                               : k == 1         ? Vga::READ_INDEX
                               : k == 6         ? Vga::WRITE_INDEX
                                                : Vga::DATA;
    out_by(m, way, port, k == 0 || k == 5 ? 0xFF : k == 1 || k == 6 ? i : c[k - 7]);
}

constexpr int FADE_CALLS = 10;  // the calls of one entry's fade
// A frame is a whole number of calls: on the virtual clock, the quiet calls
// before a retrace follow from those before the last one.
constexpr std::uint64_t FRAME_CALLS = pc_timing::FRAME_DOTS / pc_timing::CALL_DOTS;
static_assert(FRAME_CALLS * pc_timing::CALL_DOTS == pc_timing::FRAME_DOTS);

// The fade on the virtual clock, untraced, as the loop in
// pc_dac_fade_entries does it, with the quiet calls before each retrace
// counted here instead of worked out from the machine's clock (each step
// waited on that, in memory, and on the divisions). After each retrace the
// machine's own count is checked against this one; where the retrace did
// more than itself (tracing begun, a signal), the entry is finished as
// entry_across would and the rest left to that loop. Returns the entries done.
int fade_on_virtual_clock(Machine& m, std::uint8_t first, int count) {
    if (m.tracing() || m.clock.real()) return 0;
    std::uint64_t quiet = m.quiet_calls();
    int done = 0;
    std::uint64_t owed = 0;  // calls done and not yet charged (nothing reads the clock meanwhile)
    while (true) {
        const int bulk = int(std::min<std::uint64_t>(quiet / FADE_CALLS, std::uint64_t(count - done)));
        const std::array<std::uint8_t, 3> next_was = m.vga.dac(first + done + bulk);
        if (bulk > 0) m.vga.fade_entries(std::uint8_t(first + done), bulk, done + bulk == count);
        done += bulk;
        owed += FADE_CALLS * std::uint64_t(bulk);
        if (done == count) {
            m.charge_quiet(owed);
            return done;
        }
        // The entry during which the retrace falls: its first k calls
        // quiet, call k the one that enters the machine.
        const std::uint8_t i = std::uint8_t(first + done);
        const int k = int(quiet - FADE_CALLS * std::uint64_t(bulk));
        if (k > 0) m.vga.out(Vga::MASK, 0xFF);
        m.charge_quiet(owed + std::uint64_t(k));
        m.enter();
        const int visits = bulk / 256 + 1;
        if (m.quiet_calls() != FRAME_CALLS - 1) [[unlikely]] {
            std::uint8_t c[3];
            entry_after_enter(
                m, FADE_CALLS, k, [&](int j, Way way) { fade_call(m, i, c, j, way); },
                [&] { m.vga.fade_entry(i, next_was, visits); });
            return done + 1;
        }
        m.vga.fade_entry(i, next_was, visits);
        owed = std::uint64_t(FADE_CALLS - 1 - k);
        quiet = FRAME_CALLS - 1 - owed;
        ++done;
        if (done == count) {
            m.charge_quiet(owed);
            return done;
        }
    }
}
}  // namespace

void pc_dac_write_entries(std::uint8_t first, const std::uint8_t* rgb, int count) {
    Machine& m = machine();
    for (int done = 0; done < count;) {
        const int bulk = int(std::min<std::uint64_t>(m.quiet_calls() / 5, std::uint64_t(count - done)));
        if (bulk > 0) {
            m.vga.write_entries(std::uint8_t(first + done), rgb + 3 * std::size_t(done), bulk);
            m.charge_quiet(5 * std::uint64_t(bulk));
            done += bulk;
        }
        if (done == count) break;
        // Mask, write index, three components.
        const std::uint8_t i = std::uint8_t(first + done);
        const std::uint8_t* c = rgb + 3 * std::size_t(done);
        entry_across(
            m, 5,
            [&](int k, Way way) {
                out_by(m, way,
                       k == 0   ? Vga::MASK
                       : k == 1 ? Vga::WRITE_INDEX
                                : Vga::DATA,
                       k == 0   ? 0xFF
                       : k == 1 ? i
                                : c[k - 2]);
            },
            [&] { m.vga.write_entries(i, c, 1); });
        ++done;
    }
}

void pc_dac_fade_entries(std::uint8_t first, int count) {
    Machine& m = machine();
    for (int done = fade_on_virtual_clock(m, first, count); done < count;) {
        const int bulk = int(std::min<std::uint64_t>(m.quiet_calls() / FADE_CALLS, std::uint64_t(count - done)));
        // The entry after the run, as it is before the run's stores (read
        // just after them, it would wait on them); the run visits it once a
        // round.
        const std::array<std::uint8_t, 3> next_was = m.vga.dac(first + done + bulk);
        const int next_visits = bulk / 256;
        if (bulk > 0) {
            // Where an entry follows, its calls set the latch.
            m.vga.fade_entries(std::uint8_t(first + done), bulk, done + bulk == count);
            m.charge_quiet(FADE_CALLS * std::uint64_t(bulk));
            done += bulk;
        }
        if (done == count) break;
        const std::uint8_t i = std::uint8_t(first + done);
        std::uint8_t c[3];
        entry_across(
            m, FADE_CALLS, [&](int k, Way way) { fade_call(m, i, c, k, way); },
            [&] { m.vga.fade_entry(i, next_was, next_visits + 1); });
        ++done;
    }
}

std::uint8_t inp_until(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
    // A bit of want outside the mask could never match and the loops below would not end: mask 08h
    // with want 09h becomes 08h.
    want &= mask;
    if (port != Vga::STATUS) {
        std::uint8_t v;
        while (((v = inp(port)) & mask) != want) {}
        return v;
    }
    // The status register reads 09h in a retrace and 00h between: a loop
    // waits for the one the mask tells apart, and ends at once where both
    // (or neither) would end it.
    const bool in_retrace = (0x09 & mask) == want, between = (0x00 & mask) == want;
    // 1 waits for a retrace, 0 for the time between, -1 for neither in particular. Mask 08h with
    // want 08h gives 1, with want 00h gives 0; mask 00h matches both states and gives -1.
    const int awaited = in_retrace == between ? -1 : in_retrace ? 1 : 0;
    Machine& m = machine();
    while (true) {
        std::uint8_t v = m.read_status(awaited);
        m.record({pc_trace::Event::In, port, v});
        if ((v & mask) == want) return v;
    }
}

void int86(std::uint8_t vector, const pc_regs* in, pc_regs* out) {
    Machine& m = machine();
    m.enter_and_look();
    m.record({pc_trace::Event::Int, vector, in->ax, in->bx, in->cx, in->dx});
    // Starting from a copy returns untouched registers as they came, and writing *out last lets in
    // and out be the same block.
    pc_regs r = *in;
    // clang-format off
    switch (vector) {
    case 0x10:
        if ((in->ax >> 8) == 0x00) {
            m.set_mode(std::uint8_t(in->ax & 0xFF));
        } else if ((in->ax >> 8) == 0x0F) {  // current mode and columns
            // Columns go in the high byte and the mode in the low one: mode 13h gives 2813h, 28h
            // being 40.
            r.ax = std::uint16_t((m.vga.mode() == 0x13 ? 40 : 80) << 8 | m.vga.mode());
        }
        break;
    case 0x33: m.mouse.call(*in, r); break;
    default: break;
    }
    // clang-format on
    *out = r;
}

int kbhit() {
    Machine& m = machine();
    m.enter_and_look();
    m.note_keyboard_look();
    return m.keyboard.waiting() ? 1 : 0;
}

int getch() {
    Machine& m = machine();
    m.enter_and_look();
    return m.getch();
}

void delay(unsigned milliseconds) {
    Machine& m = machine();
    m.enter();
    m.wait_until(m.exact_time() + Clock::dots_from_ms(milliseconds));
}

std::int32_t pc_time() {
    Machine& m = machine();
    m.enter_and_look();
    return m.calendar();
}

void pc_srand(std::uint16_t seed) {
    Machine& m = machine();
    m.enter();
    m.srand(seed);
}

std::int16_t pc_rand() {
    Machine& m = machine();
    m.enter();
    return m.rand();
}

void* pc_malloc(std::size_t bytes) {
    Machine& m = machine();
    m.enter();
    return m.heap.allocate(bytes);
}

void pc_free(void* block) {
    Machine& m = machine();
    m.enter();
    m.heap.release(block);
}

std::FILE* pc_fopen(const char* name) {
    Machine& m = machine();
    m.enter();
    if (!name) return nullptr;
    return m.open_program_file(name);
}

int pc_printf(const char* format, ...) {
    Machine& m = machine();
    m.enter();
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up the list it is given, so it gets the copy and args
    // is left for the second pass.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return n;
    }
    // One byte more for the terminating null that vsnprintf writes; the resize below takes it off
    // again before the text goes out.
    std::string s(std::size_t(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), format, args);
    va_end(args);
    s.resize(std::size_t(n));
    m.text(s);
    return n;
}
