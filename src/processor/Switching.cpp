#include "PluginProcessor.h"

#include <cmath>

// Switching bypass, lookahead and oversampling while audio runs, without clicks.
//
// Bypass crossfades between the processed and the bypassed signal; both carry the same audio
// with the same delay, so the two weights add up to one (a raised-cosine curve) and the level
// stays put. Lookahead and oversampling move the latency, so no crossfade can line the old and
// the new signal up: the output fades out, the change is applied, the new path fills for as
// many samples as it delays, and the output fades back in.
namespace
{
// 0 to 1 with zero slope at both ends.
float fadeShape (float position) noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * position);
}
} // namespace

void SorvanelExpanderAudioProcessor::prepareSwitches (double sampleRate, int numChannels, int maxBlock)
{
    bypassStep = 1.0f / (float) std::max (1, juce::roundToInt (0.015 * sampleRate));
    switchStep = 1.0f / (float) std::max (1, juce::roundToInt (0.010 * sampleRate));
    if (bypassBuffer.getNumChannels() != numChannels || bypassBuffer.getNumSamples() < maxBlock)
        bypassBuffer.setSize (numChannels, maxBlock, false, false, false);
    freshlyPrepared = true;
}

bool SorvanelExpanderAudioProcessor::latencyChangeWaiting() const noexcept
{
    if (lookaheadChangePending.load() && (params.lookahead.on()) != lookaheadActive.load())
        return true;
    for (const auto& e : expanders)
        if (e->oversamplingChangePending.load() && (e->requestedOversamplingFactor >= 2) != (e->currentOversamplingFactor >= 2))
            return true;
    return false;
}

void SorvanelExpanderAudioProcessor::beginSwitches (bool bypassWanted)
{
    if (freshlyPrepared)
    {
        // Nothing has been heard yet: every switch takes its state at once, and the latency is
        // stated from the first block on, bypassed or not.
        freshlyPrepared = false;
        for (auto& expander : expanders)
            expander->updateOversamplingIfNeeded();
        applyLatencyAndLookaheadChanges (true);
        bypassAmount = bypassWanted ? 1.0f : 0.0f;
        wasFullyBypassed = bypassWanted;
        bypassPrimeRemaining = 0;
        switchLevel = 1.0f;
        switchFadingOut = false;
        switchMuteRemaining = 0;
        return;
    }

    // Between 4x and 8x the path and its latency stay: such requests apply at once.
    for (auto& expander : expanders)
        if (expander->oversamplingChangePending.load()
            && (expander->requestedOversamplingFactor >= 2) == (expander->currentOversamplingFactor >= 2))
            expander->updateOversamplingIfNeeded();

    if (! latencyChangeWaiting())
    {
        switchFadingOut = false; // a change taken back before it happened: fade back in
        return;
    }
    if (switchLevel > 0.0f)
    {
        switchFadingOut = true;
        return;
    }

    // Faded out: the new path starts now, and is heard once it has filled.
    for (auto& expander : expanders)
        expander->updateOversamplingIfNeeded();
    applyLatencyAndLookaheadChanges (true);
    switchFadingOut = false;
    switchMuteRemaining = std::max (0, reportedTotalLatency);
}

bool SorvanelExpanderAudioProcessor::isFullyBypassed() const noexcept
{
    return bypassAmount >= 1.0f && ! switchFadingOut && switchMuteRemaining == 0 && switchLevel >= 1.0f;
}

void SorvanelExpanderAudioProcessor::delayForBypass (int channel, const float* input, float* output, int numSamples) noexcept
{
    // Fed whenever there is latency, so that a bypass crossfade finds the line already full.
    const int latency = std::max (0, reportedTotalLatency);
    if (latency == 0 || channel >= (int) bypassDelayLines.size())
    {
        if (output != nullptr && output != input)
            std::copy (input, input + numSamples, output);
        return;
    }

    bypassDelayLines[(size_t) channel].process (input, output, numSamples);
}

void SorvanelExpanderAudioProcessor::leaveFullBypassIfNeeded() noexcept
{
    if (! wasFullyBypassed)
        return;
    wasFullyBypassed = false;

    // The processing path stood still while bypassed and holds old audio: it restarts empty,
    // and the bypassed signal carries on alone until the path has filled again.
    for (auto& line : lookaheadDelayLines)
        line.reset();
    for (auto& line : dryDelayLines)
        line.reset();
    resetLookaheadDetection();
    for (auto& expander : expanders)
        if (expander->oversampler != nullptr && expander->currentOversamplingFactor >= 2)
            expander->oversampler->reset();
    bypassPrimeRemaining = std::max (0, reportedTotalLatency);
}

void SorvanelExpanderAudioProcessor::crossfadeWithBypass (juce::AudioBuffer<float>& buffer, bool bypassWanted) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), bypassBuffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    auto* const* processed = buffer.getArrayOfWritePointers();
    const auto* const* bypassed = bypassBuffer.getArrayOfReadPointers();
    if (bypassWanted)
        bypassPrimeRemaining = 0;

    for (int i = 0; i < numSamples; ++i)
    {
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

void SorvanelExpanderAudioProcessor::applySwitchFade (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! switchFadingOut && switchMuteRemaining == 0 && switchLevel >= 1.0f)
        return;

    const int numChannels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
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
