#include "processor/SampleDelay.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (SampleDelay, DelaysAsJucesDelayLineDoesAtWholeDelays)
{
    // The processor's dry, bypass and lookahead paths used juce::dsp::DelayLine; the copy must
    // hear the same: sample by sample or in blocks of any length (across the wrap of its
    // buffer), in place or not, with the delay changed on the way.
    constexpr int maximum = 100;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference (maximum);
    reference.prepare ({ 48000.0, 512, 1 });
    reference.reset();
    SampleDelay bySample (maximum), byBlock (maximum), inPlace (maximum);

    int position = 0;
    for (const int delay : { 0, 1, 37, 100, 5, 64, 63, 100, 0 })
    {
        for (auto* line : { &bySample, &byBlock, &inPlace })
            line->setDelay ((float) delay);
        reference.setDelay ((float) delay);

        for (const int length : { 1, 7, 64, 65, 200, 3 })
        {
            std::vector<float> input ((size_t) length), expected ((size_t) length), blockOut ((size_t) length);
            for (auto& x : input)
                x = (float) ++position;
            for (int i = 0; i < length; ++i)
            {
                reference.pushSample (0, input[(size_t) i]);
                expected[(size_t) i] = reference.popSample (0);
                bySample.pushSample (0, input[(size_t) i]);
                EXPECT_EQ (bySample.popSample (0), expected[(size_t) i]) << "delay " << delay << ", sample " << i;
            }
            byBlock.process (input.data(), blockOut.data(), length);
            auto shared = input;
            inPlace.process (shared.data(), shared.data(), length);
            EXPECT_EQ (blockOut, expected) << "delay " << delay << ", block of " << length;
            EXPECT_EQ (shared, expected) << "delay " << delay << ", in place, block of " << length;
        }
    }
}

TEST (SampleDelay, KeepsEverySampleAsItIsAndFeedsWithoutOutput)
{
    // An infinity comes out as it went in (the interpolating line made NaN of its neighbours);
    // feeding without an output still fills the history; reset() silences it.
    SampleDelay line (8);
    line.setDelay (3.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float input[] { 1.0f, inf, -0.0f, 4.0f };
    line.process (input, nullptr, 4);

    float out[4] {};
    const float next[] { 5.0f, 6.0f, 7.0f, 8.0f };
    line.process (next, out, 4);
    EXPECT_EQ (out[0], inf);
    EXPECT_TRUE (std::signbit (out[1]));
    EXPECT_EQ (out[2], 4.0f);
    EXPECT_EQ (out[3], 5.0f);

    line.reset();
    line.process (next, out, 4);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[3], 5.0f);

    line.setDelay (1000.0f); // beyond the maximum: held at it
    EXPECT_EQ (line.getDelay(), 8);
}
