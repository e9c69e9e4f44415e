/*
 * Cuts the executable's path at its last slash.
 */
#include "pc/display/program_folder.h"

#include <unistd.h>

std::string program_folder() {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero: n is the length.
    std::string dir(exe, std::size_t(n));
    const std::size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}
