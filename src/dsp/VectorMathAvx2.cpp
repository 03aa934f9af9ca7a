// AVX2/FMA kernels. This file alone is compiled with -mavx2 -mfma; it runs only after the CPU
// check in VectorMath.cpp. Multiplies and adds are never fused implicitly (-ffp-contract=off):
// the passes round as the baseline's do.
#include "VectorMath.h"
#include "VectorMathKernels.h"
#include "VectorMathPasses.h"

#include <immintrin.h>
#include <sleef.h>

namespace vmath::detail
{
namespace
{
// log10 is taken as log2 times log10(2). The loop steps eight at a time while i < count, so count
// 10 processes 16 elements; this is why callers pad buffers to paddedCount.
void log10Avx2 (const float* in, float* out, int count) noexcept
{
    const __m256 log10Of2 = _mm256_set1_ps (0.30102999566f);
    for (int i = 0; i < count; i += 8)
        _mm256_storeu_ps (out + i, _mm256_mul_ps (Sleef_log2f8_u35avx2 (_mm256_loadu_ps (in + i)), log10Of2));
}

void exp10Avx2 (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 8)
        _mm256_storeu_ps (out + i, Sleef_exp10f8_u35avx2 (_mm256_loadu_ps (in + i)));
}

// pow is computed as exp2 (exponent * log2 (base)), so a zero or negative base goes through log2
// and gives no meaningful power; only positive bases are supported.
void powAvx2 (const float* base, float exponent, float* out, int count) noexcept
{
    const __m256 e = _mm256_set1_ps (exponent);
    for (int i = 0; i < count; i += 8)
        _mm256_storeu_ps (out + i, Sleef_exp2f8_u35avx2 (_mm256_mul_ps (e, Sleef_log2f8_u35avx2 (_mm256_loadu_ps (base + i)))));
}
// For output i, `late` starts at a[i - span] and walks forward while `early` starts at a[i] and
// walks back, so at i = 0, t = 0 the pair is a[-span] + a[0] from the history. Blocks of 32
// outputs come first, then blocks of 8, and symmetricFirTail finishes the fewer than eight outputs
// left, starting at i.
void symmetricFirAvx2 (const float* a, const float* c, int taps, int span, float* out, int count) noexcept
{
    // Four accumulators of eight outputs each: the loads, not the multiply-adds' latency, set
    // the pace. The pair of taps sharing a coefficient is added first (the filter is symmetric).
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        __m256 acc0 = _mm256_setzero_ps(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
        const float* late = a + i - span;
        const float* early = a + i;
        for (int t = 0; t < taps; ++t)
        {
            const __m256 k = _mm256_broadcast_ss (c + t);
            acc0 = _mm256_fmadd_ps (k, _mm256_add_ps (_mm256_loadu_ps (late + t), _mm256_loadu_ps (early - t)), acc0);
            acc1 = _mm256_fmadd_ps (k, _mm256_add_ps (_mm256_loadu_ps (late + t + 8), _mm256_loadu_ps (early - t + 8)), acc1);
            acc2 = _mm256_fmadd_ps (k, _mm256_add_ps (_mm256_loadu_ps (late + t + 16), _mm256_loadu_ps (early - t + 16)), acc2);
            acc3 = _mm256_fmadd_ps (k, _mm256_add_ps (_mm256_loadu_ps (late + t + 24), _mm256_loadu_ps (early - t + 24)), acc3);
        }
        _mm256_storeu_ps (out + i, acc0);
        _mm256_storeu_ps (out + i + 8, acc1);
        _mm256_storeu_ps (out + i + 16, acc2);
        _mm256_storeu_ps (out + i + 24, acc3);
    }
    for (; i + 8 <= count; i += 8)
    {
        __m256 acc = _mm256_setzero_ps();
        for (int t = 0; t < taps; ++t)
            acc = _mm256_fmadd_ps (_mm256_broadcast_ss (c + t),
                                   _mm256_add_ps (_mm256_loadu_ps (a + i - span + t), _mm256_loadu_ps (a + i - t)), acc);
        _mm256_storeu_ps (out + i, acc);
    }
    symmetricFirTail (a, c, taps, span, out, i, count);
}

// The gain smoothing eight samples at a time, as the baseline's four: each lane adds the decayed
// inputs before it in three steps (one, two and four lanes back), so only one step per eight
// samples waits for the one before.
float smoothTowardsTargetsAvx2 (float* samples, const float* targets, int n, float y, float c, float in) noexcept
{
    // powers holds c^(j+1) in lane j: the weight that the previous block's last output carries
    // into output j. For example, lane 0 becomes in * targets[j] + c * y, the recursion's first
    // step.
    const float c2 = c * c, c3 = c2 * c, c4 = c2 * c2;
    const __m256 decay1 = _mm256_set1_ps (c), decay2 = _mm256_set1_ps (c2), decay4 = _mm256_set1_ps (c4);
    const __m256 input = _mm256_set1_ps (in), zero = _mm256_setzero_ps();
    const __m256 powers = _mm256_setr_ps (c, c2, c3, c4, c4 * c, c4 * c2, c4 * c3, c4 * c4);
    const __m256i back1 = _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6), back2 = _mm256_setr_epi32 (0, 0, 0, 1, 2, 3, 4, 5);
    const __m256i last = _mm256_set1_epi32 (7);
    __m256 previous = _mm256_set1_ps (y);
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m256 u = _mm256_mul_ps (input, _mm256_loadu_ps (targets + j));
        // back1 moves lane k - 1 into lane k, and the blend zeroes lane 0, which has no
        // predecessor. Afterwards lane k holds u[k] + c * u[k - 1].
        u = _mm256_add_ps (u, _mm256_mul_ps (decay1, _mm256_blend_ps (_mm256_permutevar8x32_ps (u, back1), zero, 0x01)));
        // Two lanes back, with lanes 0 and 1 zeroed: each lane now sums up to four inputs, each
        // weighted by c to the power of its distance.
        u = _mm256_add_ps (u, _mm256_mul_ps (decay2, _mm256_blend_ps (_mm256_permutevar8x32_ps (u, back2), zero, 0x03)));
        // Only the upper four lanes gain c^4 times the lower half, so every lane ends with all
        // inputs of this block up to itself, correctly decayed.
        u = _mm256_add_ps (u, _mm256_mul_ps (decay4, _mm256_permute2f128_ps (u, u, 0x08))); // low half to high, zeros below
        const __m256 out = _mm256_add_ps (u, _mm256_mul_ps (powers, previous));
        _mm256_storeu_ps (samples + j, _mm256_mul_ps (_mm256_loadu_ps (samples + j), out));
        // The block's last output, lane 7, is broadcast to every lane so the next block's powers
        // multiply it; its lowest lane is the y handed on to smoothTail.
        previous = _mm256_permutevar8x32_ps (out, last);
    }
    // The fewer than eight remaining samples are finished by smoothTail, which starts from the
    // last computed gain and returns y[n - 1].
    return smoothTail (samples, targets, j, n, _mm256_cvtss_f32 (previous), c, in);
}

// The operations that the generic passes (staticCurvePass, dbToGainPass and the others) are
// instantiated with, eight floats wide. load and store use aligned instructions, so chunk buffers
// given to those passes must be 32-byte aligned.
struct Avx2
{
    using V = __m256;
    static constexpr int width = 8;
    static V set (float x) noexcept { return _mm256_set1_ps (x); }
    static V allOnes() noexcept { return _mm256_castsi256_ps (_mm256_set1_epi32 (-1)); }
    static V load (const float* p) noexcept { return _mm256_load_ps (p); }
    static void store (float* p, V x) noexcept { _mm256_store_ps (p, x); }
    static V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
    static V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    static V div (V a, V b) noexcept { return _mm256_div_ps (a, b); }
    static V min (V a, V b) noexcept { return _mm256_min_ps (a, b); }
    static V max (V a, V b) noexcept { return _mm256_max_ps (a, b); }
    // Ordered comparisons: each returns false in any lane where either operand is NaN.
    static V greater (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
    static V greaterEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OS); }
    static V less (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
    static V lessEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OS); }
    static V bitAnd (V a, V b) noexcept { return _mm256_and_ps (a, b); }
    static V select (V where, V yes, V no) noexcept { return _mm256_blendv_ps (no, yes, where); }
    static bool any (V mask) noexcept { return _mm256_movemask_ps (mask) != 0; }
    static V loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void storeUnaligned (float* p, V x) noexcept { _mm256_storeu_ps (p, x); }
    // Clears only the sign bit, so -0 becomes 0 and a NaN keeps its payload.
    static V abs (V x) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
    // All bits set where x is finite: x - x is NaN exactly for infinities and NaNs.
    static V finite (V x) noexcept { return _mm256_cmp_ps (_mm256_sub_ps (x, x), _mm256_setzero_ps(), _CMP_EQ_OQ); }
    // Horizontal maximum: eight lanes are folded to four, then to two, then to one.
    static float largest (V x) noexcept
    {
        __m128 y = _mm_max_ps (_mm256_castps256_ps128 (x), _mm256_extractf128_ps (x, 1));
        y = _mm_max_ps (y, _mm_movehl_ps (y, y));
        return _mm_cvtss_f32 (_mm_max_ps (y, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1))));
    }
    // The lanes are added in double precision in lane order, so the result does not depend on how
    // the float sums were paired.
    static double sumAsDouble (V x) noexcept
    {
        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, x);
        double sum = 0.0;
        for (const float lane : lanes)
            sum += (double) lane;
        return sum;
    }
    using I = __m256i;
    static I bits (V x) noexcept { return _mm256_castps_si256 (x); }
    static V fromBits (I x) noexcept { return _mm256_castsi256_ps (x); }
    static I setInt (int x) noexcept { return _mm256_set1_epi32 (x); }
    static I addInt (I a, I b) noexcept { return _mm256_add_epi32 (a, b); }
    static I subInt (I a, I b) noexcept { return _mm256_sub_epi32 (a, b); }
    static I shiftLeft23 (I x) noexcept { return _mm256_slli_epi32 (x, 23); }
    static I shiftRight23 (I x) noexcept { return _mm256_srai_epi32 (x, 23); }
    static I roundToInt (V x) noexcept { return _mm256_cvtps_epi32 (x); } // to nearest
    static V toFloat (I x) noexcept { return _mm256_cvtepi32_ps (x); }
};
} // namespace

// The entries must follow the field order of Kernels; the final "avx2" is the name that
// implementationName reports.
Kernels avx2Kernels() noexcept
{
    return { log10Avx2, exp10Avx2, powAvx2, symmetricFirAvx2, smoothTowardsTargetsAvx2, staticCurvePass<Avx2>, dbToGainPass<Avx2>,
             measurePass<Avx2>, replaceNonFinitePass<Avx2>, guardPass<Avx2>, "avx2" };
}
} // namespace vmath::detail
