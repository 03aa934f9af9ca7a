#pragma once

// Block versions of the few transcendental functions the gain engine needs. log10, exp10 and pow
// use SLEEF's 3.5-ulp functions; the static curve and the dB-to-linear pass use the engine's own
// log2 and exp2 (VectorMathFunctions.h): as accurate for a gain, with fewer instructions, and the
// same bits in every build. pow is exp2 (exponent * log2 (base)), for positive bases only. The
// widest instruction set the CPU offers is picked once, at load time, so the plug-in runs on any
// x86-64 and uses AVX2 where it exists.
//
// Every function but smoothTowardsTargets, measure, replaceNonFinite and guard processes `count` elements rounded up to
// a multiple of vectorWidth: callers pass buffers of at least that size (the extra elements are
// scratch), aligned to 32 bytes where they hold a chunk of the engine.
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

/** The gain smoothing over a chunk: y[j] = c * y[j - 1] + in * targets[j] (y[-1] = y), multiplies
    samples[j] by y[j] and returns y[n - 1]. Exactly n samples, unaligned. */
float smoothTowardsTargets (float* samples, const float* targets, int n, float y, float c, float in) noexcept;

/** The gain engine's static curve over a chunk of detector magnitudes. */
struct CurveShape
{
    float threshold, ratioMinusOne, range;
    float kneeLow, kneeHigh, inverseWidth; // the soft knee's span; inverseWidth 0 means no knee
    float lookaheadDb;                     // levels read at least this (-120 without lookahead)
    float exponent, cap;                   // the mode's shaping: gain * min (1, e / 40)^exponent, at most cap
    bool shaped;                           // apply the exponent (otherwise only the cap)
};

/** levels: detector magnitudes in, levels in dB out (within -120 and 120, at least lookaheadDb).
    hard: the hard-knee target of each level (dB); gains: the soft-knee curve, shaped (dB). */
void staticCurve (const CurveShape&, float* levels, float* hard, float* gains, int count) noexcept;

/** out[i] = 10^(min (in[i], 120) / 20), or 1e-6 where in[i] < -120: gains in dB to linear. */
void dbToGain (const float* in, float* out, int count) noexcept;

/** Largest |x| and the sum of squares of a block of samples. */
struct Measurement
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};
Measurement measure (const float* data, int count) noexcept;

/** Replaces every non-finite sample with 0. */
void replaceNonFinite (float* data, int count) noexcept;

/** Limits to [-limit, limit], turns non-finite samples into 0 and returns the largest |x| seen
    before limiting (infinities included, NaN ignored). */
float guard (float* data, int count, float limit) noexcept;

/** The instruction set in use: "avx2" or "sse". */
const char* implementationName() noexcept;
} // namespace vmath
