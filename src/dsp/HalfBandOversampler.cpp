/*
 * Oversamples one channel by 4 through two cascaded 2x stages and brings it back down. Each stage
 * uses a half-band lowpass split into its non-zero even-index taps and its centre tap.
 * processSamplesUp runs stage 0 from the input into middle and stage 1 from middle into top, then
 * returns top. The caller processes top in place, and processSamplesDown runs the matching down
 * filters from top to middle to the output. Per-stage histories carry the last span samples
 * between calls, and initProcessing must size every buffer before any processing.
 */
#include "HalfBandOversampler.h"
#include "VectorMath.h"

#include <cstring>
#include <immintrin.h>

HalfBandOversampler::Filter HalfBandOversampler::design (float transition, float stopbandDb)
{
    // JUCE designs the full impulse response; only its non-zero taps are kept below.
    auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transition, stopbandDb);
    const auto* h = coefficients->getRawCoefficients();

    Filter f;
    f.order = (int) coefficients->getFilterOrder();
    // With order 10 (length 11) span is 5, so taps gets h[0], h[2] and h[4], and the centre is
    // h[5].
    f.span = (f.order + 1) / 2;
    for (int k = 0; k < f.span; k += 2)
        f.taps.push_back (h[k]);
    f.centre = h[f.span];
    return f;
}

HalfBandOversampler::HalfBandOversampler (StageDesign first, StageDesign second)
{
    const StageDesign designs[] { first, second };
    for (int s = 0; s < 2; ++s)
    {
        up[s] = design (designs[s].transitionUp, designs[s].stopbandDbUp);
        down[s] = design (designs[s].transitionDown, designs[s].stopbandDbDown);
    }

    // Each stage delays by half the sum of its two filter orders at its input rate.
    latency = (float) (up[0].order + down[0].order) * 0.5f / 2.0f + (float) (up[1].order + down[1].order) * 0.5f / 4.0f;
}

void HalfBandOversampler::initProcessing (size_t maxInputSamples)
{
    maxInput = maxInputSamples;
    const auto padded = [] (size_t n) { return (size_t) vmath::paddedCount ((int) n); };

    for (int s = 0; s < 2; ++s)
    {
        const size_t stageInput = maxInput << s; // stage 0 sees base-rate blocks, stage 1 twice that
        // Each history holds span earlier samples followed by room for one stage block; stage 1
        // sees 2 * maxInput samples per call.
        upHistory[s].assign ((size_t) up[s].span + stageInput, 0.0f);
        downEven[s].assign ((size_t) down[s].span + stageInput, 0.0f);
        // The odd phase needs only (span + 1) / 2 past samples, which is the delay downStage reads
        // it at.
        downOdd[s].assign ((size_t) (down[s].span + 1) / 2 + stageInput, 0.0f);
    }
    middle.assign (padded (maxInput * 2), 0.0f);
    top.assign (padded (maxInput * 4), 0.0f);
    scratch.assign (padded (maxInput * 2), 0.0f);
    // This is set after assign because top may have been reallocated; processSamplesUp hands this
    // pointer out in its block.
    topChannel[0] = top.data();
}

// Only the filter histories are cleared; middle, top and scratch are written over in full by each
// call before they are read.
void HalfBandOversampler::reset() noexcept
{
    for (int s = 0; s < 2; ++s)
    {
        std::fill (upHistory[s].begin(), upHistory[s].end(), 0.0f);
        std::fill (downEven[s].begin(), downEven[s].end(), 0.0f);
        std::fill (downOdd[s].begin(), downOdd[s].end(), 0.0f);
    }
}

void HalfBandOversampler::upStage (const Filter& f, std::vector<float>& history, const float* in, float* out,
                                   int count) noexcept
{
    // New input goes after span past samples, so the convolution can read back into the previous
    // block.
    float* a = history.data() + f.span;
    int j = 0;
    // The inserted zeros halve the signal level; doubling the input restores unity gain in the
    // passband.
    for (const __m128 two = _mm_set1_ps (2.0f); j + 4 <= count; j += 4)
        _mm_storeu_ps (a + j, _mm_mul_ps (two, _mm_loadu_ps (in + j)));
    for (; j < count; ++j)
        a[j] = 2.0f * in[j];

    vmath::symmetricFir (a, f.taps.data(), (int) f.taps.size(), f.span, scratch.data(), count);

    // Even outputs from the convolution, odd ones from the centre tap alone.
    const float* centreInput = a - (f.span - 1) / 2;
    int i = 0;
    for (const __m128 centre = _mm_set1_ps (f.centre); i + 4 <= count; i += 4)
    {
        const __m128 even = _mm_loadu_ps (scratch.data() + i);
        const __m128 odd = _mm_mul_ps (_mm_loadu_ps (centreInput + i), centre);
        // unpacklo and unpackhi interleave four even and four odd results into out as e0 o0 e1 o1,
        // then e2 o2 e3 o3.
        _mm_storeu_ps (out + 2 * i, _mm_unpacklo_ps (even, odd));
        _mm_storeu_ps (out + 2 * i + 4, _mm_unpackhi_ps (even, odd));
    }
    for (; i < count; ++i)
    {
        out[2 * i] = scratch[(size_t) i];
        out[2 * i + 1] = centreInput[i] * f.centre;
    }

    // The last span inputs move to the front for the next call; memmove is needed because source
    // and destination overlap when count is less than span.
    std::memmove (history.data(), history.data() + count, (size_t) f.span * sizeof (float));
}

void HalfBandOversampler::downStage (const Filter& f, std::vector<float>& evenHistory, std::vector<float>& oddHistory,
                                     const float* in, float* out, int count) noexcept
{
    // With span 5 the odd phase is delayed by 3 samples.
    const int oddDelay = (f.span + 1) / 2;
    float* even = evenHistory.data() + f.span;
    float* odd = oddHistory.data() + oddDelay;
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const __m128 first = _mm_loadu_ps (in + 2 * j), second = _mm_loadu_ps (in + 2 * j + 4);
        // Of each eight interleaved samples, _MM_SHUFFLE (2, 0, 2, 0) takes elements 0 and 2 of
        // both registers, which are the even ones, and (3, 1, 3, 1) takes elements 1 and 3.
        _mm_storeu_ps (even + j, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (odd + j, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; j < count; ++j)
    {
        even[j] = in[2 * j];
        odd[j] = in[2 * j + 1];
    }

    // The even phase goes through the side taps straight into out, and the centre-tap term on the
    // odd phase is added after it.
    vmath::symmetricFir (even, f.taps.data(), (int) f.taps.size(), f.span, out, count);
    const float* centreInput = odd - oddDelay;
    int i = 0;
    for (const __m128 centre = _mm_set1_ps (f.centre); i + 4 <= count; i += 4)
        _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), _mm_mul_ps (_mm_loadu_ps (centreInput + i), centre)));
    for (; i < count; ++i)
        out[i] += centreInput[i] * f.centre;

    std::memmove (evenHistory.data(), evenHistory.data() + count, (size_t) f.span * sizeof (float));
    // Each phase history keeps only as many past samples as that phase is read back.
    std::memmove (oddHistory.data(), oddHistory.data() + count, (size_t) oddDelay * sizeof (float));
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<float>& input) noexcept
{
    // A longer block would overrun the buffers, so n is clamped, and the jassert flags it in debug
    // builds.
    const int n = (int) std::min (input.getNumSamples(), maxInput);
    jassert ((size_t) n == input.getNumSamples());
    // n is remembered so that processSamplesDown decimates no more than was upsampled.
    lastInputSamples = n;

    upStage (up[0], upHistory[0], input.getChannelPointer (0), middle.data(), n);
    upStage (up[1], upHistory[1], middle.data(), top.data(), 2 * n);
    return juce::dsp::AudioBlock<float> (topChannel, 1, (size_t) (4 * n));
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    // top is read as the caller's in-place processing left it: 4n samples go down to 2n in middle,
    // then to n in the output.
    const int n = std::min ((int) output.getNumSamples(), lastInputSamples);
    downStage (down[1], downEven[1], downOdd[1], top.data(), middle.data(), 2 * n);
    downStage (down[0], downEven[0], downOdd[0], middle.data(), output.getChannelPointer (0), n);
}
