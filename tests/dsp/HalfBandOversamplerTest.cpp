#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

// The oversampler must behave exactly like JUCE's two-stage half-band FIR oversampler, which it
// replaces for speed: same filters, same latency, same output within float rounding.
TEST (HalfBandOversampler, MatchesJucesOversampler)
{
    juce::dsp::Oversampling<float> reference (1);
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.1f, -80.0f, 0.12f, -65.0f);
    reference.initProcessing (1000);
    reference.reset();

    HalfBandOversampler fast ({ 0.05f, -90.0f, 0.06f, -75.0f }, { 0.1f, -80.0f, 0.12f, -65.0f });
    fast.initProcessing (1000);
    fast.reset();

    EXPECT_FLOAT_EQ (fast.getLatencyInSamples(), reference.getLatencyInSamples());

    juce::Random random (42);
    std::vector<float> a (1000), b (1000);
    float worstUp = 0.0f, worstDown = 0.0f;
    for (int block = 0, n = 1; block < 60; ++block, n = (n * 37 + 11) % 1000 + 1)
    {
        for (int i = 0; i < n; ++i)
            a[(size_t) i] = b[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;

        float* pa[] { a.data() };
        float* pb[] { b.data() };
        juce::dsp::AudioBlock<float> ba (pa, 1, (size_t) n), bb (pb, 1, (size_t) n);
        auto upA = reference.processSamplesUp (ba);
        auto upB = fast.processSamplesUp (bb);
        ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
        for (size_t i = 0; i < upA.getNumSamples(); ++i)
        {
            worstUp = std::max (worstUp, std::abs (upA.getSample (0, (int) i) - upB.getSample (0, (int) i)));
            // Process in place the same way in both (a gain), as the engine does.
            upA.getChannelPointer (0)[i] *= 0.5f;
            upB.getChannelPointer (0)[i] *= 0.5f;
        }
        reference.processSamplesDown (ba);
        fast.processSamplesDown (bb);
        for (int i = 0; i < n; ++i)
            worstDown = std::max (worstDown, std::abs (a[(size_t) i] - b[(size_t) i]));
    }
    EXPECT_LT (worstUp, 1.0e-5f);
    EXPECT_LT (worstDown, 1.0e-5f);
}
