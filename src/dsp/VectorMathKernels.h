#pragma once

// One implementation of the vmath block functions per instruction set (internal to vmath).
namespace vmath::detail
{
struct Kernels
{
    void (*log10) (const float*, float*, int) noexcept;
    void (*exp10) (const float*, float*, int) noexcept;
    void (*pow) (const float*, float, float*, int) noexcept;
    void (*symmetricFir) (const float*, const float*, int, int, float*, int) noexcept;
    const char* name;
};

// The convolution kernel, written once and compiled for each instruction set.
template <int lanes>
inline void symmetricFirKernel (const float* a, const float* c, int taps, int span, float* out, int count) noexcept
{
    int i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        float acc[lanes] {};
        for (int t = 0; t < taps; ++t)
        {
            const float* late = a + i - span + t;
            const float* early = a + i - t;
            for (int j = 0; j < lanes; ++j)
                acc[j] += c[t] * (late[j] + early[j]);
        }
        for (int j = 0; j < lanes; ++j)
            out[i + j] = acc[j];
    }
    for (; i < count; ++i)
    {
        float acc = 0.0f;
        for (int t = 0; t < taps; ++t)
            acc += c[t] * (a[i - span + t] + a[i - t]);
        out[i] = acc;
    }
}

Kernels sseKernels() noexcept;
Kernels avx2Kernels() noexcept;
} // namespace vmath::detail
