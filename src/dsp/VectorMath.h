#pragma once

// Block versions of the few transcendental functions the gain engine needs, computed with SLEEF's
// 3.5-ulp functions: far below what a gain in dB can resolve, and about twice as fast as the 1-ulp
// ones. pow is exp2 (exponent * log2 (base)), for positive bases only. The widest instruction set the CPU offers is picked once, at load time, so
// the plug-in runs on any x86-64 and uses AVX2 where it exists.
//
// Every function processes `count` elements rounded up to a multiple of vectorWidth: callers pass
// buffers of at least that size (the extra elements are scratch).
namespace vmath
{
constexpr int vectorWidth = 8;

inline int paddedCount (int count) noexcept { return (count + vectorWidth - 1) / vectorWidth * vectorWidth; }

/** out[i] = log10 (in[i]) */
void log10 (const float* in, float* out, int count) noexcept;

/** out[i] = 10^in[i] */
void exp10 (const float* in, float* out, int count) noexcept;

/** out[i] = base[i]^exponent */
void pow (const float* base, float exponent, float* out, int count) noexcept;

/** The symmetric half-band convolution of the oversampler:
        out[i] = sum over t < taps of c[t] * (a[i - span + t] + a[i - t]), for 0 <= i < count,
    where a[-span] .. a[-1] hold the history. Each sum runs in order of t. */
void symmetricFir (const float* a, const float* c, int taps, int span, float* out, int count) noexcept;

/** The instruction set in use: "avx2" or "sse". */
const char* implementationName() noexcept;
} // namespace vmath
