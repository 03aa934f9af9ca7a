#pragma once

// One implementation of the vmath block functions per instruction set (internal to vmath).
#include "VectorMath.h"

namespace vmath::detail
{
struct Kernels
{
    void (*log10) (const float*, float*, int) noexcept;
    void (*exp10) (const float*, float*, int) noexcept;
    void (*pow) (const float*, float, float*, int) noexcept;
    void (*symmetricFir) (const float*, const float*, int, int, float*, int) noexcept;
    float (*smoothTowardsTargets) (float*, const float*, int, float, float, float) noexcept;
    void (*staticCurve) (const CurveShape&, float*, float*, float*, int) noexcept;
    void (*dbToGain) (const float*, float*, int) noexcept;
    Measurement (*measure) (const float*, int) noexcept;
    void (*replaceNonFinite) (float*, int) noexcept;
    float (*guard) (float*, int, float) noexcept;
    const char* name;
};

// The scalar convolution, for the outputs left over after the vector loops.
inline void symmetricFirTail (const float* a, const float* c, int taps, int span, float* out, int from, int count) noexcept
{
    for (int i = from; i < count; ++i)
    {
        float acc = 0.0f;
        for (int t = 0; t < taps; ++t)
            acc += c[t] * (a[i - span + t] + a[i - t]);
        out[i] = acc;
    }
}

// The gain smoothing one sample at a time, for the samples left over after the vector loops.
inline float smoothTail (float* samples, const float* targets, int from, int n, float y, float c, float in) noexcept
{
    for (int j = from; j < n; ++j)
    {
        y = c * y + in * targets[j];
        samples[j] *= y;
    }
    return y;
}

Kernels sseKernels() noexcept;
Kernels avx2Kernels() noexcept;
} // namespace vmath::detail
