#pragma once

// The body of plainrecursion::run, included by one file per instruction set. Everything here
// has internal linkage, so code built for AVX never stands in for the baseline's at link time.
#include "PlainRecursion.h"

#include <immintrin.h>

namespace plainrecursion
{
namespace
{
inline __m128 select (__m128 where, __m128 yes, __m128 no) noexcept
{
#ifdef __AVX__
    return _mm_blendv_ps (no, yes, where); // `where` is all ones or all zeros per lane
#else
    return _mm_or_ps (_mm_and_ps (where, yes), _mm_andnot_ps (where, no));
#endif
}

inline __m128 lanes (const float (&x)[2]) noexcept { return _mm_setr_ps (x[0], x[1], x[0], x[1]); }

template <bool physics>
inline void runKernel (Pair& r, int count) noexcept
{
    const __m128 attack = lanes (r.attack), release = lanes (r.release);

    // The spring, rearranged so that fewer operations wait for the position of the step before:
    //   v = z * (velocity + a / fs),  a = k * (envelope - position),  p = position + v / fs
    // speedPerError is z * k / fs, movePerError z * k / fs^2, movePerSpeed z / fs.
    const __m128 speedPerError = lanes (r.speedPerError), movePerError = lanes (r.movePerError);
    const __m128 damping = lanes (r.damping), movePerSpeed = lanes (r.movePerSpeed);
    const __m128 band = lanes (r.band), leak = lanes (r.leak);
    const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), leak);
    const __m128 maxSpeed = _mm_set1_ps (50.0f), minSpeed = _mm_set1_ps (-50.0f), half = _mm_set1_ps (0.5f);
    const __m128 zero = _mm_setzero_ps();

    // The transient state machine rides along: at damping 1 it never changes a gain, but its
    // state carries over to later blocks and settings. Off the recursion's chain, it fills the
    // chain's wait. Without branches: on noisy material the envelope crosses the target at random.
    const __m128 retrigger = lanes (r.retrigger);
    const __m128 onFloor = _mm_set1_ps (0.3f), offFloor = _mm_set1_ps (0.01f);
    __m128 active = _mm_castsi128_ps (_mm_setr_epi32 (-(int) r.transientActive[0], -(int) r.transientActive[1],
                                                      -(int) r.transientActive[0], -(int) r.transientActive[1]));
    __m128 transientValue = lanes (r.transientValue), transientLevel = lanes (r.transientLevel);

    __m128 envelope = lanes (r.envelope), position = lanes (r.position), velocity = lanes (r.velocity);
    __m128 peak = lanes (r.peak);

    const auto step = [&] (__m128 g, __m128 level) noexcept
    {
        const __m128 off = _mm_and_ps (active, _mm_cmpgt_ps (level, _mm_add_ps (retrigger, transientLevel)));
        const __m128 on = _mm_andnot_ps (active, _mm_and_ps (_mm_cmpgt_ps (envelope, g), _mm_cmpgt_ps (envelope, onFloor)));
        transientLevel = select (_mm_or_ps (off, on), level, transientLevel);
        transientValue = select (on, envelope, transientValue);
        active = _mm_andnot_ps (off, _mm_and_ps (_mm_or_ps (active, on), _mm_cmpnlt_ps (transientValue, offFloor)));

        const __m128 alpha = select (_mm_cmpgt_ps (g, envelope), attack, release);
        envelope = _mm_add_ps (g, _mm_mul_ps (alpha, _mm_sub_ps (envelope, g)));
        if constexpr (! physics)
        {
            position = envelope;
            return;
        }

        const __m128 error = _mm_sub_ps (envelope, position);
        const __m128 v = _mm_add_ps (_mm_mul_ps (velocity, damping), _mm_mul_ps (error, speedPerError));
        __m128 p = _mm_add_ps (_mm_add_ps (position, _mm_mul_ps (velocity, movePerSpeed)), _mm_mul_ps (error, movePerError));
        const __m128 limited = _mm_min_ps (_mm_max_ps (v, minSpeed), maxSpeed);

        // The mass stays within a band around the envelope; hitting its edge halves the speed
        // away from the envelope and stops the speed towards it.
        const __m128 top = _mm_add_ps (envelope, band), bottom = _mm_sub_ps (envelope, band);
        const __m128 halved = _mm_mul_ps (half, limited);
        velocity = select (_mm_cmpgt_ps (p, top), _mm_min_ps (halved, zero),
                           select (_mm_cmplt_ps (p, bottom), _mm_max_ps (halved, zero), limited));
        p = _mm_max_ps (_mm_min_ps (p, top), bottom);
        position = _mm_add_ps (_mm_mul_ps (p, keep), _mm_mul_ps (leak, envelope));
    };

    const float *targets0 = r.targets[0], *targets1 = r.targets[1];
    const float *levels0 = r.levels[0], *levels1 = r.levels[1];
    float *gains0 = r.gains[0], *gains1 = r.gains[1];

    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m128 t0 = _mm_loadu_ps (targets0 + k), t1 = _mm_loadu_ps (targets1 + k);
        const __m128 early = _mm_unpacklo_ps (t0, t1), late = _mm_unpackhi_ps (t0, t1);
        const __m128 l0 = _mm_loadu_ps (levels0 + k), l1 = _mm_loadu_ps (levels1 + k);
        const __m128 earlyLevels = _mm_unpacklo_ps (l0, l1), lateLevels = _mm_unpackhi_ps (l0, l1);
        __m128 out[4];
        step (early, earlyLevels);
        out[0] = position;
        step (_mm_movehl_ps (early, early), _mm_movehl_ps (earlyLevels, earlyLevels));
        out[1] = position;
        step (late, lateLevels);
        out[2] = position;
        step (_mm_movehl_ps (late, late), _mm_movehl_ps (lateLevels, lateLevels));
        out[3] = position;

        // Back to one array per engine (the second engine's lane written last).
        const __m128 outLow = _mm_unpacklo_ps (out[0], out[1]), outHigh = _mm_unpacklo_ps (out[2], out[3]);
        _mm_storeu_ps (gains0 + k, _mm_movelh_ps (outLow, outHigh));
        _mm_storeu_ps (gains1 + k, _mm_movehl_ps (outHigh, outLow));
        peak = _mm_max_ps (peak, _mm_max_ps (_mm_max_ps (out[0], out[1]), _mm_max_ps (out[2], out[3])));
    }
    for (; k < count; ++k)
    {
        step (_mm_unpacklo_ps (_mm_load_ss (targets0 + k), _mm_load_ss (targets1 + k)),
              _mm_unpacklo_ps (_mm_load_ss (levels0 + k), _mm_load_ss (levels1 + k)));
        _mm_store_ss (gains0 + k, position);
        _mm_store_ss (gains1 + k, _mm_shuffle_ps (position, position, _MM_SHUFFLE (1, 1, 1, 1)));
        peak = _mm_max_ps (peak, position);
    }

    alignas (16) float state[6][4];
    _mm_store_ps (state[0], envelope);
    _mm_store_ps (state[1], position);
    _mm_store_ps (state[2], velocity);
    _mm_store_ps (state[3], peak);
    _mm_store_ps (state[4], transientValue);
    _mm_store_ps (state[5], transientLevel);
    const int activeLanes = _mm_movemask_ps (active);
    for (int e = 0; e < 2; ++e)
    {
        r.envelope[e] = state[0][e];
        r.position[e] = state[1][e];
        r.velocity[e] = state[2][e];
        r.peak[e] = state[3][e];
        r.transientValue[e] = state[4][e];
        r.transientLevel[e] = state[5][e];
        r.transientActive[e] = (activeLanes & (1 << e)) != 0;
    }
}

inline void runBoth (Pair& r, int count) noexcept
{
    if (r.physics)
        runKernel<true> (r, count);
    else
        runKernel<false> (r, count);
}
} // namespace
} // namespace plainrecursion
