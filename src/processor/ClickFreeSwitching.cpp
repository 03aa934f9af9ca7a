/*
 * Manages two separate gains so that audio changes happen without clicks. The first is a bypass
 * weight that crossfades the processed block toward a bypassed copy of the signal. The second is
 * an output level that fades out, stays muted while the new path fills, then fades back in around
 * latency changes. Both move once per sample by steps set in prepare and pass through the
 * raised-cosine fadeShape.
 */
#include "ClickFreeSwitching.h"

#include <cmath>

namespace
{
// 0 to 1 with zero slope at both ends.
float fadeShape (float position) noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * position);
}
} // namespace

void ClickFreeSwitching::prepare (double sampleRate, int numChannels, int maxBlock)
{
    // The fade length is rounded to whole samples: at 48000 Hz, 0.015 s gives 720 samples, so each
    // step is 1/720. The max with 1 keeps the step at or below 1 for very low rates.
    bypassStep = 1.0f / (float) std::max (1, juce::roundToInt (0.015 * sampleRate));
    switchStep = 1.0f / (float) std::max (1, juce::roundToInt (0.010 * sampleRate));
    if (bypassBuffer.getNumChannels() != numChannels || bypassBuffer.getNumSamples() < maxBlock)
        bypassBuffer.setSize (numChannels, maxBlock, false, false, false);
    // takeFreshStart consumes this flag once.
    freshlyPrepared = true;
}

bool ClickFreeSwitching::takeFreshStart() noexcept
{
    const bool fresh = freshlyPrepared;
    freshlyPrepared = false;
    return fresh;
}

void ClickFreeSwitching::startAt (bool bypassed) noexcept
{
    bypassAmount = bypassed ? 1.0f : 0.0f;
    wasFullyBypassed = bypassed;
    // Resetting also drops any pending prime, fade-out or mute, so nothing from before preparation
    // carries over.
    bypassPrimeRemaining = 0;
    switchLevel = 1.0f;
    switchFadingOut = false;
    switchMuteRemaining = 0;
}

bool ClickFreeSwitching::fadeOutForChange() noexcept
{
    // The caller keeps calling each block until this returns false, which happens once
    // applySwitchFade has brought the level to 0.
    if (switchLevel > 0.0f)
    {
        switchFadingOut = true;
        return true;
    }
    return false;
}

void ClickFreeSwitching::muteWhileFilling (int samples) noexcept
{
    switchFadingOut = false;
    switchMuteRemaining = std::max (0, samples);
}

bool ClickFreeSwitching::isFullyBypassed() const noexcept
{
    return bypassAmount >= 1.0f && ! switchFadingOut && switchMuteRemaining == 0 && switchLevel >= 1.0f;
}

bool ClickFreeSwitching::leaveFullBypass (int primeSamples) noexcept
{
    // The flag is cleared here, so this returns true only on the first block after a run of fully
    // bypassed blocks.
    if (! wasFullyBypassed)
        return false;
    wasFullyBypassed = false;
    bypassPrimeRemaining = std::max (0, primeSamples);
    return true;
}

juce::AudioBuffer<float>& ClickFreeSwitching::bypassedSignal (int numChannels, int numSamples)
{
    // Grows only when a block is longer than any before (never after the first blocks a host
    // sends at its prepared size).
    if (bypassBuffer.getNumChannels() < numChannels || bypassBuffer.getNumSamples() < numSamples)
        bypassBuffer.setSize (std::max (numChannels, bypassBuffer.getNumChannels()),
                              std::max (numSamples, bypassBuffer.getNumSamples()), true, false, true);
    return bypassBuffer;
}

void ClickFreeSwitching::crossfadeWithBypass (juce::AudioBuffer<float>& buffer, bool bypassWanted) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), bypassBuffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    auto* const* processed = buffer.getArrayOfWritePointers();
    const auto* const* bypassed = bypassBuffer.getArrayOfReadPointers();
    // Moving toward bypass does not need the processing path filled, so any prime still pending is
    // dropped.
    if (bypassWanted)
        bypassPrimeRemaining = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // While priming, bypassAmount stays where it is, normally 1, so only the bypassed signal
        // is heard.
        if (bypassPrimeRemaining > 0)
            --bypassPrimeRemaining;
        else
            bypassAmount = bypassWanted ? std::min (1.0f, bypassAmount + bypassStep) : std::max (0.0f, bypassAmount - bypassStep);

        if (bypassAmount >= 1.0f)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                processed[ch][i] = bypassed[ch][i];
        }
        else if (bypassAmount > 0.0f)
        {
            const float w = fadeShape (bypassAmount);
            for (int ch = 0; ch < numChannels; ++ch)
                processed[ch][i] += w * (bypassed[ch][i] - processed[ch][i]);
        }
    }
}

void ClickFreeSwitching::applySwitchFade (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! switchFadingOut && switchMuteRemaining == 0 && switchLevel >= 1.0f)
        return;

    const int numChannels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The order is fade out, then the mute countdown at level 0, then fade in; fadeShape(0) is
        // 0, so the muted samples are silent.
        if (switchFadingOut)
            switchLevel = std::max (0.0f, switchLevel - switchStep);
        else if (switchMuteRemaining > 0)
            --switchMuteRemaining;
        else
            switchLevel = std::min (1.0f, switchLevel + switchStep);

        const float gain = fadeShape (switchLevel);
        for (int ch = 0; ch < numChannels; ++ch)
            data[ch][i] *= gain;
    }
}
