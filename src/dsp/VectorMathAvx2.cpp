// AVX2/FMA kernels. This file alone is compiled with -mavx2 -mfma; it runs only after the CPU
// check in VectorMath.cpp.
#include "VectorMath.h"
#include "VectorMathKernels.h"

#include <immintrin.h>
#include <sleef.h>

namespace vmath::detail
{
namespace
{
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

void powAvx2 (const float* base, float exponent, float* out, int count) noexcept
{
    const __m256 e = _mm256_set1_ps (exponent);
    for (int i = 0; i < count; i += 8)
        _mm256_storeu_ps (out + i, Sleef_exp2f8_u35avx2 (_mm256_mul_ps (e, Sleef_log2f8_u35avx2 (_mm256_loadu_ps (base + i)))));
}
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
} // namespace

Kernels avx2Kernels() noexcept { return { log10Avx2, exp10Avx2, powAvx2, symmetricFirAvx2, "avx2" }; }
} // namespace vmath::detail
