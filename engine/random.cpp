/*
 * Scales a pc_rand() draw by n / 32768: 16384 with n = 10 gives 5.
 */
#include "engine/engine.h"
#include "pc/pc.h"

std::int16_t random_n(std::int16_t n) { return std::int16_t(std::int32_t(pc_rand()) * n / 32768); }
