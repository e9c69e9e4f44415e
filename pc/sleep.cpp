#include "pc/sleep.h"

#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's waits: a timer set from a message task, never from a timer, so
// that the browser does not hold chained timers to 4 ms at least.
EM_ASYNC_JS(void, page_wait, (double ms), { await Module.tredici.wait(ms); });

void host_sleep(std::chrono::nanoseconds d) { page_wait(double(d.count()) / 1e6); }

void host_let_the_page_run() {
    static auto last = std::chrono::steady_clock::now();
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(15)) return;
    emscripten_sleep(0);  // a turn of the page's events; its timing does not matter
    last = std::chrono::steady_clock::now();
}
#else
void host_sleep(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }
void host_let_the_page_run() {}
#endif
