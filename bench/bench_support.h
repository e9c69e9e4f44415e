// What the benchmarks share: a fresh machine with its screens made once.
#pragma once

#include "engine/engine.h"
#include "pc/testing.h"

namespace bench {

inline void screens() {
    static bool done = false;
    if (done) return;
    done = true;
    pc_test::reset();
    pc_test::scanout(false);
    create_screen(2);
    for (int i = 0; i < 65536; ++i) virtualscreen[i] = std::uint8_t(i % 7);
}

}  // namespace bench
