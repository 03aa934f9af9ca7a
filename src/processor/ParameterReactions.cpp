#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

void SorvanelExpanderAudioProcessor::pushSettingsToExpander (PhysicsExpander& expander)
{
    expander.thresholdDb = params.threshold.get();
    expander.ratio = std::max (params.ratio.get(), 1.0f);

    // A hold of 0.1 ms or less snaps to 0 while the note grid is on.
    const float hold = params.hold.get();
    const bool holdSnaps = params.noteGrid.on() && hold <= 0.1f;
    const bool holdOff = params.holdBypass.on() || holdSnaps;
    expander.holdOff = holdOff;

    if (params.bpmSync.on())
    {
        expander.tempoFactor = std::max (getEffectiveBPM() / 120.0, 0.1);
        expander.bpmSync = true;
        expander.bpmSyncMode = params.bpmSyncMode.index();
        const auto offsets = timing.offsets();
        expander.attackOffsetMs = juce::jlimit (-500.0f, 500.0f, offsets.attack);
        expander.holdOffsetMs = holdOff ? 0.0f : juce::jlimit (-500.0f, 500.0f, offsets.hold);
        expander.releaseOffsetMs = juce::jlimit (-2000.0f, 2000.0f, offsets.release);
    }
    else
    {
        expander.attackMs = std::max (params.attack.get(), 0.1f);
        expander.releaseMs = std::max (params.release.get(), 1.0f);
        expander.holdMs = holdOff ? 0.0f : std::max (hold, 0.0f);
        expander.bpmSync = false;
        expander.tempoFactor = 1.0;
    }
    expander.updateCoefficients();

    expander.kneeDb = std::max (params.knee.get(), 0.0f);
    expander.rangeDb = std::max (params.range.get(), 0.0f);

    expander.setPhysicsMode (params.physicsMode.index());

    expander.forceMultiplier = std::max (params.forceMultiplier.get(), 0.1f);
    expander.damping = juce::jlimit (1.0f, 1000.0f, params.damping.get());
    expander.updateCoefficients();

    expander.safetyPercent = params.safety.get();
    expander.stabilityPercent = params.stability.get();
    expander.scHpfHz = params.scHPF.get();

    // Detector high-pass: second-order Butterworth by the bilinear transform, for the base rate
    // and for the oversampled rate (the detector runs at whichever rate the audio does).
    const double engineRate = expander.sampleRate;
    const auto setHighPass = [cutoff = expander.scHpfHz.load()] (double rate, auto& b0, auto& b1, auto& b2, auto& a1, auto& a2)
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
    setHighPass (engineRate, expander.hpfB0, expander.hpfB1, expander.hpfB2, expander.hpfA1, expander.hpfA2);
    setHighPass (engineRate * HalfBandOversampler::factor, expander.hpfOversampledB0, expander.hpfOversampledB1,
                 expander.hpfOversampledB2, expander.hpfOversampledA1, expander.hpfOversampledA2);

    const int choice = params.oversampling.index();
    const int factor = choice == 1 ? 4 : (choice == 2 ? 8 : 1);
    if (expander.currentOversamplingFactor != factor && expander.requestedOversamplingFactor != factor)
    {
        expander.requestedOversamplingFactor = factor;
        expander.oversamplingChangePending = true;
    }
    else if (expander.currentOversamplingFactor == factor && expander.requestedOversamplingFactor != factor)
    {
        // Back to the factor in use before the request was applied: nothing is left to change.
        expander.requestedOversamplingFactor = factor;
        expander.oversamplingChangePending = false;
    }
}

void SorvanelExpanderAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (restoringThread.load() == juce::Thread::getCurrentThreadId())
    {
        // A saved state is being installed by this thread and its values arrive one by one. The
        // timing reactions derive parameters and offsets from each other and would overwrite
        // values the state itself carries, so here only the engines follow.
        if (parameterID == paramids::autoThreshold)
            analysis.startOrCancel (newValue > 0.5f);
        if (parameterID == paramids::lookahead && (newValue > 0.5f) != lookaheadActive.load())
            lookaheadChangePending = true;
        engineAccess.takeSettings();
        return;
    }

    const auto offsetsBefore = timing.offsets();

    if (parameterID == paramids::autoThreshold)
        analysis.startOrCancel (newValue > 0.5f);

    const bool syncOn = params.bpmSync.on();
    if (timing.leaveFreeModeForSync (parameterID, syncOn))
        parameterChanged (juce::String(), 0.0f);

    if (parameterID == paramids::lookahead && (newValue > 0.5f) != lookaheadActive.load())
        lookaheadChangePending = true;

    engineAccess.takeSettings();
    timing.react (parameterID, newValue, syncOn);

    // The engines were given the settings before the offsets moved; a user edit, a sync mode
    // change or switching sync on must reach the sound now, not at some later change.
    const auto offsetsAfter = timing.offsets();
    if (offsetsAfter.attack != offsetsBefore.attack || offsetsAfter.hold != offsetsBefore.hold
        || offsetsAfter.release != offsetsBefore.release)
        engineAccess.takeSettings();
}

void SorvanelExpanderAudioProcessor::handleTempo()
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;

    if (const auto position = host->getPosition())
    {
        timing.setHostPlaying (position->getIsPlaying());
        // A host tempo of 0, not a number or endless is no tempo: the last usable one stays.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        {
            if (timing.setHostTempo (*bpm))
            {
                parameterChanged (juce::String(), 0.0f);
                timing.updateBPMSyncUIParameters();
            }
        }
    }
}

void SorvanelExpanderAudioProcessor::updateTimingParametersForBPMSync() { timing.updateTimingParametersForBPMSync(); }
void SorvanelExpanderAudioProcessor::updateBPMSyncUIParameters() { timing.updateBPMSyncUIParameters(); }

float SorvanelExpanderAudioProcessor::calculateTiltMultiplierForValue (float valueMs, float tilt) const
{
    return timing.tiltMultiplier (valueMs, tilt);
}

//==================================================================================================
bool SorvanelExpanderAudioProcessor::EngineAccess::present() const { return ! processor.expanders.empty(); }

void SorvanelExpanderAudioProcessor::EngineAccess::takeSettings()
{
    for (auto& expander : processor.expanders)
        processor.pushSettingsToExpander (*expander);
}

notes::Times<float> SorvanelExpanderAudioProcessor::EngineAccess::runningTimes()
{
    auto& engine = *processor.expanders.front();
    engine.updateCoefficients();
    return { engine.effectiveAttackMs, engine.effectiveHoldMs, engine.effectiveReleaseMs };
}

notes::Times<float> SorvanelExpanderAudioProcessor::EngineAccess::timesForCurrentSettings()
{
    // Worked out on an engine of its own, so that this works before any preparation too.
    PhysicsExpander probe;
    processor.pushSettingsToExpander (probe);
    return { probe.effectiveAttackMs, probe.effectiveHoldMs, probe.effectiveReleaseMs };
}
