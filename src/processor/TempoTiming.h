#pragma once

#include "ParameterHandles.h"
#include "dsp/NoteValues.h"
#include "dsp/RelaxedAtomic.h"

#include <atomic>

namespace juce
{
class XmlElement;
}

/**
    Tempo and note-value timing: the host's and the manual tempo, the base times the time knobs
    are measured from, the tempo-sync offsets, and the reactions that keep knobs, bases, offsets
    and engines agreeing when sync, its mode, the tilt, a time knob or the tempo changes.

    Threads: the host tempo arrives on the audio thread; the reactions run on whichever thread
    changed a parameter (the audio thread for automation, the message thread for the editor and
    presets). Every value is a relaxed atomic of its own, as each is read alone.
*/
class TempoTiming
{
public:
    /** What the reactions need of the engines; the processor provides it. */
    struct Engines
    {
        virtual ~Engines() = default;
        /** True while prepared engines exist. */
        virtual bool present() const = 0;
        /** Every engine takes the current settings. */
        virtual void takeSettings() = 0;
        /** The times the first engine runs on now. Only while present(). */
        virtual notes::Times<float> runningTimes() = 0;
        /** The times an engine given the current settings would run on, prepared or not. */
        virtual notes::Times<float> timesForCurrentSettings() = 0;
    };

    TempoTiming (const ParameterHandles& params, Engines& engines);

    //==============================================================================================
    // Tempo.
    double hostBpm() const noexcept { return savedBPM; }
    void setHostBpm (double bpm) noexcept { savedBPM = bpm; }
    double manualBpm() const noexcept { return manualBPM; }
    void setManualBpm (double bpm) noexcept { manualBPM = bpm; }
    /** The tempo field's own tempo is in use rather than the host's. */
    bool isFreeMode() const noexcept { return bpmFreeMode; }
    void setFreeMode (bool manual) noexcept { bpmFreeMode = manual; }
    /** Tells the editor the tempo source changed (see takeTempoModeChange). */
    void announceTempoModeChange() noexcept { tempoModeChanged = true; }
    double effectiveBpm() const noexcept { return bpmFreeMode ? manualBPM.load() : savedBPM.load(); }
    bool hostIsPlaying() const noexcept { return hostPlaying; }
    void setHostPlaying (bool playing) noexcept { hostPlaying = playing; }
    /** True once after the tempo source changed; clears itself. */
    bool takeTempoModeChange() noexcept { return tempoModeChanged.exchange (false); }

    /** The play head's tempo, once per block (audio thread). True when a change of tempo in
        tempo sync rescaled the offsets: the engines and knobs then follow. */
    bool setHostTempo (double bpm);

    //==============================================================================================
    // Times.
    notes::Times<float> offsets() const noexcept { return { attackOffset, holdOffset, releaseOffset }; }
    void setOffsets (notes::Times<float> newOffsets) noexcept;
    notes::Times<float> bases() const noexcept { return { baseAttack, baseHold, baseRelease }; }
    bool syncNoteTimesApplied() const noexcept { return syncPresetApplied; }

    /** The multiplier the tilt gives a time: it moves the time towards the next shorter (tilt
        below 0) or longer note value, as far as |tilt| percent of the way. */
    float tiltMultiplier (float valueMs, float tilt) const;

    /** Sets the time knobs to the bases plus the offsets, tilted; in tempo sync only. */
    void updateTimingParametersForBPMSync();

    /** Sets the time knobs to the note values plus the offsets after a tempo change. */
    void updateBPMSyncUIParameters();

    /** Sets the sync mode's note times on the knobs, without offsets (the tempo presets). */
    void applySyncNoteTimes (int mode);

    //==============================================================================================
    // Reactions, in the order the processor calls them for one parameter change.

    /** Switching sync on leaves the manual tempo; true when it did. */
    bool leaveFreeModeForSync (const juce::String& parameterID, bool syncOn);

    /** Everything else a change means for knobs, bases and offsets. */
    void react (const juce::String& parameterID, float newValue, bool syncOn);

    /** A preset's tree was installed: its times come as shown, without offsets. */
    void presetInstalled();

    /** A state's tree was installed: its times and offsets come as stored. */
    void stateRestored();

    //==============================================================================================
    // Plug-in state: the tempo attributes of a saved state.
    void writeTo (juce::XmlElement& state) const;
    void readFrom (const juce::XmlElement& state);

private:
    const ParameterHandles& params;
    Engines& engines;

    RelaxedAtomic<double> savedBPM { 120.0 };
    RelaxedAtomic<double> manualBPM { 120.0 };
    RelaxedAtomic<bool> bpmFreeMode { false };
    RelaxedAtomic<bool> hostPlaying { false };
    std::atomic<bool> tempoModeChanged { false };

    RelaxedAtomic<float> baseAttack { 10.0f }, baseHold { 0.0f }, baseRelease { 100.0f };
    RelaxedAtomic<float> attackOffset { 0.0f }, holdOffset { 0.0f }, releaseOffset { 0.0f };
    RelaxedAtomic<bool> bpmSyncWasOn { false };
    std::atomic<bool> suppressTimingEcho { false };
    RelaxedAtomic<bool> syncPresetApplied { false };

    void setKnobs (float attack, float hold, float release) const;
    void takeBasesFromKnobs();

    friend struct ProcessorInspector; // white-box access for the test suite
};
