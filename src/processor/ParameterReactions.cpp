#include "PluginProcessor.h"
#include "TimingOffsets.h"

#include <algorithm>
#include <cmath>

namespace
{
// Note values in quarter notes, from a 1/512 note up to a whole 4/4 bar.
constexpr float tiltNoteValues[] { 0.0078125f, 0.015625f, 0.03125f, 0.0625f, 0.125f,
                                   0.25f,      0.5f,      1.0f,     2.0f,    4.0f };
constexpr int numTiltNoteValues = (int) std::size (tiltNoteValues);
} // namespace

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
        expander.attackOffsetMs = juce::jlimit (-500.0f, 500.0f, (float) bpmSyncAttackOffset);
        expander.holdOffsetMs = holdOff ? 0.0f : juce::jlimit (-500.0f, 500.0f, (float) bpmSyncHoldOffset);
        expander.releaseOffsetMs = juce::jlimit (-2000.0f, 2000.0f, (float) bpmSyncReleaseOffset);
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
        // timing reactions below derive parameters and offsets from each other and would
        // overwrite values the state itself carries, so here only the engines follow.
        if (parameterID == paramids::autoThreshold)
            analysis.startOrCancel (newValue > 0.5f);
        if (parameterID == paramids::lookahead && (newValue > 0.5f) != lookaheadActive.load())
            lookaheadChangePending = true;
        for (auto& expander : expanders)
            pushSettingsToExpander (*expander);
        return;
    }

    const float offsetsBefore[] { bpmSyncAttackOffset, bpmSyncHoldOffset, bpmSyncReleaseOffset };

    if (parameterID == paramids::autoThreshold)
        analysis.startOrCancel (newValue > 0.5f);

    const bool syncOn = params.bpmSync.on();

    if (parameterID == paramids::bpmSync && syncOn && bpmFreeMode)
    {
        bpmFreeMode = false;
        tempoModeChanged = true;
        parameterChanged (juce::String(), 0.0f);
    }

    if (parameterID == paramids::lookahead && (newValue > 0.5f) != lookaheadActive.load())
        lookaheadChangePending = true;

    for (auto& expander : expanders)
        pushSettingsToExpander (*expander);

    const bool haveExpander = ! expanders.empty();

    if ((parameterID == paramids::bpmSync || parameterID.isEmpty()) && haveExpander && ! syncOn)
    {
        baseAttackMs = params.attack.get();
        baseHoldMs = params.hold.get();
        baseReleaseMs = params.release.get();
    }

    if (parameterID == paramids::bpmSyncMode && haveExpander && syncOn)
    {
        updateTimingParametersForBPMSync();
        bpmSyncAttackOffset = 0.0f;
        bpmSyncHoldOffset = 0.0f;
        bpmSyncReleaseOffset = 0.0f;
    }

    if (parameterID == paramids::tilt)
    {
        float a = baseAttackMs, h = baseHoldMs, r = baseReleaseMs;
        if (syncOn)
        {
            a += bpmSyncAttackOffset;
            h += bpmSyncHoldOffset;
            r += bpmSyncReleaseOffset;
        }
        if (newValue != 0.0f)
        {
            a *= calculateTiltMultiplierForValue (a, newValue);
            h *= calculateTiltMultiplierForValue (h, newValue);
            r *= calculateTiltMultiplierForValue (r, newValue);
        }
        params.attack.set (a);
        params.hold.set (h);
        params.release.set (r);
    }

    const bool isAttack = parameterID == paramids::attack, isHold = parameterID == paramids::hold, isRelease = parameterID == paramids::release;
    if ((isAttack || isHold || isRelease) && ! suppressTimingEcho.load())
    {
        if (syncOn)
        {
            if (isAttack)
                bpmSyncAttackOffset = params.attack.get() - baseAttackMs;
            else if (isHold)
                bpmSyncHoldOffset = params.hold.get() - baseHoldMs;
            else
                bpmSyncReleaseOffset = params.release.get() - baseReleaseMs;
        }
        else if (params.tilt.get() == 0.0f)
        {
            baseAttackMs = params.attack.get();
            baseHoldMs = params.hold.get();
            baseReleaseMs = params.release.get();
        }
    }

    if (parameterID == paramids::bpmSync)
    {
        if (syncOn)
        {
            if (! bpmSyncWasOn)
            {
                bpmSyncAttackOffset = 0.0f;
                bpmSyncHoldOffset = 0.0f;
                bpmSyncReleaseOffset = 0.0f;
                syncPresetApplied = false;
                bpmSyncWasOn = true;

                // The engines now run on note values: the bases and the knobs follow them, so
                // what is shown is what is heard and later edits are offsets from the notes.
                for (auto& expander : expanders)
                    pushSettingsToExpander (*expander);
                updateTimingParametersForBPMSync();
                if (! expanders.empty())
                {
                    // A tilt moved the shown times off the notes: the engines take them too.
                    bpmSyncAttackOffset = timing::offsetFromKnob (params.attack.get(), baseAttackMs);
                    bpmSyncHoldOffset = timing::offsetFromKnob (params.hold.get(), baseHoldMs);
                    bpmSyncReleaseOffset = timing::offsetFromKnob (params.release.get(), baseReleaseMs);
                }
            }
            bpmSyncWasOn = true;
        }
        else
        {
            if (bpmSyncWasOn)
            {
                baseAttackMs = params.attack.get();
                baseHoldMs = params.hold.get();
                baseReleaseMs = params.release.get();
            }
            bpmSyncWasOn = false;
        }
    }

    // The engines were given the settings before the offsets moved; a user edit, a sync mode
    // change or switching sync on must reach the sound now, not at some later change.
    const float offsetsAfter[] { bpmSyncAttackOffset, bpmSyncHoldOffset, bpmSyncReleaseOffset };
    if (! std::equal (std::begin (offsetsBefore), std::end (offsetsBefore), std::begin (offsetsAfter)))
        for (auto& expander : expanders)
            pushSettingsToExpander (*expander);
}

void SorvanelExpanderAudioProcessor::handleTempo()
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;

    if (const auto position = host->getPosition())
    {
        hostIsPlaying = position->getIsPlaying();
        // A host tempo of 0, not a number or endless is no tempo: the last usable one stays.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
            applyHostTempo (*bpm);
    }
}

void SorvanelExpanderAudioProcessor::applyHostTempo (double bpm)
{
    const double old = savedBPM;
    savedBPM = bpm;

    if (bpm != old && old > 0.0 && params.bpmSync.on())
    {
        // Offsets stay the same fraction of the note length.
        const auto scale = (float) (old / bpm);
        bpmSyncAttackOffset = bpmSyncAttackOffset * scale;
        bpmSyncHoldOffset = bpmSyncHoldOffset * scale;
        bpmSyncReleaseOffset = bpmSyncReleaseOffset * scale;
        parameterChanged (juce::String(), 0.0f);
        updateBPMSyncUIParameters();
    }
}

void SorvanelExpanderAudioProcessor::updateTimingParametersForBPMSync()
{
    if (expanders.empty() || ! params.bpmSync.on())
        return;

    auto& engine = *expanders.front();
    engine.updateCoefficients();
    baseAttackMs = engine.effectiveAttackMs;
    baseHoldMs = engine.effectiveHoldMs;
    baseReleaseMs = engine.effectiveReleaseMs;

    float a = baseAttackMs + bpmSyncAttackOffset;
    float h = baseHoldMs + bpmSyncHoldOffset;
    float r = baseReleaseMs + bpmSyncReleaseOffset;

    const float tilt = params.tilt.get();
    if (tilt != 0.0f)
    {
        a *= calculateTiltMultiplierForValue (a, tilt);
        h *= calculateTiltMultiplierForValue (h, tilt);
        r *= calculateTiltMultiplierForValue (r, tilt);
    }

    suppressTimingEcho = true;
    params.attack.set (a);
    params.hold.set (h);
    params.release.set (r);
    suppressTimingEcho = false;
}

void SorvanelExpanderAudioProcessor::updateBPMSyncUIParameters()
{
    if (expanders.empty() || ! params.bpmSync.on())
        return;

    auto& engine = *expanders.front();
    engine.updateCoefficients();

    if (std::abs (bpmSyncAttackOffset) < 0.01f)
        baseAttackMs = engine.effectiveAttackMs;
    if (std::abs (bpmSyncHoldOffset) < 0.01f)
        baseHoldMs = engine.effectiveHoldMs;
    if (std::abs (bpmSyncReleaseOffset) < 0.01f)
        baseReleaseMs = engine.effectiveReleaseMs;

    // Read both values before writing: each write re-enters parameterChanged.
    const float a = baseAttackMs + bpmSyncAttackOffset;
    const float h = baseHoldMs + bpmSyncHoldOffset;
    const float r = baseReleaseMs + bpmSyncReleaseOffset;
    params.attack.set (a);
    params.hold.set (h);
    params.release.set (r);
}

float SorvanelExpanderAudioProcessor::calculateTiltMultiplierForValue (float valueMs, float tilt) const
{
    if (tilt == 0.0f)
        return 1.0f;

    const float bpm = std::max ((float) getEffectiveBPM(), 1.0f);
    const float beatMs = 60000.0f / bpm;
    const float x = beatMs > 0.0f ? valueMs / beatMs : 1.0f;

    int nearest = 0;
    for (int i = 1; i < numTiltNoteValues; ++i)
        if (std::abs (tiltNoteValues[i] - x) < std::abs (tiltNoteValues[nearest] - x))
            nearest = i;

    float moved = x;
    if (tilt < 0.0f && nearest > 0)
        moved = x + (std::abs (tilt) / 100.0f) * (tiltNoteValues[nearest - 1] - x);
    else if (tilt > 0.0f && nearest < numTiltNoteValues - 1)
        moved = x + (tilt / 100.0f) * (tiltNoteValues[nearest + 1] - x);

    if (x == 0.0f)
        return 1.0f; // a zero time has no note value to move along
    return juce::jlimit (0.1f, 10.0f, moved / x);
}
