/*
 * Turns envelope levels into gains, turns gains from dB into linear factors, and measures, cleans
 * and limits sample blocks, all with one Isa's operations. staticCurvePass and dbToGainPass use
 * aligned loads and stores and step a whole vector at a time with no scalar tail, so their buffers
 * must be vector-aligned and padded to a whole vector. The other three passes read unaligned and
 * finish the last count modulo width samples one at a time. No pass keeps state between calls.
 */
#pragma once

// The gain engine's vector passes, written once over the operations of an instruction set
// (a struct of static functions on its vector type, see VectorMathSse.cpp and VectorMathAvx2.cpp).
// Included by one file per instruction set; everything here has internal linkage.
#include "VectorMath.h"
#include "VectorMathFunctions.h"

#include <algorithm>
#include <cmath>

namespace vmath::detail
{
namespace
{
template <typename Isa>
void staticCurvePass (const CurveShape& s, float* levels, float* hard, float* gains, int count) noexcept
{
    using V = typename Isa::V;
    // The 1e-6 floor is -120 dB after 20 log10, so it meets the lowest clamp below. Because max
    // keeps the floor for a NaN level, such a level reads as -120 dB.
    const V floor = Isa::set (1.0e-6f), log10Of2 = Isa::set (0.30102999566f), twenty = Isa::set (20.0f);
    const V lowest = Isa::set (-120.0f), highest = Isa::set (120.0f), lookahead = Isa::set (s.lookaheadDb);
    const V threshold = Isa::set (s.threshold), ratioMinusOne = Isa::set (s.ratioMinusOne), range = Isa::set (s.range);
    const V kneeLow = Isa::set (s.kneeLow), kneeHigh = Isa::set (s.kneeHigh), kneeScale = Isa::set (s.inverseWidth);
    // Either all ones or all zeros. With inverseWidth at or below zero, no lane is ever in the
    // knee and the level is used unchanged.
    const V knee = s.inverseWidth > 0.0f ? Isa::allOnes() : Isa::set (0.0f);
    const V zero = Isa::set (0.0f), one = Isa::set (1.0f), tiny = Isa::set (1.0e-30f), forty = Isa::set (40.0f);
    const V exponent = Isa::set (s.exponent), cap = Isa::set (s.cap);

    for (int k = 0; k < count; k += Isa::width)
    {
        // The level in dB: 20 log10, with log10 as log2 times log10 (2).
        const V decades = Isa::mul (fastLog2<Isa> (Isa::max (Isa::load (levels + k), floor)), log10Of2);
        // Clamped to [-120, 120] dB, then raised to at least lookaheadDb. The dB level overwrites
        // the linear input in place.
        const V level = Isa::max (Isa::min (Isa::max (Isa::mul (twenty, decades), lowest), highest), lookahead);
        Isa::store (levels + k, level);

        const V over = Isa::sub (level, threshold);
        // Hard-knee gain is over times ratioMinusOne, at most range, and zero where the level does
        // not exceed the threshold (the comparison mask clears the lane). With threshold -20,
        // level -10 and ratioMinusOne 0.5, it is 5 if range allows.
        Isa::store (hard + k, Isa::bitAnd (Isa::greater (over, zero), Isa::min (range, Isa::mul (over, ratioMinusOne))));

        const V inKnee = Isa::bitAnd (knee, Isa::bitAnd (Isa::greaterEqual (level, kneeLow), Isa::lessEqual (level, kneeHigh)));
        const V intoKnee = Isa::sub (level, kneeLow);
        // Inside the knee the level is bent quadratically upward from kneeLow: kneeLow + (level -
        // kneeLow)^2 * inverseWidth.
        const V curved = Isa::add (kneeLow, Isa::mul (Isa::mul (intoKnee, intoKnee), kneeScale));
        const V e = Isa::sub (Isa::select (inKnee, curved, level), threshold);
        const V positive = Isa::greater (e, zero);
        V gain = Isa::bitAnd (positive, Isa::mul (ratioMinusOne, e));

        // Below the threshold every gain is zero, shaped or not: quiet stretches skip the powers.
        if (s.shaped && Isa::any (positive))
        {
            // Clamping e / 40 to [1e-30, 1] keeps log2 off zero, and at 40 dB or more over the
            // threshold the factor is 1. With e = 10, ratioMinusOne 0.5 and exponent 2, the factor
            // is 0.25^2 = 0.0625, so a gain of 5 becomes 0.3125.
            const V shape = Isa::min (Isa::max (Isa::div (e, forty), tiny), one);
            gain = Isa::mul (gain, fastExp2<Isa> (Isa::mul (exponent, fastLog2<Isa> (shape))));
        }
        // cap bounds the soft-knee gain, shaped or not. The hard gain is bounded by range instead.
        Isa::store (gains + k, Isa::min (gain, cap));
    }
}

template <typename Isa>
void dbToGainPass (const float* in, float* out, int count) noexcept
{
    using V = typename Isa::V;
    const V highest = Isa::set (120.0f), twentieth = Isa::set (0.05f), lowest = Isa::set (-120.0f), silence = Isa::set (1.0e-6f);
    for (int k = 0; k < count; k += Isa::width)
    {
        const V db = Isa::load (in + k);
        // Computed as exp10 of dB * 0.05, with dB capped at 120. For example, -6 dB gives 10^-0.3,
        // about 0.501.
        const V linear = fastExp10<Isa> (Isa::mul (Isa::min (db, highest), twentieth));
        // Below -120 dB the result is fixed at 1e-6, which is -120 dB again.
        Isa::store (out + k, Isa::select (Isa::less (db, lowest), silence, linear));
    }
}
template <typename Isa>
Measurement measurePass (const float* data, int count) noexcept
{
    using V = typename Isa::V;
    // Two vectors per step give two independent max and add chains.
    constexpr int step = 2 * Isa::width;
    V peaks0 = Isa::set (0.0f), peaks1 = peaks0, squares0 = peaks0, squares1 = peaks0;
    Measurement m;

    int i = 0;
    for (; i + step <= count; i += step)
    {
        const V x0 = Isa::loadUnaligned (data + i), x1 = Isa::loadUnaligned (data + i + Isa::width);
        peaks0 = Isa::max (Isa::abs (x0), peaks0);
        peaks1 = Isa::max (Isa::abs (x1), peaks1);
        squares0 = Isa::add (squares0, Isa::mul (x0, x0));
        squares1 = Isa::add (squares1, Isa::mul (x1, x1));

        // Fold into double every 4096 samples so long blocks keep their precision.
        if ((i & 4095) == 4096 - step)
        {
            // i runs in multiples of step, so this fires on the step that ends at each multiple of
            // 4096 samples, and no float partial sum spans more than 4096 samples.
            m.sumOfSquares += Isa::sumAsDouble (Isa::add (squares0, squares1));
            squares0 = squares1 = Isa::set (0.0f);
        }
    }
    // A NaN lane leaves the peak unchanged, both in the vector max here and in std::max below.
    m.peak = Isa::largest (Isa::max (peaks0, peaks1));
    m.sumOfSquares += Isa::sumAsDouble (Isa::add (squares0, squares1));
    for (; i < count; ++i)
    {
        m.peak = std::max (m.peak, std::abs (data[i]));
        // The square is formed in float and only then widened to double.
        m.sumOfSquares += (double) (data[i] * data[i]);
    }
    return m;
}

template <typename Isa>
void replaceNonFinitePass (float* data, int count) noexcept
{
    int i = 0;
    for (; i + Isa::width <= count; i += Isa::width)
    {
        const auto x = Isa::loadUnaligned (data + i);
        // The finite mask zeroes infinities and NaNs and passes every finite value bit for bit.
        // The tail applies the same x - x test.
        Isa::storeUnaligned (data + i, Isa::bitAnd (x, Isa::finite (x)));
    }
    for (; i < count; ++i)
    {
        const float x = data[i];
        data[i] = (x - x == 0.0f) ? x : 0.0f;
    }
}

template <typename Isa>
float guardPass (float* data, int count, float limit) noexcept
{
    using V = typename Isa::V;
    const V high = Isa::set (limit), low = Isa::set (-limit);
    V peaks = Isa::set (0.0f);
    int i = 0;
    for (; i + Isa::width <= count; i += Isa::width)
    {
        const V x = Isa::loadUnaligned (data + i);
        peaks = Isa::max (Isa::abs (x), peaks); // a NaN lane keeps the peak so far
        // Clamps to ±limit, then masks. A NaN comes out of max and min as limit, and the finite
        // mask turns it, like ±inf, into 0.
        Isa::storeUnaligned (data + i, Isa::bitAnd (Isa::min (Isa::max (x, low), high), Isa::finite (x)));
    }
    float peak = Isa::largest (peaks);
    for (; i < count; ++i)
    {
        const float x = data[i];
        const float a = std::abs (x);
        peak = a > peak ? a : peak;
        data[i] = (x - x == 0.0f) ? std::clamp (x, -limit, limit) : 0.0f;
    }
    // The peak is of the input before clamping, so an infinity is reported as infinite while NaNs
    // are left out.
    return peak;
}
} // namespace
} // namespace vmath::detail
