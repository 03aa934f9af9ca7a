#include "PluginProcessor.h"

// Where the switches meet the signal path and the engines: which change waits for a fade, and
// what restarts when it is applied. The fades themselves are ClickFreeSwitching's.

bool SorvanelExpanderAudioProcessor::latencyChangeWaiting() const noexcept
{
    if (lookaheadChangePending.load() && params.lookahead.on() != lookaheadActive.load())
        return true;
    for (const auto& e : expanders)
        if (e->oversamplingChangePending.load() && (e->requestedOversamplingFactor >= 2) != (e->currentOversamplingFactor >= 2))
            return true;
    return false;
}

void SorvanelExpanderAudioProcessor::beginSwitches (bool bypassWanted)
{
    if (switching.takeFreshStart())
    {
        // Nothing has been heard yet: every switch takes its state at once, and the latency is
        // stated from the first block on, bypassed or not.
        for (auto& expander : expanders)
            expander->updateOversamplingIfNeeded();
        applyLatencyAndLookaheadChanges (true);
        switching.startAt (bypassWanted);
        return;
    }

    // Between 4x and 8x the path and its latency stay: such requests apply at once.
    for (auto& expander : expanders)
        if (expander->oversamplingChangePending.load()
            && (expander->requestedOversamplingFactor >= 2) == (expander->currentOversamplingFactor >= 2))
            expander->updateOversamplingIfNeeded();

    if (! latencyChangeWaiting())
    {
        switching.cancelFadeOut(); // a change taken back before it happened: fade back in
        return;
    }
    if (switching.fadeOutForChange())
        return;

    // Faded out: the new path starts now, and is heard once it has filled.
    for (auto& expander : expanders)
        expander->updateOversamplingIfNeeded();
    applyLatencyAndLookaheadChanges (true);
    switching.muteWhileFilling (reportedTotalLatency);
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
    // The processing path stood still while bypassed and holds old audio: it restarts empty,
    // and the bypassed signal carries on alone until the path has filled again.
    if (! switching.leaveFullBypass (reportedTotalLatency))
        return;

    for (auto& line : lookaheadDelayLines)
        line.reset();
    for (auto& line : dryDelayLines)
        line.reset();
    resetLookaheadDetection();
    for (auto& expander : expanders)
        expander->restartOversampler();
}
