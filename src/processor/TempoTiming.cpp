#include "TempoTiming.h"

#include "InputGuard.h"

#include <cfloat>
#include <cmath>
#include <optional>

namespace
{
const juce::Identifier savedBPMAttribute { "savedBPM" };
const juce::Identifier manualBPMAttribute { "manualBPM" };
const juce::Identifier bpmFreeModeAttribute { "bpmFreeMode" };
const juce::Identifier attackOffsetAttribute { "bpmSyncAttackOffset" };
const juce::Identifier holdOffsetAttribute { "bpmSyncHoldOffset" };
const juce::Identifier releaseOffsetAttribute { "bpmSyncReleaseOffset" };

/** The tempo-sync offset a time knob shows against its note-value base. The knobs step by
    0.01 ms, so a difference below that is the knob's rounding of the note value, not an offset. */
float offsetFromKnob (float shownMs, float baseMs) noexcept
{
    const float offset = shownMs - baseMs;
    return std::abs (offset) < 0.01f ? 0.0f : offset;
}

// A tempo is usable only as a finite number above 0; anything else counts as absent, because
// the editor divides by it.
std::optional<double> readTempo (const juce::XmlElement& root, const juce::Identifier& name)
{
    if (! root.hasAttribute (name))
        return std::nullopt;

    const auto bpm = inputguard::parseNumber (root.getStringAttribute (name), false).value_or (0.0);
    if (std::isfinite (bpm) && bpm > 0.0)
        return bpm;
    return std::nullopt;
}

// Offsets are written widened to 64-bit; one that does not fit a finite float reads as 0.
float readOffset (const juce::XmlElement& root, const juce::Identifier& name)
{
    const auto offset = inputguard::parseNumber (root.getStringAttribute (name), false).value_or (0.0);
    return std::isfinite (offset) && std::abs (offset) <= (double) FLT_MAX ? (float) offset : 0.0f;
}
} // namespace

TempoTiming::TempoTiming (const ParameterHandles& handles, Engines& engineAccess) : params (handles), engines (engineAccess)
{
}

bool TempoTiming::setHostTempo (double bpm)
{
    const double old = savedBPM;
    savedBPM = bpm;

    if (bpm != old && old > 0.0 && params.bpmSync.on())
    {
        // Offsets stay the same fraction of the note length.
        const auto scale = (float) (old / bpm);
        attackOffset = attackOffset * scale;
        holdOffset = holdOffset * scale;
        releaseOffset = releaseOffset * scale;
        return true;
    }
    return false;
}

void TempoTiming::setOffsets (notes::Times<float> newOffsets) noexcept
{
    attackOffset = newOffsets.attack;
    holdOffset = newOffsets.hold;
    releaseOffset = newOffsets.release;
}

void TempoTiming::setKnobs (float attack, float hold, float release) const
{
    params.attack.set (attack);
    params.hold.set (hold);
    params.release.set (release);
}

void TempoTiming::takeBasesFromKnobs()
{
    baseAttack = params.attack.get();
    baseHold = params.hold.get();
    baseRelease = params.release.get();
}

bool TempoTiming::leaveFreeModeForSync (const juce::String& parameterID, bool syncOn)
{
    if (parameterID == paramids::bpmSync && syncOn && bpmFreeMode)
    {
        setFreeMode (false);
        announceTempoModeChange();
        return true;
    }
    return false;
}

void TempoTiming::react (const juce::String& parameterID, float newValue, bool syncOn)
{
    const bool haveExpander = engines.present();

    if ((parameterID == paramids::bpmSync || parameterID.isEmpty()) && haveExpander && ! syncOn)
        takeBasesFromKnobs();

    if (parameterID == paramids::bpmSyncMode && haveExpander && syncOn)
    {
        updateTimingParametersForBPMSync();
        attackOffset = 0.0f;
        holdOffset = 0.0f;
        releaseOffset = 0.0f;
    }

    if (parameterID == paramids::tilt)
    {
        float a = baseAttack, h = baseHold, r = baseRelease;
        if (syncOn)
        {
            a += attackOffset;
            h += holdOffset;
            r += releaseOffset;
        }
        if (newValue != 0.0f)
        {
            a *= tiltMultiplier (a, newValue);
            h *= tiltMultiplier (h, newValue);
            r *= tiltMultiplier (r, newValue);
        }
        setKnobs (a, h, r);
    }

    const bool isAttack = parameterID == paramids::attack, isHold = parameterID == paramids::hold,
               isRelease = parameterID == paramids::release;
    if ((isAttack || isHold || isRelease) && ! suppressTimingEcho.load())
    {
        if (syncOn)
        {
            if (isAttack)
                attackOffset = params.attack.get() - baseAttack;
            else if (isHold)
                holdOffset = params.hold.get() - baseHold;
            else
                releaseOffset = params.release.get() - baseRelease;
        }
        else if (params.tilt.get() == 0.0f)
        {
            takeBasesFromKnobs();
        }
    }

    if (parameterID == paramids::bpmSync)
    {
        if (syncOn)
        {
            if (! bpmSyncWasOn)
            {
                attackOffset = 0.0f;
                holdOffset = 0.0f;
                releaseOffset = 0.0f;
                syncPresetApplied = false;
                bpmSyncWasOn = true;

                // The engines now run on note values: the bases and the knobs follow them, so
                // what is shown is what is heard and later edits are offsets from the notes.
                engines.takeSettings();
                updateTimingParametersForBPMSync();
                if (engines.present())
                {
                    // A tilt moved the shown times off the notes: the engines take them too.
                    attackOffset = offsetFromKnob (params.attack.get(), baseAttack);
                    holdOffset = offsetFromKnob (params.hold.get(), baseHold);
                    releaseOffset = offsetFromKnob (params.release.get(), baseRelease);
                }
            }
            bpmSyncWasOn = true;
        }
        else
        {
            if (bpmSyncWasOn)
                takeBasesFromKnobs();
            bpmSyncWasOn = false;
        }
    }
}

void TempoTiming::updateTimingParametersForBPMSync()
{
    if (! engines.present() || ! params.bpmSync.on())
        return;

    const auto notesNow = engines.runningTimes();
    baseAttack = notesNow.attack;
    baseHold = notesNow.hold;
    baseRelease = notesNow.release;

    float a = baseAttack + attackOffset;
    float h = baseHold + holdOffset;
    float r = baseRelease + releaseOffset;

    const float tilt = params.tilt.get();
    if (tilt != 0.0f)
    {
        a *= tiltMultiplier (a, tilt);
        h *= tiltMultiplier (h, tilt);
        r *= tiltMultiplier (r, tilt);
    }

    suppressTimingEcho = true;
    setKnobs (a, h, r);
    suppressTimingEcho = false;
}

void TempoTiming::updateBPMSyncUIParameters()
{
    if (! engines.present() || ! params.bpmSync.on())
        return;

    const auto notesNow = engines.runningTimes();
    if (std::abs (attackOffset) < 0.01f)
        baseAttack = notesNow.attack;
    if (std::abs (holdOffset) < 0.01f)
        baseHold = notesNow.hold;
    if (std::abs (releaseOffset) < 0.01f)
        baseRelease = notesNow.release;

    // Read all values before writing: each write re-enters the reactions.
    const float a = baseAttack + attackOffset;
    const float h = baseHold + holdOffset;
    const float r = baseRelease + releaseOffset;
    setKnobs (a, h, r);
}

void TempoTiming::applySyncNoteTimes (int mode)
{
    params.bpmSyncMode.set ((float) mode);

    const auto times = notes::syncTimes (notes::quarterNoteMs (effectiveBpm()), mode);
    params.attack.set ((float) times.attack);
    params.hold.set ((float) times.hold);
    params.release.set ((float) times.release);

    attackOffset = 0.0f;
    holdOffset = 0.0f;
    releaseOffset = 0.0f;
    syncPresetApplied = true;

    updateTimingParametersForBPMSync();
    updateBPMSyncUIParameters();

    syncPresetApplied = true;
}

float TempoTiming::tiltMultiplier (float valueMs, float tilt) const
{
    if (tilt == 0.0f)
        return 1.0f;

    const float bpm = std::max ((float) effectiveBpm(), 1.0f);
    const float beatMs = 60000.0f / bpm;
    const float x = beatMs > 0.0f ? valueMs / beatMs : 1.0f;

    const auto& table = notes::table;
    const int count = (int) table.size();
    int nearest = 0;
    for (int i = 1; i < count; ++i)
        if (std::abs (table[(size_t) i].beats - x) < std::abs (table[(size_t) nearest].beats - x))
            nearest = i;

    float moved = x;
    if (tilt < 0.0f && nearest > 0)
        moved = x + (std::abs (tilt) / 100.0f) * (table[(size_t) nearest - 1].beats - x);
    else if (tilt > 0.0f && nearest < count - 1)
        moved = x + (tilt / 100.0f) * (table[(size_t) nearest + 1].beats - x);

    if (x == 0.0f)
        return 1.0f; // a zero time has no note value to move along
    return juce::jlimit (0.1f, 10.0f, moved / x);
}

void TempoTiming::presetInstalled()
{
    // A preset brings its times as they were shown; it carries no offsets. In tempo sync the
    // bases are the note values at the current tempo and the offsets whatever the stored times
    // add to them, so knobs and engines agree on exactly the stored times.
    const bool syncOn = params.bpmSync.on();
    bpmSyncWasOn = syncOn;
    const float attack = params.attack.get();
    const float hold = params.hold.get();
    const float release = params.release.get();
    attackOffset = 0.0f;
    holdOffset = 0.0f;
    releaseOffset = 0.0f;
    baseAttack = attack;
    baseHold = hold;
    baseRelease = release;

    if (syncOn)
    {
        const auto noteTimes = engines.timesForCurrentSettings();
        baseAttack = noteTimes.attack;
        baseHold = noteTimes.hold;
        baseRelease = noteTimes.release;
        attackOffset = offsetFromKnob (attack, baseAttack);
        holdOffset = offsetFromKnob (hold, baseHold);
        releaseOffset = offsetFromKnob (release, baseRelease);
    }
}

void TempoTiming::stateRestored()
{
    // The timing bookkeeping the held-back reactions would have kept: the sync switch as it now
    // stands, and bases that the restored times and offsets are measured against.
    const bool syncOn = params.bpmSync.on();
    bpmSyncWasOn = syncOn;
    const float attack = params.attack.get();
    const float hold = params.hold.get();
    const float release = params.release.get();
    baseAttack = syncOn ? attack - attackOffset : attack;
    baseHold = syncOn ? hold - holdOffset : hold;
    baseRelease = syncOn ? release - releaseOffset : release;
}

void TempoTiming::writeTo (juce::XmlElement& state) const
{
    state.setAttribute (savedBPMAttribute, savedBPM.load());
    state.setAttribute (manualBPMAttribute, manualBPM.load());
    state.setAttribute (bpmFreeModeAttribute, bpmFreeMode ? "1" : "0");
    state.setAttribute (attackOffsetAttribute, (double) attackOffset.load());
    state.setAttribute (holdOffsetAttribute, (double) holdOffset.load());
    state.setAttribute (releaseOffsetAttribute, (double) releaseOffset.load());
}

void TempoTiming::readFrom (const juce::XmlElement& state)
{
    if (const auto bpm = readTempo (state, savedBPMAttribute))
        savedBPM = *bpm;
    manualBPM = readTempo (state, manualBPMAttribute).value_or (120.0);
    bpmFreeMode = state.getIntAttribute (bpmFreeModeAttribute, 0) != 0;

    attackOffset = readOffset (state, attackOffsetAttribute);
    holdOffset = readOffset (state, holdOffsetAttribute);
    releaseOffset = readOffset (state, releaseOffsetAttribute);
    syncPresetApplied = false;
}
