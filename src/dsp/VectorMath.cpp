/*
 * Routes each vmath block function through one table of kernel function pointers, filled once
 * during static initialisation so no call pays for a CPU check. chooseKernels takes the AVX2 table
 * only when the CPU reports both AVX2 and FMA, and otherwise the SSE table, which is also the only
 * choice on non-x86 builds. Every public function here forwards its arguments unchanged to the
 * chosen table, and implementationName reports which table was picked.
 */
#include "VectorMath.h"
#include "VectorMathKernels.h"

namespace vmath
{
namespace
{
detail::Kernels chooseKernels() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // Both features are required because the AVX2 table's kernels use fused multiply-adds as well
    // as AVX2 instructions; a CPU with AVX2 alone falls back to the SSE table.
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return detail::avx2Kernels();
#endif
    return detail::sseKernels();
}

// Chosen during static initialisation, never on the audio thread.
const detail::Kernels kernels = chooseKernels();
} // namespace

void log10 (const float* in, float* out, int count) noexcept { kernels.log10 (in, out, count); }
void exp10 (const float* in, float* out, int count) noexcept { kernels.exp10 (in, out, count); }
void pow (const float* base, float exponent, float* out, int count) noexcept { kernels.pow (base, exponent, out, count); }
void symmetricFir (const float* a, const float* c, int taps, int span, float* out, int count) noexcept
{
    kernels.symmetricFir (a, c, taps, span, out, count);
}
float smoothTowardsTargets (float* samples, const float* targets, int n, float y, float c, float in) noexcept
{
    return kernels.smoothTowardsTargets (samples, targets, n, y, c, in);
}
void staticCurve (const CurveShape& shape, float* levels, float* hard, float* gains, int count) noexcept
{
    kernels.staticCurve (shape, levels, hard, gains, count);
}
void dbToGain (const float* in, float* out, int count) noexcept { kernels.dbToGain (in, out, count); }
Measurement measure (const float* data, int count) noexcept { return kernels.measure (data, count); }
void replaceNonFinite (float* data, int count) noexcept { kernels.replaceNonFinite (data, count); }
float guard (float* data, int count, float limit) noexcept { return kernels.guard (data, count, limit); }
const char* implementationName() noexcept { return kernels.name; }
} // namespace vmath
