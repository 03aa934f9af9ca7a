#pragma once

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

// Small passes over one channel's samples, four lanes at a time (SSE2, which every x86-64 has):
// the compiler does not vectorise them on its own.
namespace blockmath
{
struct Measurement
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

namespace detail
{
inline __m128 absolute (__m128 x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }

// All bits set where x is finite: x - x is NaN exactly for infinities and NaNs.
inline __m128 finite (__m128 x) noexcept { return _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps()); }

inline float largest (__m128 x) noexcept
{
    x = _mm_max_ps (x, _mm_movehl_ps (x, x));
    x = _mm_max_ps (x, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
    return _mm_cvtss_f32 (x);
}

inline double sum (__m128 x) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, x);
    return ((double) lanes[0] + (double) lanes[1]) + ((double) lanes[2] + (double) lanes[3]);
}
} // namespace detail

/** Largest |x| and the sum of squares. */
inline Measurement measure (const float* data, int count) noexcept
{
    __m128 peaks0 = _mm_setzero_ps(), peaks1 = peaks0, squares0 = peaks0, squares1 = peaks0;
    Measurement m;

    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128 x0 = _mm_loadu_ps (data + i), x1 = _mm_loadu_ps (data + i + 4);
        peaks0 = _mm_max_ps (detail::absolute (x0), peaks0);
        peaks1 = _mm_max_ps (detail::absolute (x1), peaks1);
        squares0 = _mm_add_ps (squares0, _mm_mul_ps (x0, x0));
        squares1 = _mm_add_ps (squares1, _mm_mul_ps (x1, x1));

        // Fold into double every 4096 samples so long blocks keep their precision.
        if ((i & 4095) == 4096 - 8)
        {
            m.sumOfSquares += detail::sum (_mm_add_ps (squares0, squares1));
            squares0 = squares1 = _mm_setzero_ps();
        }
    }
    m.peak = detail::largest (_mm_max_ps (peaks0, peaks1));
    m.sumOfSquares += detail::sum (_mm_add_ps (squares0, squares1));
    for (; i < count; ++i)
    {
        m.peak = std::max (m.peak, std::abs (data[i]));
        m.sumOfSquares += (double) (data[i] * data[i]);
    }
    return m;
}

/** Replaces every non-finite sample with 0. */
inline void replaceNonFinite (float* data, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (data + i);
        _mm_storeu_ps (data + i, _mm_and_ps (x, detail::finite (x)));
    }
    for (; i < count; ++i)
    {
        const float x = data[i];
        data[i] = (x - x == 0.0f) ? x : 0.0f;
    }
}

/** Limits to [-limit, limit], turns non-finite samples into 0 and returns the largest |x| seen
    before limiting (infinities included, NaN ignored). */
inline float guard (float* data, int count, float limit) noexcept
{
    const __m128 high = _mm_set1_ps (limit), low = _mm_set1_ps (-limit);
    __m128 peaks = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (data + i);
        peaks = _mm_max_ps (detail::absolute (x), peaks); // a NaN lane keeps the peak so far
        _mm_storeu_ps (data + i, _mm_and_ps (_mm_min_ps (_mm_max_ps (x, low), high), detail::finite (x)));
    }
    float peak = detail::largest (peaks);
    for (; i < count; ++i)
    {
        const float x = data[i];
        const float a = std::abs (x);
        peak = a > peak ? a : peak;
        data[i] = (x - x == 0.0f) ? std::clamp (x, -limit, limit) : 0.0f;
    }
    return peak;
}
} // namespace blockmath
