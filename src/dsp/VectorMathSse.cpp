// Baseline x86-64 kernels: SLEEF's 4-wide dispatchers pick SSE2, SSE4.1 or AVX2-128 at run time.
#include "VectorMath.h"
#include "VectorMathKernels.h"

#include <sleef.h>

namespace vmath::detail
{
namespace
{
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

void powSse (const float* base, float exponent, float* out, int count) noexcept
{
    const __m128 e = _mm_set1_ps (exponent);
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (out + i, Sleef_exp2f4_u35 (_mm_mul_ps (e, Sleef_log2f4_u35 (_mm_loadu_ps (base + i)))));
}
void symmetricFirSse (const float* a, const float* c, int taps, int span, float* out, int count) noexcept
{
    symmetricFirKernel<8> (a, c, taps, span, out, count);
}
} // namespace

Kernels sseKernels() noexcept { return { log10Sse, exp10Sse, powSse, symmetricFirSse, "sse" }; }
} // namespace vmath::detail
