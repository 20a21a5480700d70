/*
 * Builds the noise tables the plain way and turns table values into colour offsets. Both builders
 * fill the three tables index by index, drawing for Y, then U, then V from the one generator the
 * caller passes, so table contents depend on that generator's state and on this call order. At
 * frame time, draw_offsets picks one entry from each table by a masked draw and hands the three
 * values to colour_offsets. colour_offsets combines them and clamps each result through
 * truncate_offset.
 */
#include "granulo_tables.h"

#include <cmath>

namespace granulo {

namespace {

double white_value(Random& random, std::int32_t amount) {
    // The draw comes before the amount test so that every entry advances the generator by one
    // draw, whatever the amount.
    int value = random.draw();
    if (amount <= 0) return 0.0;
    // 2 A is formed in 64 bits: amounts up to the largest int stay exact.
    std::int64_t range = 2 * static_cast<std::int64_t>(amount);
    // A draw is nonnegative, so the remainder lies in 0 … 2A - 1 and the result in -A … A - 1;
    // with A = 20 and draw 41, 41 % 40 - 20 = -19.
    return static_cast<double>(value % range - amount);
}

double normal_scale(std::int32_t amount) {
    return std::sqrt((amount > 0 ? amount : 0) * 0.6000000000000001);
}

double normal_value(Random& random, double scale) {
    int sum = 0;
    for (int k = 0; k < 20; ++k)
        sum += random.draw();
    // The sum of 20 draws over 32767 lies in 0 … 20, so subtracting 10 centres it; a sum of 288107
    // with amount 20 (scale about 3.464) gives about -3.683.
    return (sum * (1.0 / 32767) - 10) * scale + 0.5;
}

} // namespace

void build_white_tables_plain(Random& random, Amounts amounts, double* y, double* u, double* v) {
    for (int i = 0; i < kTableSize; ++i) {
        y[i] = white_value(random, amounts.y);
        u[i] = white_value(random, amounts.u);
        v[i] = white_value(random, amounts.v);
    }
}

void build_normal_tables_plain(Random& random, Amounts amounts, double* y, double* u, double* v) {
    const double sy = normal_scale(amounts.y);
    const double su = normal_scale(amounts.u);
    const double sv = normal_scale(amounts.v);
    for (int i = 0; i < kTableSize; ++i) {
        y[i] = normal_value(random, sy);
        u[i] = normal_value(random, su);
        v[i] = normal_value(random, sv);
    }
}

std::int32_t truncate_offset(double value) {
    constexpr double kLimit = 1073741824.0; // 2^30
    // The negated comparison is also true for NaN, which the self-inequality then maps to 0; other
    // values at or below -2^30 give -2^30.
    if (!(value > -kLimit)) return value != value ? 0 : -1073741824;
    if (value > kLimit) return 1073741824;
    return static_cast<std::int32_t>(value);
}

Offsets colour_offsets(double y, double u, double v) {
    Offsets o;
    o.red = truncate_offset(y + 1.14 * v);
    o.green = truncate_offset(y - 0.395 * u - 0.581 * v);
    o.blue = truncate_offset(y + 2.032 * u);
    return o;
}

Offsets draw_offsets(Random& random, const KindTables& tables) {
    // The masks keep each index inside the kTableSize entries; the three draws are taken Y, then
    // U, then V.
    double y = tables.y[random.draw() & kTableMask];
    double u = tables.u[random.draw() & kTableMask];
    double v = tables.v[random.draw() & kTableMask];
    return colour_offsets(y, u, v);
}

} // namespace granulo
