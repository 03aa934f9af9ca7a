// Baseline x86-64 kernels: SLEEF's 4-wide dispatchers pick SSE2, SSE4.1 or AVX2-128 at run time.
#include "VectorMath.h"
#include "VectorMathKernels.h"
#include "VectorMathPasses.h"

#include <immintrin.h>
#include <sleef.h>

namespace vmath::detail
{
namespace
{
// Four outputs per step with no scalar tail, so count must be a multiple of four or both buffers
// padded to one. log10 is taken as SLEEF's 3.5-ulp log2 times log10 (2).
void log10Sse (const float* in, float* out, int count) noexcept
{
    const __m128 log10Of2 = _mm_set1_ps (0.30102999566f);
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (out + i, _mm_mul_ps (Sleef_log2f4_u35 (_mm_loadu_ps (in + i)), log10Of2));
}

void exp10Sse (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (out + i, Sleef_exp10f4_u35 (_mm_loadu_ps (in + i)));
}

// base^exponent is computed as 2^(exponent * log2 base), four at a time with the same padding
// need. Results are real only for positive bases.
void powSse (const float* base, float exponent, float* out, int count) noexcept
{
    const __m128 e = _mm_set1_ps (exponent);
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (out + i, Sleef_exp2f4_u35 (_mm_mul_ps (e, Sleef_log2f4_u35 (_mm_loadu_ps (base + i)))));
}

// The gain smoothing four samples at a time: the recursion unrolled over a vector (each lane adds
// the decayed inputs before it), so only one step per four samples waits for the one before.
float smoothTowardsTargetsSse (float* samples, const float* targets, int n, float y, float c, float in) noexcept
{
    const float c2 = c * c;
    const __m128 decay1 = _mm_set1_ps (c), decay2 = _mm_set1_ps (c2), input = _mm_set1_ps (in);
    // Lane k holds c^(k+1), the share of the previous output that reaches output k of this group.
    const __m128 powers = _mm_setr_ps (c, c2, c2 * c, c2 * c2);
    __m128 previous = _mm_set1_ps (y);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        // A prefix scan in two shifts. Each byte shift moves every lane up one or two places and
        // feeds zeros in at lane 0. After the first add, lane k holds u_k + c u_(k-1); after the
        // second, it holds the sum of c^(k-m) u_m over m <= k. With c = 0.5, in = 1, all targets 1
        // and y = 0, the result is (1, 1.5, 1.75, 1.875), matching four steps of the scalar
        // recursion.
        __m128 u = _mm_mul_ps (input, _mm_loadu_ps (targets + j));
        u = _mm_add_ps (u, _mm_mul_ps (decay1, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (u), 4))));
        u = _mm_add_ps (u, _mm_mul_ps (decay2, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (u), 8))));
        const __m128 out = _mm_add_ps (u, _mm_mul_ps (powers, previous));
        _mm_storeu_ps (samples + j, _mm_mul_ps (_mm_loadu_ps (samples + j), out));
        // Lane 3 is the newest output. Broadcasting it lets the next group scale it per lane, and
        // lets the tail read it from lane 0.
        previous = _mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 3, 3, 3));
    }
    // The leftover n modulo 4 samples go through the scalar recursion, which returns the final y
    // for the next block.
    return smoothTail (samples, targets, j, n, _mm_cvtss_f32 (previous), c, in);
}

// out[i] = sum over taps of c[t] * (a[i - span + t] + a[i - t]). Reads reach back to a[i - span],
// so a must be valid from span samples before its start.
void symmetricFirSse (const float* a, const float* c, int taps, int span, float* out, int count) noexcept
{
    // Four accumulators of four outputs each, as in the AVX2 kernel.
    int i = 0;
    // Each coefficient is broadcast once per sixteen outputs, and the four accumulators form
    // independent add chains.
    for (; i + 16 <= count; i += 16)
    {
        __m128 acc0 = _mm_setzero_ps(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
        const float* late = a + i - span;
        const float* early = a + i;
        for (int t = 0; t < taps; ++t)
        {
            const __m128 k = _mm_set1_ps (c[t]);
            acc0 = _mm_add_ps (acc0, _mm_mul_ps (k, _mm_add_ps (_mm_loadu_ps (late + t), _mm_loadu_ps (early - t))));
            acc1 = _mm_add_ps (acc1, _mm_mul_ps (k, _mm_add_ps (_mm_loadu_ps (late + t + 4), _mm_loadu_ps (early - t + 4))));
            acc2 = _mm_add_ps (acc2, _mm_mul_ps (k, _mm_add_ps (_mm_loadu_ps (late + t + 8), _mm_loadu_ps (early - t + 8))));
            acc3 = _mm_add_ps (acc3, _mm_mul_ps (k, _mm_add_ps (_mm_loadu_ps (late + t + 12), _mm_loadu_ps (early - t + 12))));
        }
        _mm_storeu_ps (out + i, acc0);
        _mm_storeu_ps (out + i + 4, acc1);
        _mm_storeu_ps (out + i + 8, acc2);
        _mm_storeu_ps (out + i + 12, acc3);
    }
    // Then groups of four, and the scalar tail takes whatever is left.
    for (; i + 4 <= count; i += 4)
    {
        __m128 acc = _mm_setzero_ps();
        for (int t = 0; t < taps; ++t)
            acc = _mm_add_ps (acc, _mm_mul_ps (_mm_set1_ps (c[t]), _mm_add_ps (_mm_loadu_ps (a + i - span + t), _mm_loadu_ps (a + i - t))));
        _mm_storeu_ps (out + i, acc);
    }
    symmetricFirTail (a, c, taps, span, out, i, count);
}

struct Sse
{
    using V = __m128;
    static constexpr int width = 4;
    static V set (float x) noexcept { return _mm_set1_ps (x); }
    static V allOnes() noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (-1)); }
    // Aligned: load and store need 16-byte aligned addresses, unlike the unaligned pair below.
    static V load (const float* p) noexcept { return _mm_load_ps (p); }
    static void store (float* p, V x) noexcept { _mm_store_ps (p, x); }
    static V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
    static V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
    static V div (V a, V b) noexcept { return _mm_div_ps (a, b); }
    // _mm_min_ps and _mm_max_ps return the second operand when either is NaN, which sets where NaN
    // lanes land in the passes.
    static V min (V a, V b) noexcept { return _mm_min_ps (a, b); }
    static V max (V a, V b) noexcept { return _mm_max_ps (a, b); }
    static V greater (V a, V b) noexcept { return _mm_cmpgt_ps (a, b); }
    static V greaterEqual (V a, V b) noexcept { return _mm_cmpge_ps (a, b); }
    static V less (V a, V b) noexcept { return _mm_cmplt_ps (a, b); }
    static V lessEqual (V a, V b) noexcept { return _mm_cmple_ps (a, b); }
    static V bitAnd (V a, V b) noexcept { return _mm_and_ps (a, b); }
    // where must be a comparison mask, with all ones or all zeros in each lane.
    static V select (V where, V yes, V no) noexcept { return _mm_or_ps (_mm_and_ps (where, yes), _mm_andnot_ps (where, no)); }
    static bool any (V mask) noexcept { return _mm_movemask_ps (mask) != 0; }
    static V loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void storeUnaligned (float* p, V x) noexcept { _mm_storeu_ps (p, x); }
    // Clears only the sign bit, so a NaN stays NaN.
    static V abs (V x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    // All bits set where x is finite: x - x is NaN exactly for infinities and NaNs.
    static V finite (V x) noexcept { return _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps()); }
    static float largest (V x) noexcept
    {
        // Takes the max of lanes 2 and 3 into lanes 0 and 1, then folds lane 1 into lane 0.
        x = _mm_max_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_max_ps (x, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1))));
    }
    static double sumAsDouble (V x) noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, x);
        // Lanes are widened to double before the pairwise adds.
        return ((double) lanes[0] + (double) lanes[1]) + ((double) lanes[2] + (double) lanes[3]);
    }
    using I = __m128i;
    static I bits (V x) noexcept { return _mm_castps_si128 (x); }
    static V fromBits (I x) noexcept { return _mm_castsi128_ps (x); }
    static I setInt (int x) noexcept { return _mm_set1_epi32 (x); }
    static I addInt (I a, I b) noexcept { return _mm_add_epi32 (a, b); }
    static I subInt (I a, I b) noexcept { return _mm_sub_epi32 (a, b); }
    static I shiftLeft23 (I x) noexcept { return _mm_slli_epi32 (x, 23); }
    // An arithmetic shift, so a negative offset in fastLog2 yields a negative exponent.
    static I shiftRight23 (I x) noexcept { return _mm_srai_epi32 (x, 23); }
    // Follows the MXCSR rounding mode, which is nearest-even by default.
    static I roundToInt (V x) noexcept { return _mm_cvtps_epi32 (x); } // to nearest
    static V toFloat (I x) noexcept { return _mm_cvtepi32_ps (x); }
};
} // namespace

Kernels sseKernels() noexcept
{
    // Entries follow the Kernels field order. The shared passes are instantiated on Sse here.
    return { log10Sse, exp10Sse, powSse, symmetricFirSse, smoothTowardsTargetsSse, staticCurvePass<Sse>, dbToGainPass<Sse>,
             measurePass<Sse>, replaceNonFinitePass<Sse>, guardPass<Sse>, "sse" };
}
} // namespace vmath::detail
