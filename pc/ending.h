// How the process ends on a signal. The handler only notes the signal; the
// machine, at its next call, finishes the hosts (recordings completed, the
// terminal restored, the window closed) and then ends by that same signal,
// so that the parent sees what ended it. A hangup or termination while
// ending waits for the end (a closing terminal sends SIGHUP twice), for five
// seconds at most; any other second signal, or a crash, ends at once: the
// terminal is restored and unfinished files are removed, with
// async-signal-safe calls only.
#pragma once

#include <csignal>

#include "files/exported.h"

namespace ending {

// Installs the handlers; SIGXFSZ is ignored, so that a write past the file
// size limit fails as an error instead of killing the process.
void install();

// A signal that asked the process to end and has not been acted on, or 0.
extern volatile sig_atomic_t g_pending_signal;
inline int pending() { return g_pending_signal; }

// The orderly end has begun: from now on another signal ends at once.
void mark_ending();
// Default action restored, the signal raised again. Does not return.
[[noreturn]] void end_by(int sig);

// Async-signal-safe clean-up for an immediate end (the terminal host's).
TREDICI_SHARED_WITHIN void on_immediate_end(void (*restore)());

// Ctrl+C typed in a terminal (not sent with kill) counts as a key while the
// terminal host asks for it; the count of those not yet taken.
TREDICI_SHARED_WITHIN void take_typed_interrupts(bool on);
TREDICI_SHARED_WITHIN int typed_interrupts();
TREDICI_SHARED_WITHIN void consume_typed_interrupt();
// A Ctrl+C the terminal sent as a key (it then sends no signal): counted as
// a typed one, so that a second ends the process by SIGINT.
TREDICI_SHARED_WITHIN void note_typed_interrupt();

}  // namespace ending
