#pragma once

#include "ParameterHandles.h"
#include "dsp/RelaxedAtomic.h"

#include <atomic>
#include <functional>

/**
    The automatic makeup gain and the automatic threshold analysis.

    The makeup measures how far the expander raised the level and sets the makeup to take most of
    it back; the threshold analysis walks threshold (and, "intelligent", ratio and makeup) until
    the gain uses most of the range. Both write their results to the parameters, so hosts see them
    as automation.

    Audio thread: updateMakeup() and runThresholdAnalysis(), once per block. startOrCancel() and
    stop() run on whichever thread switched "autoThreshold" (a host's automation, the editor, a
    restore); the state they hand over is published last through an atomic.
*/
class AutoAnalysis
{
public:
    explicit AutoAnalysis (const ParameterHandles& params);

    /** The clock both measurements time themselves by, in seconds. Set before processing. */
    void setClock (std::function<double()> secondsClock) { clock = std::move (secondsClock); }

    /** The makeup for this block, in dB: the parameter's, or the running estimate while the
        automatic makeup measures. Audio thread. */
    float updateMakeup (double inputRms, double outputRms);

    /** One block of the threshold analysis, given the block's input level and the engine's gain. */
    void runThresholdAnalysis (double inputRms, float currentGainDb);

    /** "autoThreshold" was switched: starts the analysis, or cancels it and puts back the values
        it started from. */
    void startOrCancel (bool switchedOn);

    /** Ends the analysis without putting anything back. Any thread. */
    void stop() noexcept;

    //==============================================================================================
    // What the analysis is doing, for the displays and the tests.
    float effectiveMakeupDb() const noexcept { return makeupInUse.load(); }
    int state() const noexcept { return thresholdState.load(); }
    bool running() const noexcept { return thresholdRunning; }
    bool measuringMakeup() const noexcept { return makeupMeasuring; }
    int makeupBlocks() const noexcept { return makeupBlockCount.load(); }
    float makeupEstimateDb() const noexcept { return makeupEstimate; }
    int thresholdBlocks() const noexcept { return startPending() ? 0 : thresholdBlockCounter.load(); }
    float targetThresholdDb() const noexcept { return startPending() ? startThreshold : targetThreshold; }
    float analysisRangeDb() const noexcept { return startRange; }
    float savedThresholdDb() const noexcept { return savedThreshold; }
    float savedRatio() const noexcept { return savedRatioValue; }
    float savedMakeupDb() const noexcept { return savedMakeup; }
    float smoothedInputDb() const noexcept { return startPending() ? -100.0f : smoothedInput.load(); }

private:
    double secondsNow() const;
    bool startPending() const noexcept { return startGeneration.load() != adoptedGeneration.load(); }
    void finishMakeup();
    void resetGainStatistics() noexcept;
    void updateGainStatistics (float gainDb) noexcept;
    static void moveNormalisedTowards (const ParameterHandle& param, float target, float fraction);

    const ParameterHandles& params;
    std::function<double()> clock;

    // Automatic makeup (audio thread; the estimate in use is read by the editor).
    bool makeupMeasuring = false;
    float makeupEstimate = 0.0f;
    std::atomic<float> makeupInUse { 0.0f };
    std::atomic<int> makeupBlockCount { 0 };
    double makeupStartSeconds = 0.0;

    // Threshold analysis: 0 off, 1 ratio ramp, 2 measuring, 3 adjusting, 4 finishing.
    std::atomic<int> thresholdState { 0 };
    RelaxedAtomic<bool> thresholdRunning { false };
    double thresholdStartSeconds = 0.0;
    std::atomic<int> thresholdBlockCounter { 0 };
    // A start hands its starting point over through these (see startOrCancel).
    RelaxedAtomic<float> startRange { 0.0f }, startThreshold { 0.0f }, startRatio { 0.0f };
    RelaxedAtomic<double> startSeconds { 0.0 };
    std::atomic<int> startGeneration { 0 };
    RelaxedAtomic<int> adoptedGeneration { 0 };

    // The walk (audio thread; the getters above read some of it for the displays and tests).
    float analysisRange = 0.0f;
    RelaxedAtomic<float> targetThreshold { 0.0f };
    float targetRatio = 0.0f;
    float savedThreshold = -20.0f;
    float savedRatioValue = 4.0f;
    float savedMakeup = 0.0f;
    float peakGainDb = 0.0f;
    RelaxedAtomic<float> smoothedInput { -100.0f };
    float minGainDb = 100.0f;
    float maxGainDb = -100.0f;
    int gainSampleCount = 0;
    int nearRangeCount = 0;
    float gainSum = 0.0f;

    friend struct ProcessorInspector; // white-box access for the test suite
};
