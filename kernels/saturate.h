// Saturating byte arithmetic on the widest vectors the vector path allows:
// the DAC's fade and davuz's trail are the same step.
#pragma once

#include <cstddef>
#include <cstdint>

// Each of the `n` bytes at `b` less `k`, down to 0.
void subtract_to_zero(std::uint8_t* b, std::size_t n, std::uint8_t k);
// Each one less, 0 staying 0.
inline void decrement_to_zero(std::uint8_t* b, std::size_t n) { subtract_to_zero(b, n, 1); }

// The DAC's 768 bytes (256 entries of three components) after a fade's
// visits: every entry `rounds` less, and the `rest` entries from `first` on
// (round past 255) one less again, each down to 0. One pass, whatever the
// split.
void subtract_visits(std::uint8_t* dac, std::uint8_t first, int rounds, int rest);
