#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class SorvanelExpanderAudioProcessor;
class PresetManager;
struct ViewOptions;

/**
    Everything the editor may see and do of the processor, and nothing more: the parameter tree
    for attachments, read-only display feeds, the view options, the tempo commands, the preset
    library and the one call that installs a preset's tree.

    Message thread. The feeds are published by the audio thread and safe to read at any time,
    also while a host prepares or releases the processor.
*/
class EditorBridge
{
public:
    explicit EditorBridge (SorvanelExpanderAudioProcessor& owner) noexcept : processor (owner) {}

    /** The tree the attachments bind to. Parameters are written through their objects. */
    juce::AudioProcessorValueTreeState& parameters() const noexcept;

    //==============================================================================================
    // Display feeds (read-only).
    void copyWaveform (std::vector<float>& destination) const;
    void copyGainHistory (std::vector<float>& destination) const;
    float inputPeakLevel() const noexcept;
    float effectiveMakeupDb() const noexcept;
    float kneeGlowLevel() const noexcept;
    /** The first engine's gain as the audio thread last published it, in dB. */
    float currentGainDb() const noexcept;
    /** True once the output went over full scale, until the editor acknowledges it. */
    bool clipDetected() const noexcept;
    juce::int64 clipTimeMs() const noexcept;
    void acknowledgeClip() noexcept;
    /** Counts tree installs (state restore, preset load, A/B swap), and the range the last one brought. */
    int treeInstallCount() const noexcept;
    float rangeOfLastInstall() const noexcept;

    //==============================================================================================
    // The editor's view options, kept with the plug-in state.
    ViewOptions& viewOptions() const noexcept;

    //==============================================================================================
    // Tempo.
    double effectiveBpm() const noexcept;
    /** The host's last usable tempo. */
    double hostBpm() const noexcept;
    /** Whether the host's transport played during the last block. */
    bool hostIsPlaying() const noexcept;
    /** True once after the tempo source was switched here or by switching tempo sync on; clears
        itself. A restore sets the source without it (the editor compares tempoIsManual()). */
    bool takeTempoModeChange() noexcept;
    bool tempoIsManual() const noexcept;
    void setTempoManual (bool manual);
    double manualBpm() const noexcept;
    void setManualBpm (double bpm);
    /** Sets the sync mode's note times on the time knobs, without offsets. */
    void applySyncNoteTimes (int mode);
    bool syncNoteTimesApplied() const noexcept;

    //==============================================================================================
    // Presets.
    PresetManager& presets() const;
    bool hasPresets() const noexcept;
    /** Installs a preset's or an A/B slot's tree as every preset load does. */
    void installPresetTree (const juce::ValueTree& tree) const;
    /** The preset name a restored state carried, handed over once. */
    juce::String takePendingPresetName() const;

private:
    SorvanelExpanderAudioProcessor& processor;
};
