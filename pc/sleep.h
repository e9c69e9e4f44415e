// Waiting on the host. Natively a sleep; in the browser a yield to the page,
// whose own loop must run for the picture to be painted and the keys to come
// (the program's loop stays as it is, unwound and resumed by the compiler).
#pragma once

#include <chrono>

void host_sleep(std::chrono::nanoseconds d);
// In the browser, lets the page run when it has not for a while (a program
// that never waits, or the virtual clock); natively nothing (in line, at
// every retrace).
#ifdef __EMSCRIPTEN__
void host_let_the_page_run();
#else
inline void host_let_the_page_run() {}
#endif
