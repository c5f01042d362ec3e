/*
 * Builds the antilog and log tables of the 15-bit field once, on first use, through the
 * function-local static in GetTables. It then multiplies, divides and squares single elements by
 * adding or subtracting their logs and reading the doubled antilog array, so no sum of logs is
 * ever reduced.
 */
#include "core/crypto/SmallField.h"

#include <memory>

namespace lw::gf15 {

namespace {

std::unique_ptr<Tables> BuildTables()
{
    auto t = std::make_unique<Tables>();
    uint32_t e = 1;
    for (uint32_t i = 0; i <= kOrder; ++i) {
        t->exp[i] = uint16_t(e);
        e = (e << 1) & 0xFFFF;
        // A carry into bit 15 is x^15, which equals x + 1, so XOR with 0x8003 clears it and adds
        // bits 1 and 0.
        if (e & 0x8000)
            e ^= 0x8003;
    }
    // Entry 0x7FFF is 1 again; the second copy continues the cycle.
    for (uint32_t i = kOrder + 1; i < 2 * kOrder + 2; ++i)
        t->exp[i] = t->exp[i - kOrder];
    t->log[0] = uint16_t(kOrder);
    for (uint32_t i = 0; i < kOrder; ++i)
        t->log[t->exp[i]] = uint16_t(i);
    return t;
}

} // namespace

const Tables& GetTables()
{
    static const std::unique_ptr<Tables> tables = BuildTables();
    return *tables;
}

void InitTables()
{
    (void)GetTables();
}

uint32_t GetExpt(uint32_t i)
{
    return GetTables().exp[i & kFieldMask];
}

uint32_t GetLogt(uint32_t a)
{
    return GetTables().log[a & kFieldMask];
}

uint32_t Multiply(uint32_t a, uint32_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const Tables& t = GetTables();
    return t.exp[t.log[a] + t.log[b]];
}

uint32_t Divide(uint32_t a, uint32_t b)
{
    if (a == 0)
        return 0;
    const Tables& t = GetTables();
    // Adding kOrder keeps the index non-negative: log a = 0 and log b = 5 give 0x7FFA.
    return t.exp[t.log[a] + kOrder - t.log[b]];
}

uint32_t Square(uint32_t a)
{
    if (a == 0)
        return 0;
    const Tables& t = GetTables();
    return t.exp[2u * t.log[a]];
}

} // namespace lw::gf15
