#include "pc/sleep.h"

#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

void host_sleep(std::chrono::nanoseconds d) {
    emscripten_sleep(unsigned(std::chrono::ceil<std::chrono::milliseconds>(d).count()));
}

void host_let_the_page_run() {
    static auto last = std::chrono::steady_clock::now();
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(15)) return;
    emscripten_sleep(0);
    last = std::chrono::steady_clock::now();
}
#else
void host_sleep(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }
void host_let_the_page_run() {}
#endif
