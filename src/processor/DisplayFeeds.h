#pragma once

#include "dsp/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

/**
    What the editor shows of the audio: the waveform and gain rings, the input peak, the clip
    latch, the knee glow and the engines' gain.

    One writer, one reader, no locks: the audio thread writes (the `write`/`note`/`update`
    calls), the editor's timer on the message thread reads (the copies and getters). The rings
    are guarded by sequence counters the reader checks; every other value is an atomic.
*/
class DisplayFeeds
{
public:
    static constexpr int ringSize = 2048;
    static constexpr int snapshotSize = 1024;

    DisplayFeeds();

    /** Sets the rate the points are stepped for. Not while the audio thread writes. */
    void prepare (double sampleRate) noexcept { currentSampleRate = sampleRate; }

    //==============================================================================================
    // Audio thread.

    /** Adds about 300 points per second of the block's raw input, with the gain shown for them. */
    void writePoints (const juce::AudioBuffer<float>& buffer, float gainDb) noexcept;

    /** The input meter: the block's peak after input gain, falling back by 0.92 per block. */
    void measureInputPeak (float blockPeak) noexcept { inputPeak = std::max (blockPeak, 0.92f * inputPeak); }

    /** Latches the first output over full scale, with the time it happened. */
    void noteOutputPeak (float outputPeak) noexcept;

    /** The knee glow: how close the engine's gain came to the range during the block. */
    void updateKneeGlow (float blockMaxGainDb, float rangeDb) noexcept;

    /** The first engine's gain after a block; the editor never reads the engines themselves. */
    void publishGain (float gainDb) noexcept { publishedGainDb = gainDb; }

    //==============================================================================================
    // Message thread.

    /** The last 1024 waveform points, oldest first. With lookahead on, the waveform (recorded
        before the lookahead delay) is moved back in line with the gain (recorded after it). */
    void copyWaveform (std::vector<float>& destination, bool lookaheadActive) const;

    /** The last 1024 gain points, oldest first. When no copy is clean the destination keeps its
        last good snapshot. */
    void copyGain (std::vector<float>& destination);

    float inputPeakLevel() const noexcept { return inputPeak; }
    float kneeGlowLevel() const noexcept { return kneeGlow; }
    float currentGainDb() const noexcept { return publishedGainDb; }
    bool clipDetected() const noexcept { return clipLatched.load(); }
    juce::int64 clipTimeMs() const noexcept { return clipTime.load(); }
    void acknowledgeClip() noexcept;

private:
    double currentSampleRate = 44100.0;

    // The slots are relaxed atomics, so that a copy overlapping a write is a stale value the
    // sequence check throws away, never a data race.
    std::vector<RelaxedAtomic<float>> waveformHistory;
    std::atomic<int> waveformWriteIndex { 0 };
    float waveformEnvelope = 0.0f;
    std::atomic<int> waveformSequence { 0 };
    std::vector<RelaxedAtomic<float>> gainHistory;
    std::atomic<int> gainWriteIndex { 0 };
    std::atomic<int> gainSequence { 0 };

    // A reader that finds the gain ring at the wrong size resizes it; these two flags keep the
    // writer and that repair apart without either side waiting (each announces itself, then
    // backs off if the other is active).
    std::atomic<bool> gainRingWriterActive { false };
    std::atomic<bool> gainRingRepairActive { false };
    std::array<float, snapshotSize> gainSnapshot {}; // the reader's scratch copy

    RelaxedAtomic<float> inputPeak { 0.0f };
    RelaxedAtomic<float> publishedGainDb { 0.0f };
    std::atomic<bool> clipLatched { false };
    std::atomic<juce::int64> clipTime { 0 };

    // Knee glow (audio thread), published as kneeGlow.
    std::atomic<float> kneeGlow { 0.0f };
    float glowLevel = 0.0f;
    int glowHoldBlocks = 0;
    bool rangeLatched = false;
    int latchHoldBlocks = 0;
    int highRunBlocks = 0;
    int lowRunBlocks = 0;

    friend struct ProcessorInspector; // white-box access for the test suite
};
