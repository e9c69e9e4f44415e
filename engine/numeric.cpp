// Fixed point with 255 as 1.0, and decimal digits.
#include <cassert>
#include <cmath>

#include "engine/engine.h"

float fixed2float(std::int16_t x) { return float(x) / 255.0f; }

std::int16_t float2fixed(float x) {
    double product = std::trunc(double(x) * 255.0);  // exact: a float times 255 fits a double
    if (!std::isfinite(product)) return 0;
    // The low 16 bits of the truncated product, also past the range of a long.
    double low = std::fmod(product, 65536.0);
    if (low < 0) low += 65536.0;
    return std::int16_t(std::uint16_t(low));
}

std::int16_t char_to_int(std::int8_t num) { return std::int16_t(std::uint8_t(num - 48)); }

std::int8_t int_to_char(std::int16_t num) { return std::int8_t(std::uint8_t((num & 0xFF) + 48)); }

std::int16_t divres(std::int16_t dividendo, std::int16_t divisore) {
    assert(divisore != 0 && "divres: the divisor must not be 0");
    std::int16_t resto = std::int16_t(std::uint16_t(dividendo) % std::uint16_t(divisore) + 48);
    return resto;
}

std::int16_t divris(std::int16_t dividendo, std::int16_t divisore) {
    assert(divisore != 0 && "divris: the divisor must not be 0");
    std::int16_t risultato = std::int16_t(std::uint16_t(dividendo) / std::uint16_t(divisore));
    return risultato;
}
