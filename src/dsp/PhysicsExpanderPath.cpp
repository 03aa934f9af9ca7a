#include "PhysicsExpander.h"

#include <cmath>

// The engine's own path around its gain computation: the detector high-pass it designs, and the
// oversampler it runs the audio through.

void PhysicsExpander::setDetectorHighPass (float cutoffHz) noexcept
{
    scHpfHz = cutoffHz;

    // The detector runs at whichever rate the audio does: a set of coefficients for each.
    const double engineRate = sampleRate;
    const auto design = [cutoff = scHpfHz.load()] (double rate, auto& b0, auto& b1, auto& b2, auto& a1, auto& a2)
    {
        if (cutoff > 0.0f && rate > 0.0)
        {
            const float k = std::tan (juce::MathConstants<float>::pi * cutoff / (float) rate);
            const float root2 = juce::MathConstants<float>::sqrt2;
            const float n = 1.0f / (1.0f + root2 * k + k * k);
            b1 = -2.0f * n;
            b2 = n;
            a1 = 2.0f * (k * k - 1.0f) * n;
            a2 = (1.0f - root2 * k + k * k) * n;
            b0 = n; // last: a reader that sees the filter on sees its coefficients
        }
        else
        {
            b0 = 0.0f;
        }
    };
    design (engineRate, hpfB0, hpfB1, hpfB2, hpfA1, hpfA2);
    design (engineRate * HalfBandOversampler::factor, hpfOversampledB0, hpfOversampledB1, hpfOversampledB2,
            hpfOversampledA1, hpfOversampledA2);
}

void PhysicsExpander::requestOversampling (int factor) noexcept
{
    if (currentOversamplingFactor != factor && requestedOversamplingFactor != factor)
    {
        requestedOversamplingFactor = factor;
        oversamplingChangePending = true;
    }
    else if (currentOversamplingFactor == factor && requestedOversamplingFactor != factor)
    {
        // Back to the factor in use before the request was applied: nothing is left to change.
        requestedOversamplingFactor = factor;
        oversamplingChangePending = false;
    }
}

void PhysicsExpander::restartOversampler() noexcept
{
    if (runsOversampled())
        oversampler->reset();
}

void PhysicsExpander::process (float* samples, int numSamples) noexcept
{
    if (! runsOversampled())
    {
        processInternal (samples, numSamples, false);
        return;
    }

    // The oversampler was prepared for blocks of a fixed size; longer blocks go in pieces.
    for (int start = 0; start < numSamples; start += maxOversamplingBlock)
    {
        float* channel[] = { samples + start };
        juce::dsp::AudioBlock<float> block (channel, 1, (size_t) std::min (maxOversamplingBlock, numSamples - start));
        auto up = oversampler->processSamplesUp (block);
        processInternal (up.getChannelPointer (0), (int) up.getNumSamples(), true);
        oversampler->processSamplesDown (block);
    }
}

void PhysicsExpander::processPair (PhysicsExpander& first, float* firstSamples, PhysicsExpander& second,
                                   float* secondSamples, int numSamples) noexcept
{
    if (! first.runsOversampled())
    {
        processInternalPair (first, firstSamples, second, secondSamples, numSamples, false);
        return;
    }

    const int maxBlock = first.maxOversamplingBlock;
    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        const auto n = (size_t) std::min (maxBlock, numSamples - offset);
        float* firstChannel[] { firstSamples + offset };
        float* secondChannel[] { secondSamples + offset };
        juce::dsp::AudioBlock<float> firstBlock (firstChannel, 1, n), secondBlock (secondChannel, 1, n);
        auto firstUp = first.oversampler->processSamplesUp (firstBlock);
        auto secondUp = second.oversampler->processSamplesUp (secondBlock);
        processInternalPair (first, firstUp.getChannelPointer (0), second, secondUp.getChannelPointer (0),
                             (int) firstUp.getNumSamples(), true);
        first.oversampler->processSamplesDown (firstBlock);
        second.oversampler->processSamplesDown (secondBlock);
    }
}
