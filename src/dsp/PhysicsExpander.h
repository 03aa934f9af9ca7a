#pragma once

#include "HalfBandOversampler.h"
#include "RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/**
    One channel's gain engine: an upward expander whose gain (in dB) follows a static curve with
    knee and range, shaped by the physics mode, smoothed by hold, attack and release and, in the
    F=ma modes, driven through a mass-spring-damper model before it is applied.

    Settings are written by the processor from any thread while the audio thread runs
    processInternal(); each one is an independent relaxed atomic. Everything else is engine state
    owned by the audio thread.
*/
class PhysicsExpander
{
public:
    PhysicsExpander() = default;

    /** Builds the oversampler for this sample rate, so that switching factors later never
        allocates. Call on a non-real-time thread before processing. */
    void prepare (double newSampleRate);

    /** Derives the effective times and the attack and release coefficients from the settings. */
    void updateCoefficients() noexcept;

    /** Applies a pending change of the oversampling factor. Real-time safe once prepared. */
    void updateOversamplingIfNeeded() noexcept;

    /** Processes one channel in place. With oversampled set, the samples run at the oversampled
        rate and numSamples counts oversampled samples. */
    void processInternal (float* samples, int numSamples, bool oversampled) noexcept;

    /** Processes two channels at once, exactly as two processInternal() calls would. Their
        recursions are independent, so running them side by side lets the CPU overlap them. */
    static void processInternalPair (PhysicsExpander& first, float* firstSamples, PhysicsExpander& second,
                                     float* secondSamples, int numSamples, bool oversampled) noexcept;

    /** Sets the physics mode. A different mode clears the transient, hold and physical state;
        the clearing happens on the audio thread at the start of the next block, so a writer on
        another thread never races the running block. */
    void setPhysicsMode (int newMode) noexcept;

    /** Clears the transient, hold and physical state now. Audio thread (or no processing). */
    void clearModeState() noexcept;

    /** The largest base-rate block the oversampler accepts in one call. */
    int getMaxOversamplingBlock() const noexcept { return maxOversamplingBlock; }

    //==============================================================================================
    // The engine's own path: its detector high-pass and its oversampler.

    /** Designs the detector high-pass (second-order Butterworth, bilinear transform) for the base
        and the oversampled rate; 0 Hz or less switches it off. Any thread. */
    void setDetectorHighPass (float cutoffHz) noexcept;

    /** The detector high-pass at the base rate, for a detector that listens ahead of the engine. */
    struct HighPass
    {
        float b0, b1, b2, a1, a2; // b0 == 0: no filter
    };
    HighPass detectorHighPass() const noexcept { return { hpfB0, hpfB1, hpfB2, hpfA1, hpfA2 }; }

    /** Asks for an oversampling factor (1, 4 or 8); the audio thread applies it with
        updateOversamplingIfNeeded(). Any thread. */
    void requestOversampling (int factor) noexcept;

    /** True while the audio runs through the oversampler. */
    bool runsOversampled() const noexcept { return oversampler != nullptr && currentOversamplingFactor >= 2; }

    /** The delay the oversampler adds when it runs, in base-rate samples. */
    int oversamplerLatency() const noexcept { return oversampler == nullptr ? 0 : (int) oversampler->getLatencyInSamples(); }

    /** Restarts the oversampler's filters from silence (after the audio stood still). */
    void restartOversampler() noexcept;

    /** Processes one channel of base-rate audio in place, through the oversampler when it runs. */
    void process (float* samples, int numSamples) noexcept;

    /** Processes two channels in place, exactly as two process() calls would; both must run
        oversampled or both not. */
    static void processPair (PhysicsExpander& first, float* firstSamples, PhysicsExpander& second, float* secondSamples,
                             int numSamples) noexcept;

    /** Starts a block: the block's largest gain is measured anew. */
    void beginBlock() noexcept { blockMaxGainDb = 0.0f; }

    /** The level the lookahead detector sees coming (linear peak), or below 0 for none. */
    void setLookaheadLevel (float level) noexcept
    {
        lookaheadLevel = level;
        lookaheadLevelValid = level >= 0.0f;
    }

    static constexpr float massTable[4] { 0.0f, 0.2f, 0.8f, 2.0f };

    //==============================================================================================
    // Settings, written by the processor.
    RelaxedAtomic<float> thresholdDb { -20.0f };
    RelaxedAtomic<float> ratio { 2.0f };
    RelaxedAtomic<float> attackMs { 10.0f };
    RelaxedAtomic<float> releaseMs { 100.0f };
    RelaxedAtomic<float> holdMs { 0.0f };
    RelaxedAtomic<bool> holdOff { false }; // no hold at all, in manual and tempo-synced timing alike
    RelaxedAtomic<float> kneeDb { 2.0f };
    RelaxedAtomic<float> rangeDb { 20.0f };
    RelaxedAtomic<int> physicsMode { 2 };
    RelaxedAtomic<double> tempoFactor { 1.0 };
    RelaxedAtomic<int> bpmSyncMode { 0 };
    RelaxedAtomic<bool> bpmSync { false };
    RelaxedAtomic<float> safetyPercent { 0.0f };
    RelaxedAtomic<float> lookaheadLevel { -1.0f };
    RelaxedAtomic<bool> lookaheadLevelValid { false };
    RelaxedAtomic<float> stabilityPercent { 0.0f };
    RelaxedAtomic<float> scHpfHz { 0.0f };

    // Detector filter memory and coefficients (hpfB0 == 0 means no filter).
    float hpfX1 = 0.0f, hpfX2 = 0.0f, hpfY1 = 0.0f, hpfY2 = 0.0f;
    RelaxedAtomic<float> hpfB0 { 0.0f }, hpfB1 { 0.0f }, hpfB2 { 0.0f }, hpfA1 { 0.0f }, hpfA2 { 0.0f };
    // The same filter for the oversampled rate, where the detector then runs.
    RelaxedAtomic<float> hpfOversampledB0 { 0.0f }, hpfOversampledB1 { 0.0f }, hpfOversampledB2 { 0.0f },
        hpfOversampledA1 { 0.0f }, hpfOversampledA2 { 0.0f };

    float smoothedTargetDb = 0.0f;
    float lastStaticTargetDb = 0.0f;
    float jumpThresholdDb = 4.0f; // a target jump this large counts as sudden
    bool suddenJump = false;

    RelaxedAtomic<float> attackOffsetMs { 0.0f }, holdOffsetMs { 0.0f }, releaseOffsetMs { 0.0f };
    RelaxedAtomic<float> forceMultiplier { 1.0f };
    RelaxedAtomic<float> damping { 1.0f };

    RelaxedAtomic<int> currentOversamplingFactor { 1 };
    RelaxedAtomic<int> requestedOversamplingFactor { 1 };
    std::unique_ptr<HalfBandOversampler> oversampler;
    RelaxedAtomic<int> oversamplingLatency { 0 };
    std::atomic<bool> oversamplingChangePending { false };

    RelaxedAtomic<double> sampleRate { 44100.0 };

    //==============================================================================================
    // Engine state.
    RelaxedAtomic<float> currentGainDb { 0.0f }; // read by the editor's displays
    float envelopeDb = 0.0f;
    float blockMaxGainDb = 0.0f;
    RelaxedAtomic<float> attackCoeff { 0.0f }, releaseCoeff { 0.0f };
    float holdTimerMs = 0.0f;
    float heldGainDb = 0.0f;
    float lastTransientLevelDb = -100.0f;
    bool transientActive = false;
    float transientValueDb = 0.0f;
    RelaxedAtomic<float> mass { 0.8f };
    float velocity = 0.0f;
    float position = 0.0f;
    float appliedGain = 1.0f;
    RelaxedAtomic<float> effectiveAttackMs { 10.0f }, effectiveHoldMs { 0.0f }, effectiveReleaseMs { 100.0f };
    int decimationCounter = 0;

private:
    // The settings one call works with, taken once so a block sees a consistent set.
    struct BlockSettings
    {
        float threshold, ratioMinusOne, kneeWidth, range;
        int mode;
        float curveExponent, curveCap; // the mode's shaping: g * t^exponent, at most cap
        bool shaped;                   // modes 1 to 3 shape the curve with the exponent
        float safety, stability, force, damp, dampingMix, dampingFactor, massNow;
        float attackCoeff, releaseCoeff, holdMs, releaseMs, stepMs, fs;
        float inverseFs, inverseMass, band; // derived once per call for the model's inner loop
        float jumpThresholdDb;

        // Per-step factors of the model, each a time constant: the values below are those of
        // a gain computation at 44.1 kHz raised to the power 44100 / (computations per second).
        double stepScale;         // 44100 / computations per second
        float stabilityCoeff;     // 0.999 * stability
        float holdDecay;          // 0.999: an expired hold lets go of the held gain
        float transientDecay;     // 0.9995 - m * (0.9995 - 0.99)
        float glideCoeff;         // 0.99 - 0.05 * m
        float dampingFactor44;    // the velocity damping as at 44.1 kHz
        float forcedDamping;      // the damping under a large error with a force above 1
        float springLeak;         // 0.001: the mass's pull towards the envelope
        float overshootPull;      // 0.1 * (damping - 1)
        float smoothingCoeff;     // 0.999 per output sample (at the rate the samples run)
        float smoothingIn;        // 1 - smoothingCoeff
        float safetyAttackCoeff;  // the attack on a safety event: attackCoeff^(1 + safety / 100)

        // Damping 1, safety off and force at most 1 (the defaults): the transients cannot change
        // the gain, so the recursion is the envelope and the spring alone, computed for both
        // channels at once; the input-only parts run before it, the transients alongside.
        bool plain;
        bool physics; // the mass-spring-damper runs (modes 1 to 3 with a mass)
    };

    // The recursive state, held in locals (registers) while a chunk is computed.
    struct Motion
    {
        float smoothedTargetDb, lastStaticTargetDb, holdTimerMs, heldGainDb, lastTransientLevelDb, transientValueDb;
        float envelopeDb, velocity, position, blockMaxGainDb;
        bool suddenJump, transientActive;
    };

    Motion loadMotion() const noexcept;
    void storeMotion (const Motion&) noexcept;

    template <int numEngines>
    static void processGroup (PhysicsExpander* const* engines, float* const* samples, int numSamples,
                              bool oversampled) noexcept;

    // The recursion of one chunk for engines on the plain path (one or two, see BlockSettings),
    // with the transient state machine alongside.
    void plainTargets (const BlockSettings&, Motion&, int count) noexcept;
    static void plainRecursion (PhysicsExpander* const* engines, const BlockSettings* settings, Motion* motion,
                                int numEngines, int count) noexcept;

    // The recursion of one chunk for the other engines: the targets (with the safety events) are
    // worked out ahead, the recursion is compiled for the combination of features in use.
    void generalTargets (const BlockSettings&, Motion&, int count) noexcept;
    template <bool damped, bool physics>
    static void generalRecursion (PhysicsExpander* const* engines, const BlockSettings* settings, Motion* motion,
                                  int numEngines, int count) noexcept;
    template <bool damped, bool physics>
    static float generalStep (const BlockSettings&, Motion&, float level, float g, bool safetyEvent) noexcept;

    // Everything the block settings are derived from.
    struct SettingsInputs
    {
        float threshold, ratio, knee, range, force, safety, stability, damping, mass, attack, release, hold, releaseMs, jump;
        double rate;
        int mode, factor;
        bool oversampled;
    };

    BlockSettings takeSettings (bool oversampled) noexcept;
    static BlockSettings deriveSettings (const SettingsInputs&) noexcept;
    int gatherDetector (const float* samples, int start, int numSamples, int decimation, bool oversampled, int& end) noexcept;
    void finishChunk (int count) noexcept;
    void applyGains (const BlockSettings&, float* samples, int start, int end, int count, int decimation) noexcept;
    static float staticGain (const BlockSettings&, float level, float width) noexcept;
    void staticCurveBlock (const BlockSettings&, int count) noexcept;
    static float physicalModel (const BlockSettings&, Motion&, float smoothed, bool safetyEvent) noexcept;
    static float forcedDampingFactor (const BlockSettings&, float force) noexcept;

    int maxOversamplingBlock = 1000;
    SettingsInputs lastInputs {};
    BlockSettings lastSettings {};
    bool lastSettingsValid = false;
    std::atomic<bool> modeStatePending { false };
    float currentTargetGain = 1.0f; // linear target of currentGainDb

    // Scratch for one chunk of gain computations, sized so that no call allocates.
    static constexpr int chunkSize = 256;
    alignas (32) float chunkLevels[chunkSize] {};
    alignas (32) float chunkHardTargets[chunkSize] {};
    alignas (32) float chunkCurveGains[chunkSize] {};
    alignas (32) float chunkLinearGains[chunkSize] {};
    alignas (32) float chunkGains[chunkSize] {};
    alignas (32) float chunkTargets[chunkSize] {};
    const float* targetsInUse = chunkTargets; // chunkTargets, or chunkCurveGains when nothing changes them
    bool chunkEvents[chunkSize] {}; // a safety event at this computation
    int chunkFirst = 0; // the sample of the chunk's first computation; the others follow every `decimation` samples

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhysicsExpander)
};
