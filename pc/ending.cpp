#include "pc/ending.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "files/output_file.h"

namespace ending {

volatile sig_atomic_t g_pending_signal = 0;

namespace {

volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_take_typed = 0;
volatile sig_atomic_t g_typed_seen = 0;    // the first typed Ctrl+C has come
volatile sig_atomic_t g_typed_unread = 0;  // and the host has not taken it yet
void (*volatile g_restore)() = nullptr;

// Signals whose default is to end the process: they end it in order.
constexpr int ORDERLY[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF};
// Faults: the process cannot go on, only clean up what it safely can.
constexpr int FAULTS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
struct sigaction g_previous_fault[sizeof FAULTS / sizeof FAULTS[0]];

void clean_up_now() {
    if (void (*r)() = g_restore) r();
    files::remove_temporaries_now();
}

[[noreturn]] void die_now(int sig) {
    clean_up_now();
    end_by(sig);
}

// A terminal that closes sends SIGHUP, and the shell it ran then sends it
// again: hangups and terminations that come while the end is under way wait
// for it, up to this long after the first signal; then the process ends at
// once as for any second signal.
constexpr int PATIENCE_SECONDS = 5;
volatile sig_atomic_t g_first_second = 0;  // the monotonic clock's second of the first signal
std::atomic<long long> g_first_ms{0};      // and its millisecond, for a wait measured to the end
static_assert(std::atomic<long long>::is_always_lock_free, "set from a signal handler");
volatile sig_atomic_t g_deferred = 0;  // a signal that is waiting for the end

long now_second() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
    return long(t.tv_sec);
}

long long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void note_first_signal() {
    g_first_second = sig_atomic_t(now_second());
    g_first_ms = now_ms();
}

void on_orderly(int sig, siginfo_t* info, void*) {
    if (sig == SIGPIPE && g_ending) return;  // our own write to a closed pipe fails as an error
    if (g_pending_signal || g_ending) {
        if (sig == SIGALRM && g_deferred) die_now(g_deferred);  // the patience is over
        const long waited = now_second() - g_first_second;
        if ((sig == SIGHUP || sig == SIGTERM) && waited < PATIENCE_SECONDS) {
            if (!g_deferred) ::alarm(unsigned(PATIENCE_SECONDS - waited));
            g_deferred = sig;
            return;
        }
        die_now(sig);  // asked again: no more waiting
    }
    if (sig == SIGINT && g_take_typed && info && info->si_code == SI_KERNEL && !g_typed_seen) {
        // Typed at the keyboard, not sent with kill: the first one is a key.
        g_typed_seen = 1;
        g_typed_unread = 1;
        return;
    }
    note_first_signal();
    g_pending_signal = sig;
}

void on_fault(int sig, siginfo_t* info, void* context) {
    clean_up_now();
    for (std::size_t i = 0; i < sizeof FAULTS / sizeof FAULTS[0]; ++i) {
        if (FAULTS[i] != sig) continue;
        // A handler that was there before (a sanitizer's report) still runs.
        const struct sigaction& old = g_previous_fault[i];
        if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
            old.sa_sigaction(sig, info, context);
        } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN && old.sa_handler) {
            old.sa_handler(sig);
        }
    }
    end_by(sig);
}

// A write that waits for its reader (a FIFO nobody reads, a stopped
// terminal) while a signal's end is under way: an interrupt, a person at the
// keyboard, waits for nothing; a hangup or termination waits as long as a
// second one would; then the write is given up and the end goes on.
bool end_may_wait_no_longer() {
    const int sig = g_pending_signal;
    if (!sig) return false;
    return sig == SIGINT || now_ms() - g_first_ms >= PATIENCE_SECONDS * 1000LL;
}

}  // namespace

void install() {
    files::set_give_up_waiting(end_may_wait_no_longer);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sa.sa_sigaction = on_orderly;
    for (int s : ORDERLY) {
        struct sigaction old;
        // A signal ignored by whoever started us stays ignored (nohup).
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &sa, nullptr);
    }
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    for (std::size_t i = 0; i < sizeof FAULTS / sizeof FAULTS[0]; ++i) {
        // Ignored at the start (a background job's SIGQUIT): ignored still.
        if (::sigaction(FAULTS[i], nullptr, &g_previous_fault[i]) == 0 && g_previous_fault[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(FAULTS[i], &sa, &g_previous_fault[i]);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

void mark_ending() {
    if (!g_pending_signal) note_first_signal();
    g_ending = 1;
}

void end_by(int sig) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    _exit(128 + sig);  // a signal whose default does not end the process
}

void on_immediate_end(void (*restore)()) { g_restore = restore; }

void take_typed_interrupts(bool on) { g_take_typed = on ? 1 : 0; }
int typed_interrupts() { return g_typed_unread; }
void consume_typed_interrupt() { g_typed_unread = 0; }

void note_typed_interrupt() {
    if (g_typed_seen) {
        note_first_signal();
        g_pending_signal = SIGINT;
        return;
    }
    g_typed_seen = 1;
    g_typed_unread = 1;
}

}  // namespace ending
