#pragma once

// log2, exp2 and exp10 written once over an instruction set's operations (see VectorMathPasses.h).
// Split into exponent and mantissa, then a short polynomial fitted for relative error: within
// about 1.2e-7 (log2 of the mantissa) and 1.1e-7 (exp2), a few ulp at most, far below what a
// gain in dB shows. Built from plain multiplies and adds, so every instruction set rounds alike.
namespace vmath::detail
{
namespace
{
// For positive normal x and +inf (gives 128). The callers clamp their inputs away from zero,
// denormals and NaN; anything else still gives a finite number, never a trap.
template <typename Isa>
typename Isa::V fastLog2 (typename Isa::V x) noexcept
{
    using V = typename Isa::V;
    // x = 2^e * m with m in [sqrt(1/2), sqrt(2)): offsetting by sqrt(1/2)'s bits makes the
    // exponent field carry over exactly where m would leave that interval.
    const auto offset = Isa::subInt (Isa::bits (x), Isa::setInt (0x3f3504f3));
    const auto e = Isa::shiftRight23 (offset);
    const V m = Isa::fromBits (Isa::subInt (Isa::bits (x), Isa::shiftLeft23 (e)));

    // log2 (m) = t * P(t^2) with t = (m - 1) / (m + 1), |t| <= 0.1716.
    const V f = Isa::sub (m, Isa::set (1.0f));
    const V t = Isa::div (f, Isa::add (f, Isa::set (2.0f)));
    const V t2 = Isa::mul (t, t);
    V p = Isa::add (Isa::mul (t2, Isa::set (0.595778061f)), Isa::set (0.961588404f));
    p = Isa::add (Isa::mul (t2, p), Isa::set (2.88539042f));
    return Isa::add (Isa::mul (t, p), Isa::toFloat (e));
}

// Any input, NaN included (as -127): below 2^-127 gives 0, above 2^127 about 2^127.
template <typename Isa>
typename Isa::V fastExp2 (typename Isa::V x) noexcept
{
    using V = typename Isa::V;
    // max and min keep their second operand for a NaN, so a NaN lands on the low clamp.
    x = Isa::min (Isa::max (x, Isa::set (-127.0f)), Isa::set (127.0f));
    const auto n = Isa::roundToInt (x);
    const V f = Isa::sub (x, Isa::toFloat (n)); // in [-0.5, 0.5]

    // 1 + f * Q(f): exact at whole exponents, so 0 dB stays exactly unity gain.
    V p = Isa::add (Isa::mul (f, Isa::set (0.00132186725f)), Isa::set (0.00967169794f));
    p = Isa::add (Isa::mul (f, p), Isa::set (0.0555089295f));
    p = Isa::add (Isa::mul (f, p), Isa::set (0.24022238f));
    p = Isa::add (Isa::mul (f, p), Isa::set (0.693146856f));
    p = Isa::add (Isa::mul (f, p), Isa::set (1.0f));

    // 2^n built in the exponent field; n = -127 gives an all-zero pattern, so 0.
    const V scale = Isa::fromBits (Isa::shiftLeft23 (Isa::addInt (n, Isa::setInt (127))));
    return Isa::mul (p, scale);
}

template <typename Isa>
typename Isa::V fastExp10 (typename Isa::V x) noexcept
{
    return fastExp2<Isa> (Isa::mul (x, Isa::set (3.32192809f)));
}
} // namespace
} // namespace vmath::detail
