#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

// Small passes over one channel's samples, written so the compiler can vectorise them: eight
// independent lanes instead of one serial accumulator.
namespace blockmath
{
struct Measurement
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

/** Largest |x| and the sum of squares. */
inline Measurement measure (const float* data, int count) noexcept
{
    constexpr int lanes = 8;
    float peaks[lanes] {}, squares[lanes] {};
    Measurement m;

    int i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        for (int j = 0; j < lanes; ++j)
        {
            const float x = data[i + j];
            peaks[j] = std::max (peaks[j], std::abs (x));
            squares[j] += x * x;
        }

        // Fold into double every 4096 samples so long blocks keep their precision.
        if ((i & 4095) == 4096 - lanes)
            for (int j = 0; j < lanes; ++j)
                m.sumOfSquares += std::exchange (squares[j], 0.0f);
    }
    for (; i < count; ++i)
    {
        peaks[0] = std::max (peaks[0], std::abs (data[i]));
        squares[0] += data[i] * data[i];
    }

    for (int j = 0; j < lanes; ++j)
    {
        m.peak = std::max (m.peak, peaks[j]);
        m.sumOfSquares += squares[j];
    }
    return m;
}

/** Replaces every non-finite sample with 0. */
inline void replaceNonFinite (float* data, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float x = data[i];
        data[i] = (x - x == 0.0f) ? x : 0.0f; // x - x is NaN exactly for infinities and NaNs
    }
}

/** Limits to [-limit, limit], turns non-finite samples into 0 and returns the largest |x| seen
    before limiting (infinities included, NaN ignored). */
inline float guard (float* data, int count, float limit) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float x = data[i];
        const float a = std::abs (x);
        peak = a > peak ? a : peak;
        data[i] = (x - x == 0.0f) ? std::clamp (x, -limit, limit) : 0.0f;
    }
    return peak;
}
} // namespace blockmath
