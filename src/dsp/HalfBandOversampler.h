#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    4x oversampling for one channel by two 2x stages of half-band equiripple FIR filters: the same
    filters, structure and latency as juce::dsp::Oversampling with two
    filterHalfBandFIREquiripple stages, computed without per-sample shifting of the filter state
    and with the convolutions vectorised over output samples.
*/
class HalfBandOversampler
{
public:
    struct StageDesign
    {
        float transitionUp, stopbandDbUp, transitionDown, stopbandDbDown;
    };

    HalfBandOversampler (StageDesign first, StageDesign second);

    /** Allocates for blocks of up to maxInputSamples base-rate samples and clears the state. */
    void initProcessing (size_t maxInputSamples);
    void reset() noexcept;

    /** Upsamples the block by 4; the result stays valid until the next call. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<float>& input) noexcept;

    /** Filters and decimates the upsampled block (after processing in place) into `output`. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** Latency in base-rate samples, as juce::dsp::Oversampling reports it. */
    float getLatencyInSamples() const noexcept { return latency; }

    static constexpr int factor = 4;

private:
    // One filter of a 2x stage. With h the half-band filter of odd length N = 2M + 1 (M odd),
    // only the centre tap and the taps at even offsets from the ends are non-zero.
    struct Filter
    {
        std::vector<float> taps; // h[0], h[2], h[4], ... up to the centre
        float centre = 0.0f;     // h[M]
        int span = 0;            // M
        int order = 0;
    };

    static Filter design (float transition, float stopbandDb);

    void upStage (const Filter&, std::vector<float>& history, const float* in, float* out, int count) noexcept;
    void downStage (const Filter&, std::vector<float>& evenHistory, std::vector<float>& oddHistory, const float* in,
                    float* out, int count) noexcept;

    Filter up[2], down[2];
    float latency = 0.0f;
    size_t maxInput = 0;
    int lastInputSamples = 0;

    // Per stage: the upsampler's input history (doubled samples) and the downsampler's even
    // and odd phase histories, each followed by room for one block.
    std::vector<float> upHistory[2], downEven[2], downOdd[2];
    std::vector<float> middle; // 2x rate
    std::vector<float> top;    // 4x rate
    std::vector<float> scratch;
    float* topChannel[1] {};
};
