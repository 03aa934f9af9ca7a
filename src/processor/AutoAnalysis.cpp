#include "AutoAnalysis.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
// Level of an RMS value in dB, -100 for silence (and for anything that is not a positive sum).
float levelDb (double rms) noexcept
{
    const double sum = rms + 1e-10;
    return sum > 0.0 ? std::max ((float) (20.0 * std::log10 (sum)), -100.0f) : -100.0f;
}

constexpr float loudEnoughDb = -40.0f;          // quieter blocks are not measured
constexpr int autoGainBlocks = 215;             // measured blocks that end a makeup measurement
constexpr double autoGainSeconds = 10.0;        // or this long, measured or not
constexpr double analysisSeconds = 25.0;        // the threshold analysis finishes after this
constexpr int measuringBlocks = 50;             // blocks of plain measurement before adjusting
constexpr int adjustingBlockLimit = 2400;       // the adjusting phase gives up after this many
} // namespace

//==================================================================================================
AutoAnalysis::AutoAnalysis (const ParameterHandles& handles)
    : params (handles), clock ([] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; })
{
}

double AutoAnalysis::secondsNow() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

float AutoAnalysis::updateMakeup (double inputRms, double outputRms)
{
    if (! params.autoGain.on())
    {
        makeupMeasuring = false;
        makeupBlockCount = 0;
        const float makeup = params.makeupGain.get();
        makeupInUse = makeup;
        return makeup;
    }

    const double now = secondsNow();

    if (! makeupMeasuring)
    {
        makeupEstimate = params.makeupGain.get();
        makeupBlockCount = 0;
        makeupStartSeconds = now;
        makeupMeasuring = true;
    }

    const float inputDb = levelDb (inputRms);
    if (inputDb > loudEnoughDb)
    {
        // The expander raised the level by (O - I); makeup moves towards most of the way back.
        const float delta = juce::jlimit (-24.0f, 24.0f, (inputDb - levelDb (outputRms)) * 0.85f);
        if (delta > makeupEstimate)
            makeupEstimate = 0.92f * makeupEstimate + 0.08f * delta;
        else
            makeupEstimate = 0.85f * makeupEstimate + 0.15f * delta;
        ++makeupBlockCount;
    }

    const float estimate = makeupEstimate;

    if (makeupBlockCount.load() >= autoGainBlocks || now - makeupStartSeconds >= autoGainSeconds)
        finishMakeup();

    makeupInUse = estimate;
    return estimate;
}

void AutoAnalysis::finishMakeup()
{
    const float estimate = makeupEstimate;
    params.autoGain.set (0.0f);
    params.makeupGain.set (estimate);
    makeupBlockCount = 0;
    makeupMeasuring = false;
}

//==================================================================================================
void AutoAnalysis::startOrCancel (bool switchedOn)
{
    if (switchedOn)
    {
        if (thresholdRunning)
            return;

        savedThreshold = params.threshold.get();
        savedRatioValue = params.ratio.get();
        savedMakeup = params.makeupGain.get();
        float range = params.range.get();
        float threshold = savedThreshold, ratio = savedRatioValue;

        const bool intelligent = params.intAuto.on();
        if (intelligent)
        {
            // Start from a neutral point: no expansion below 0 dB, a gentle ratio, and the
            // whole range taken back by the makeup until the walk finds the real threshold.
            if (range < 0.1f)
            {
                range = 3.0f;
                params.range.set (3.0f);
            }
            params.threshold.set (0.0f);
            params.ratio.set (2.0f);
            params.makeupGain.set (-range);
            threshold = 0.0f;
            ratio = 2.0f;
        }

        // The walk's own state belongs to the audio thread, which may still be inside a block of
        // an analysis cancelled a moment ago: it takes the starting point over at its next block.
        startRange = range;
        startThreshold = threshold;
        startRatio = ratio;
        startSeconds = secondsNow();
        startGeneration.fetch_add (1);
        thresholdRunning = true;

        // Published last: the audio thread starts only on fully prepared fields.
        thresholdState.exchange (intelligent ? 2 : (savedRatioValue < 2.0f ? 1 : 2));
        return;
    }

    if (thresholdRunning && thresholdState.load() != 0)
    {
        // A cancel: the user gets back what they had before the analysis.
        params.threshold.set (savedThreshold);
        params.ratio.set (savedRatioValue);
        params.makeupGain.set (savedMakeup);
        thresholdState.exchange (0);
        thresholdRunning = false;
        params.autoThreshold.set (0.0f);
        return;
    }

    thresholdState.exchange (0);
    thresholdRunning = false;
}

void AutoAnalysis::resetGainStatistics() noexcept
{
    minGainDb = 100.0f;
    maxGainDb = -100.0f;
    gainSum = 0.0f;
    nearRangeCount = 0;
    gainSampleCount = 0;
    peakGainDb = 0.0f;
}

void AutoAnalysis::updateGainStatistics (float gainDb) noexcept
{
    if (gainDb <= 0.5f)
        return;

    minGainDb = std::min (minGainDb, gainDb);
    maxGainDb = std::max (maxGainDb, gainDb);
    gainSum += gainDb;
    ++gainSampleCount;
    if (gainDb >= 0.95f * analysisRange)
        ++nearRangeCount;
}

void AutoAnalysis::moveNormalisedTowards (const ParameterHandle& handle, float target, float fraction)
{
    auto& param = handle.parameter();
    const float current = param.getValue();
    const float wanted = param.convertTo0to1 (target);
    param.setValueNotifyingHost (current + fraction * (wanted - current));
}

void AutoAnalysis::runThresholdAnalysis (double inputRms, float currentGainDb)
{
    const float inputDb = levelDb (inputRms);

    int state = thresholdState.load();
    if (state == 0)
        return;

    if (const int generation = startGeneration.load(); generation != adoptedGeneration.load())
    {
        adoptedGeneration = generation;
        gainSum = 0.0f;
        nearRangeCount = 0;
        gainSampleCount = 0;
        peakGainDb = 0.0f;
        smoothedInput = -100.0f;
        minGainDb = 100.0f;
        maxGainDb = -100.0f;
        analysisRange = startRange;
        targetThreshold = startThreshold;
        targetRatio = startRatio;
        thresholdStartSeconds = startSeconds;
        thresholdBlockCounter = 0;
    }

    if (secondsNow() - thresholdStartSeconds >= analysisSeconds)
    {
        state = 4;
        thresholdState.exchange (4);
    }

    if (inputDb < loudEnoughDb)
        return; // quiet blocks change nothing

    if (analysisRange < 0.1f)
    {
        // Nothing to measure against. Switched off while still running, so the saved values
        // come back.
        params.autoThreshold.set (0.0f);
        thresholdState.exchange (0);
        return;
    }

    const bool intelligent = params.intAuto.on();
    if (intelligent && params.autoGain.on())
        params.autoGain.set (0.0f); // makeup is part of what the walk sets

    const float gainDb = currentGainDb;

    switch (state)
    {
        case 1: // ratio ramp: below 2:1 the expander moves too little to measure
            if (targetRatio < 2.0f)
            {
                targetRatio = std::min (2.0f, targetRatio + 0.1f);
                params.ratio.set (targetRatio);
            }
            else
            {
                resetGainStatistics();
                thresholdBlockCounter = 0;
                thresholdState.exchange (2);
            }
            break;

        case 2: // measuring
        {
            updateGainStatistics (gainDb);
            peakGainDb = std::max (peakGainDb, gainDb);
            smoothedInput = 0.9f * smoothedInput + 0.1f * inputDb;
            if (thresholdBlockCounter.fetch_add (1) >= measuringBlocks - 1)
                thresholdState.exchange (3);
            break;
        }

        case 3: // adjusting
        {
            const int counter = thresholdBlockCounter.fetch_add (1) + 1;
            const int phase = counter % 3;

            smoothedInput = 0.9f * smoothedInput + 0.1f * inputDb;
            updateGainStatistics (gainDb);
            peakGainDb = std::max (peakGainDb, gainDb);

            const float range = analysisRange;
            const float used = range > 0.1f ? peakGainDb / range : 0.0f;

            // Pinned at the range: lowering the threshold further would change nothing.
            const bool saturated = gainSampleCount >= 20 && minGainDb <= 50.0f && maxGainDb >= -50.0f
                                   && ((float) nearRangeCount / (float) gainSampleCount > 0.9f
                                       || (maxGainDb - minGainDb < 2.0f && maxGainDb > 0.8f * range));

            if (intelligent)
            {
                const float ratioForRange = juce::jlimit (1.0f, 20.0f, 1.0f + 0.6f * range);
                if (! saturated && used < 0.8f && ratioForRange > targetRatio)
                    targetRatio = std::min (ratioForRange, targetRatio + 0.25f);
            }

            if (phase == 0 && ! saturated)
            {
                if (used < 0.8f)
                {
                    const float floorDb = smoothedInput - 10.0f;
                    const float distance = targetThreshold - floorDb;
                    const float stepDb = distance > 20.0f ? 3.0f : (distance > 10.0f ? 2.0f : 1.0f);
                    const float candidate = targetThreshold - stepDb;

                    if (intelligent && candidate < -30.0f && targetRatio < 8.0f && smoothedInput >= -30.0f
                        && targetThreshold <= floorDb)
                        targetRatio = std::min (8.0f, targetRatio + 0.25f); // a loud signal: steeper, not lower
                    else
                        targetThreshold = std::max (-60.0f, candidate);
                }
                else if (used > 1.0f)
                {
                    targetThreshold = std::min (0.0f, targetThreshold + 0.3f);
                }
                peakGainDb = 0.0f;
            }

            moveNormalisedTowards (params.threshold, targetThreshold, 0.25f);
            if (intelligent)
                moveNormalisedTowards (params.ratio, targetRatio, 0.05f);

            const bool settled = used >= 0.8f && used <= 1.0f && ! saturated
                                 && (smoothedInput >= -30.0f || smoothedInput - 10.0f >= targetThreshold);
            if (settled || counter >= adjustingBlockLimit)
                thresholdState.exchange (4);
            break;
        }

        case 4: // finishing: hand over to the automatic makeup
            thresholdState.exchange (0);
            thresholdRunning = false;
            params.autoThreshold.set (0.0f);
            params.autoGain.set (1.0f);
            break;

        default:
            break;
    }
}

void AutoAnalysis::stop() noexcept
{
    thresholdState.exchange (0);
    thresholdRunning = false;
}
