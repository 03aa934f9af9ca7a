// AVX2/FMA kernels. This file alone is compiled with -mavx2 -mfma; it runs only after the CPU
// check in VectorMath.cpp.
#include "VectorMath.h"
#include "VectorMathKernels.h"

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
    symmetricFirKernel<16> (a, c, taps, span, out, count);
}
} // namespace

Kernels avx2Kernels() noexcept { return { log10Avx2, exp10Avx2, powAvx2, symmetricFirAvx2, "avx2" }; }
} // namespace vmath::detail
