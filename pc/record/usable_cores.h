// The cores this process may run on (taskset, a container's share), not
// the machine's: what the recorders size their threads by.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

inline unsigned usable_cores() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? unsigned(std::max(1, CPU_COUNT(&cpus)))
                                                         : std::max(1u, std::thread::hardware_concurrency());
}
