#include "pc/sleep.h"

#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's waits: a timer set from a message task, never from a timer, so
// that the browser does not hold chained timers to 4 ms at least. Resumed
// the way emscripten_sleep resumes (kept alive meanwhile, then through
// callUserCallback), so that a program that returns from main after a wait
// still ends and says so; an EM_ASYNC_JS promise would not. page_wait is
// named among the imports that sleep (ASYNCIFY_IMPORTS, cmake/browser.cmake).
// clang-format off
EM_JS(void, page_wait, (double ms), {
    Asyncify.handleSleep(function(wakeUp) {
        runtimeKeepalivePush();
        Module.tredici.wait(ms).then(function() {
            runtimeKeepalivePop();
            callUserCallback(wakeUp);
        });
    });
});
// clang-format on

void host_sleep(std::chrono::nanoseconds d) { page_wait(double(d.count()) / 1e6); }

void host_let_the_page_run() {
    static auto last = std::chrono::steady_clock::now();
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(15)) return;
    page_wait(0);
    last = std::chrono::steady_clock::now();
}
#else
void host_sleep(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }
#endif
