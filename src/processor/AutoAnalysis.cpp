#include "PluginProcessor.h"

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
float SorvanelExpanderAudioProcessor::updateAutoMakeup (double inputRms, double outputRms)
{
    if (readParam (autoGainParam, 0.0f) <= 0.5f)
    {
        autoGainMeasuring = false;
        autoGainBlockCount = 0;
        const float makeup = readParam (makeupGainParam, 0.0f);
        effectiveMakeupDb = makeup;
        return makeup;
    }

    const double now = nowSeconds();

    if (! autoGainMeasuring)
    {
        autoGainEstimateDb = readParam (makeupGainParam, 0.0f);
        autoGainBlockCount = 0;
        autoGainStartSeconds = now;
        autoGainMeasuring = true;
    }

    const float inputDb = levelDb (inputRms);
    if (inputDb > loudEnoughDb)
    {
        // The expander raised the level by (O - I); makeup moves towards most of the way back.
        const float delta = juce::jlimit (-24.0f, 24.0f, (inputDb - levelDb (outputRms)) * 0.85f);
        if (delta > autoGainEstimateDb)
            autoGainEstimateDb = 0.92f * autoGainEstimateDb + 0.08f * delta;
        else
            autoGainEstimateDb = 0.85f * autoGainEstimateDb + 0.15f * delta;
        ++autoGainBlockCount;
    }

    const float estimate = autoGainEstimateDb;

    if (autoGainBlockCount.load() >= autoGainBlocks || now - autoGainStartSeconds >= autoGainSeconds)
        finishAutoMakeup();

    effectiveMakeupDb = estimate;
    return estimate;
}

void SorvanelExpanderAudioProcessor::finishAutoMakeup()
{
    if (autoGainParameter != nullptr && makeupGainParameter != nullptr)
    {
        const float estimate = autoGainEstimateDb;
        setNotifyingHost (autoGainParameter, 0.0f);
        setNotifyingHost (makeupGainParameter, estimate);
    }
    autoGainBlockCount = 0;
    autoGainMeasuring = false;
}

//==================================================================================================
void SorvanelExpanderAudioProcessor::startOrCancelThresholdAnalysis (bool switchedOn)
{
    if (switchedOn)
    {
        if (autoThresholdRunning)
            return;

        gainSum = 0.0f;
        nearRangeCount = 0;
        gainSampleCount = 0;
        peakGainDb = 0.0f;
        smoothedInputDb = -100.0f;
        minGainDb = 100.0f;
        maxGainDb = -100.0f;

        savedThresholdDb = readParam (thresholdParam, -20.0f);
        savedRatio = readParam (ratioParam, 2.0f);
        savedMakeupDb = readParam (makeupGainParam, 0.0f);
        analysisRangeDb = readParam (rangeParam, 6.0f);

        const bool intelligent = readParam (intAutoParam, 0.0f) > 0.5f;
        if (intelligent)
        {
            // Start from a neutral point: no expansion below 0 dB, a gentle ratio, and the
            // whole range taken back by the makeup until the walk finds the real threshold.
            if (analysisRangeDb < 0.1f)
            {
                analysisRangeDb = 3.0f;
                setNotifyingHost (rangeParameter, 3.0f);
            }
            setNotifyingHost (thresholdParameter, 0.0f);
            setNotifyingHost (ratioParameter, 2.0f);
            setNotifyingHost (makeupGainParameter, -analysisRangeDb);
            targetThresholdDb = 0.0f;
            targetRatio = 2.0f;
        }
        else
        {
            targetThresholdDb = savedThresholdDb;
            targetRatio = savedRatio;
        }

        autoThresholdStartSeconds = nowSeconds();
        autoThresholdBlockCounter = 0;
        autoThresholdRunning = true;

        // Published last: the audio thread starts only on fully prepared fields.
        autoThresholdState.exchange (intelligent ? 2 : (savedRatio < 2.0f ? 1 : 2));
        return;
    }

    if (autoThresholdRunning && autoThresholdState.load() != 0)
    {
        // A cancel: the user gets back what they had before the analysis.
        setNotifyingHost (thresholdParameter, savedThresholdDb);
        setNotifyingHost (ratioParameter, savedRatio);
        setNotifyingHost (makeupGainParameter, savedMakeupDb);
        autoThresholdState.exchange (0);
        autoThresholdRunning = false;
        setNotifyingHost (autoThresholdParameter, 0.0f);
        return;
    }

    autoThresholdState.exchange (0);
    autoThresholdRunning = false;
}

void SorvanelExpanderAudioProcessor::resetGainStatistics() noexcept
{
    minGainDb = 100.0f;
    maxGainDb = -100.0f;
    gainSum = 0.0f;
    nearRangeCount = 0;
    gainSampleCount = 0;
    peakGainDb = 0.0f;
}

void SorvanelExpanderAudioProcessor::updateGainStatistics (float gainDb) noexcept
{
    if (gainDb <= 0.5f)
        return;

    minGainDb = std::min (minGainDb, gainDb);
    maxGainDb = std::max (maxGainDb, gainDb);
    gainSum += gainDb;
    ++gainSampleCount;
    if (gainDb >= 0.95f * analysisRangeDb)
        ++nearRangeCount;
}

void SorvanelExpanderAudioProcessor::moveNormalisedTowards (juce::RangedAudioParameter* param, float target,
                                                            float fraction)
{
    if (param == nullptr)
        return;

    const float current = param->getValue();
    const float wanted = param->convertTo0to1 (target);
    param->setValueNotifyingHost (current + fraction * (wanted - current));
}

void SorvanelExpanderAudioProcessor::runThresholdAnalysis (double inputRms)
{
    const float inputDb = levelDb (inputRms);

    int state = autoThresholdState.load();
    if (state == 0)
        return;

    if (nowSeconds() - autoThresholdStartSeconds >= analysisSeconds)
    {
        state = 4;
        autoThresholdState.exchange (4);
    }

    if (inputDb < loudEnoughDb)
        return; // quiet blocks change nothing

    if (analysisRangeDb < 0.1f)
    {
        // Nothing to measure against. Switched off while still running, so the saved values
        // come back.
        setNotifyingHost (autoThresholdParameter, 0.0f);
        autoThresholdState.exchange (0);
        return;
    }

    const bool intelligent = readParam (intAutoParam, 0.0f) > 0.5f;
    if (intelligent && readParam (autoGainParam, 0.0f) > 0.5f)
        setNotifyingHost (autoGainParameter, 0.0f); // makeup is part of what the walk sets

    const float gainDb = expanders.empty() ? 0.0f : expanders.front()->currentGainDb.load();

    switch (state)
    {
        case 1: // ratio ramp: below 2:1 the expander moves too little to measure
            if (targetRatio < 2.0f)
            {
                targetRatio = std::min (2.0f, targetRatio + 0.1f);
                setNotifyingHost (ratioParameter, targetRatio);
            }
            else
            {
                resetGainStatistics();
                autoThresholdBlockCounter = 0;
                autoThresholdState.exchange (2);
            }
            break;

        case 2: // measuring
        {
            updateGainStatistics (gainDb);
            peakGainDb = std::max (peakGainDb, gainDb);
            smoothedInputDb = 0.9f * smoothedInputDb + 0.1f * inputDb;
            if (autoThresholdBlockCounter.fetch_add (1) >= measuringBlocks - 1)
                autoThresholdState.exchange (3);
            break;
        }

        case 3: // adjusting
        {
            const int counter = autoThresholdBlockCounter.fetch_add (1) + 1;
            const int phase = counter % 3;

            smoothedInputDb = 0.9f * smoothedInputDb + 0.1f * inputDb;
            updateGainStatistics (gainDb);
            peakGainDb = std::max (peakGainDb, gainDb);

            const float range = analysisRangeDb;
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
                    const float floorDb = smoothedInputDb - 10.0f;
                    const float distance = targetThresholdDb - floorDb;
                    const float stepDb = distance > 20.0f ? 3.0f : (distance > 10.0f ? 2.0f : 1.0f);
                    const float candidate = targetThresholdDb - stepDb;

                    if (intelligent && candidate < -30.0f && targetRatio < 8.0f && smoothedInputDb >= -30.0f
                        && targetThresholdDb <= floorDb)
                        targetRatio = std::min (8.0f, targetRatio + 0.25f); // a loud signal: steeper, not lower
                    else
                        targetThresholdDb = std::max (-60.0f, candidate);
                }
                else if (used > 1.0f)
                {
                    targetThresholdDb = std::min (0.0f, targetThresholdDb + 0.3f);
                }
                peakGainDb = 0.0f;
            }

            moveNormalisedTowards (thresholdParameter, targetThresholdDb, 0.25f);
            if (intelligent)
                moveNormalisedTowards (ratioParameter, targetRatio, 0.05f);

            const bool settled = used >= 0.8f && used <= 1.0f && ! saturated
                                 && (smoothedInputDb >= -30.0f || smoothedInputDb - 10.0f >= targetThresholdDb);
            if (settled || counter >= adjustingBlockLimit)
                autoThresholdState.exchange (4);
            break;
        }

        case 4: // finishing: hand over to the automatic makeup
            autoThresholdState.exchange (0);
            autoThresholdRunning = false;
            setNotifyingHost (autoThresholdParameter, 0.0f);
            setNotifyingHost (autoGainParameter, 1.0f);
            break;

        default:
            break;
    }
}
