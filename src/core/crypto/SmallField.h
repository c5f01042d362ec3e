#pragma once

#include <cstdint>

// GF(2^15): elements 0..0x7FFF, bit i the coefficient of x^i, modulo x^15 + x + 1.
namespace lw::gf15 {

constexpr uint32_t kFieldMask = 0x7FFF;
// The group of non-zero elements has this order; it is also the log that marks zero.
constexpr uint32_t kOrder = 0x7FFF;

// Builds the log and antilog tables once (thread-safe); later calls only return. Every
// reader below calls it, so calling it first is never required for correct results.
void InitTables();

// ExpTable entry i, 0 <= i <= 0x7FFF: x^i (entry 0x7FFF is 1 again).
uint32_t GetExpt(uint32_t i);
// LogTable entry a, 0 <= a <= 0x7FFF: the i with x^i = a; 0x7FFF for a = 0.
uint32_t GetLogt(uint32_t a);

// The tables as raw arrays for the field code's inner loops. The antilog array is twice as
// long as the table so that the sum of two logs needs no reduction: entry i is x^(i mod 0x7FFF)
// for i < 2 * 0x7FFF.
struct Tables {
    uint16_t exp[2 * kOrder + 2];
    uint16_t log[kOrder + 1];
};
const Tables& GetTables();

uint32_t Multiply(uint32_t a, uint32_t b);
// b must not be zero.
uint32_t Divide(uint32_t a, uint32_t b);
uint32_t Square(uint32_t a);

} // namespace lw::gf15
