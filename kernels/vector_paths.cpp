/*
 * Detects the widest vector path once, then keeps a changeable choice that starts there and can
 * never go wider.
 */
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

VectorPath& chosen() {
    static VectorPath p = best_vector_path();
    return p;
}

}  // namespace

VectorPath best_vector_path() {
    static const VectorPath best = detect();
    return best;
}

VectorPath vector_path() { return chosen(); }

VectorPath use_vector_path(VectorPath p) {
    // The enum's values rise with width, so min caps the request: Avx512 (3) where the best is
    // Avx2 (2) gives Avx2.
    chosen() = std::min(p, best_vector_path());
    return chosen();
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
