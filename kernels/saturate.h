// Saturating byte arithmetic on the widest vectors the vector path allows:
// the DAC's fade and davuz's trail are the same step.
#pragma once

#include <cstddef>
#include <cstdint>

// Each of the `n` bytes at `b` one less, 0 staying 0.
void decrement_to_zero(std::uint8_t* b, std::size_t n);
