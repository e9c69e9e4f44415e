#include "kernels/vector_paths.h"

#include <algorithm>

namespace {

VectorPath detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return VectorPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return VectorPath::Avx2;
#endif
#ifdef __SSE2__
    // No run-time test here: a build with __SSE2__ already assumes the CPU has it.
    return VectorPath::Sse2;
#else
    return VectorPath::Portable;
#endif
}

}  // namespace

// Set before main (nothing asks for a path while the program's statics are
// made; one that did would get the portable loops, which agree with all).
VectorPath vector_paths_detail::chosen = best_vector_path();

VectorPath best_vector_path() {
    static const VectorPath best = detect();
    return best;
}

VectorPath use_vector_path(VectorPath p) {
    vector_paths_detail::chosen = std::min(p, best_vector_path());
    return vector_paths_detail::chosen;
}

const char* vector_path_name(VectorPath p) {
    switch (p) {
    case VectorPath::Portable: return "portable";
    case VectorPath::Sse2: return "SSE2";
    case VectorPath::Avx2: return "AVX2";
    case VectorPath::Avx512: return "AVX-512";
    }
    // Reached only by a value outside the enum.
    return "?";
}
