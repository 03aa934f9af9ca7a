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
    expander.setDetectorHighPass (params.scHPF.get());

    const int choice = params.oversampling.index();
    expander.requestOversampling (choice == 1 ? 4 : (choice == 2 ? 8 : 1));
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
