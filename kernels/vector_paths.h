// Which wide-vector code the engine's kernels take: the widest the CPU has
// (found once), or a narrower one that a test or a benchmark asks for, so
// that every path can be checked against the portable one on one machine.
#pragma once

enum class VectorPath { Portable = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

// The widest this CPU and build have.
VectorPath best_vector_path();
// The one in use: the best, unless use_vector_path chose a narrower one
// (read in line: the blits ask at every call).
namespace vector_paths_detail {
extern VectorPath chosen;
}
inline VectorPath vector_path() { return vector_paths_detail::chosen; }
// Asks for `p` (never wider than the best); returns what is now in use.
VectorPath use_vector_path(VectorPath p);
const char* vector_path_name(VectorPath p);
