#pragma once

// One implementation of the vmath block functions per instruction set (internal to vmath).
namespace vmath::detail
{
struct Kernels
{
    void (*log10) (const float*, float*, int) noexcept;
    void (*exp10) (const float*, float*, int) noexcept;
    void (*pow) (const float*, float, float*, int) noexcept;
    const char* name;
};

Kernels sseKernels() noexcept;
Kernels avx2Kernels() noexcept;
} // namespace vmath::detail
