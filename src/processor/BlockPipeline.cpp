#include "PluginProcessor.h"
#include "dsp/VectorMath.h"

#include <cmath>

namespace
{
float decibelsToGainOrSilence (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

// Applies a smoothed gain, one smoother step per sample index shared by all channels.
void applySmoothedGain (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother,
                        juce::AudioBuffer<float>& buffer, int numChannels, float target) noexcept
{
    smoother.setTargetValue (target);
    const int numSamples = buffer.getNumSamples();

    if (! smoother.isSmoothing())
    {
        const float gain = smoother.getCurrentValue();
        if (gain != 1.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, numSamples);
        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = smoother.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}

} // namespace

void SorvanelExpanderAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    handleTempo();

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0 || (size_t) numChannels != expanders.size())
    {
        buffer.clear();
        return;
    }

    feeds.writePoints (buffer, params.bypass.on() || expanders.empty() ? 0.0f : expanders.front()->currentGainDb.load());

    // Switches take effect here, on the audio thread. A change that moves the latency waits
    // until the output has faded out (see Switching.cpp); before anything has been heard, every
    // switch simply takes its state.
    const bool bypassWanted = params.bypass.on();
    beginSwitches (bypassWanted);

    if (bypassWanted && switching.isFullyBypassed())
    {
        // The input, delayed by exactly the latency the host compensates: bit for bit.
        for (int ch = 0; ch < numChannels; ++ch)
            delayForBypass (ch, buffer.getReadPointer (ch), buffer.getWritePointer (ch), numSamples);
        holdGainsAtTheirTargets();
        switching.markFullyBypassed();
        publishGain();
        return;
    }

    applyLatencyAndLookaheadChanges (false);
    leaveFullBypassIfNeeded();

    // The bypassed signal runs alongside while a bypass crossfade needs it.
    const bool bypassCrossfade = switching.needsBypassedSignal (bypassWanted);
    auto* bypassed = bypassCrossfade ? &switching.bypassedSignal (numChannels, numSamples) : nullptr;
    for (int ch = 0; ch < numChannels; ++ch)
        delayForBypass (ch, buffer.getReadPointer (ch), bypassed != nullptr ? bypassed->getWritePointer (ch) : nullptr,
                        numSamples);

    // A non-finite sample would poison every filter and envelope it reaches: it becomes silence.
    for (int ch = 0; ch < numChannels; ++ch)
        vmath::replaceNonFinite (buffer.getWritePointer (ch), numSamples);

    // The dry path runs whenever some of it reaches the output during this block.
    mixSmoother.setTargetValue (params.mix.get() / 100.0f);
    const float mixFraction = std::min (mixSmoother.getCurrentValue(), mixSmoother.getTargetValue());

    applySmoothedGain (inputGainSmoother, buffer, numChannels,
                       decibelsToGainOrSilence (params.inputGain.get()));

    // Input measurement, after input gain.
    float peak = 0.0f;
    double inputSquares = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto m = vmath::measure (buffer.getReadPointer (ch), numSamples);
        peak = std::max (peak, m.peak);
        inputSquares += m.sumOfSquares;
    }
    feeds.measureInputPeak (peak);
    const double sampleCount = (double) numChannels * numSamples;
    const double inputRms = std::sqrt (inputSquares / sampleCount);

    // The dry buffer only ever grows: AudioBuffer::setSize allocates anew when a block is longer
    // than the last one, even if an earlier, longer block already made room.
    if (dryBuffer.getNumChannels() < numChannels || dryBuffer.getNumSamples() < numSamples)
        dryBuffer.setSize (std::max (numChannels, dryBuffer.getNumChannels()), std::max (numSamples, dryBuffer.getNumSamples()),
                           true, false, true);

    double outputSquares = 0.0;
    processChannels (buffer, mixFraction, outputSquares);
    const double outputRms = std::sqrt (outputSquares / sampleCount);

    const int processedChannels = std::min (numChannels, (int) expanders.size());

    const float makeupDb = analysis.updateMakeup (inputRms, outputRms);
    applySmoothedGain (makeupGainSmoother, buffer, processedChannels, decibelsToGainOrSilence (makeupDb));

    if (mixSmoother.isSmoothing())
    {
        auto* const* wet = buffer.getArrayOfWritePointers();
        const auto* const* dry = dryBuffer.getArrayOfReadPointers();
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = mixSmoother.getNextValue();
            for (int ch = 0; ch < processedChannels; ++ch)
                wet[ch][i] = wet[ch][i] * m + dry[ch][i] * (1.0f - m);
        }
    }
    else if (const float m = mixSmoother.getCurrentValue(); m < 1.0f)
    {
        for (int ch = 0; ch < processedChannels; ++ch)
        {
            auto* wet = buffer.getWritePointer (ch);
            const auto* dry = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                wet[i] = wet[i] * m + dry[i] * (1.0f - m);
        }
    }

    applySmoothedGain (outputGainSmoother, buffer, numChannels,
                       decibelsToGainOrSilence (params.outputGain.get()));

    if (bypassCrossfade)
        switching.crossfadeWithBypass (buffer, bypassWanted);
    switching.applySwitchFade (buffer);

    // Output guard: latch the first clip, keep the output bounded and finite.
    float outputPeak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        outputPeak = std::max (outputPeak, vmath::guard (buffer.getWritePointer (ch), numSamples, 10.0f));
    feeds.noteOutputPeak (outputPeak);

    if (params.autoThreshold.on())
        analysis.runThresholdAnalysis (inputRms, expanders.empty() ? 0.0f : expanders.front()->currentGainDb.load());

    feeds.updateKneeGlow (expanders.empty() ? 0.0f : expanders.front()->blockMaxGainDb, params.range.get());
    publishGain();
}

void SorvanelExpanderAudioProcessor::publishGain() noexcept
{
    feeds.publishGain (expanders.empty() ? 0.0f : expanders.front()->currentGainDb.load());
}

void SorvanelExpanderAudioProcessor::holdGainsAtTheirTargets() noexcept
{
    // While bypassed the gains stand where the parameters put them, so leaving the bypass
    // crossfades into the processed signal at its proper level (not from a fade-in).
    inputGainSmoother.setCurrentAndTargetValue (decibelsToGainOrSilence (params.inputGain.get()));
    outputGainSmoother.setCurrentAndTargetValue (decibelsToGainOrSilence (params.outputGain.get()));
    makeupGainSmoother.setCurrentAndTargetValue (decibelsToGainOrSilence (analysis.effectiveMakeupDb()));
    mixSmoother.setCurrentAndTargetValue (params.mix.get() / 100.0f);
}

void SorvanelExpanderAudioProcessor::applyLatencyAndLookaheadChanges (bool lookaheadMayChange)
{
    // The latency of the oversampling that runs (a request not yet applied adds none).
    const int oversamplingLatency = expanders.empty() ? 0 : expanders.front()->oversamplingLatency.load();

    if (oversamplingLatency != reportedOversamplingLatency)
    {
        reportedOversamplingLatency = oversamplingLatency;
        setLatencySamples (oversamplingLatency);
        for (auto& line : dryDelayLines)
            line.setDelay ((float) oversamplingLatency);
    }

    bool lookaheadStateChanged = false;
    const bool lookaheadWanted = params.lookahead.on();
    if (lookaheadChangePending.load() && (lookaheadMayChange || lookaheadWanted == lookaheadActive.load()))
    {
        const bool nowActive = lookaheadWanted;
        lookaheadStateChanged = nowActive != lookaheadActive.load();
        lookaheadActive = nowActive;
        lookaheadChangePending = false;

        const float delay = nowActive ? (float) lookaheadSamples : 0.0f;
        for (auto& line : lookaheadDelayLines)
        {
            // Audio left in the line from an earlier lookahead would replay 20 ms of the past.
            if (lookaheadStateChanged)
                line.reset();
            line.setDelay (delay);
        }

        if (lookaheadStateChanged)
            resetLookaheadDetection();
    }

    const int total = reportedOversamplingLatency + (lookaheadActive ? lookaheadSamples : 0);
    if (lookaheadStateChanged || total != reportedTotalLatency)
    {
        setLatencySamples (total);
        reportedTotalLatency = total;
        for (auto& line : dryDelayLines)
            line.setDelay ((float) total);

        // The bypassed signal is delayed by exactly what the host compensates. The lines held
        // audio for the old delay (or none): they restart while the output is faded out.
        for (auto& line : bypassDelayLines)
        {
            line.reset();
            line.setDelay ((float) std::min (total, line.getMaximumDelayInSamples()));
        }
    }
}

void SorvanelExpanderAudioProcessor::resetLookaheadDetection() noexcept
{
    for (auto& detector : lookaheadRings)
    {
        std::fill (detector.segmentPeaks.begin(), detector.segmentPeaks.end(), 0.0f);
        detector.partialPeak = detector.windowPeak = 0.0f;
        detector.partialCount = 0;
        detector.x1 = detector.x2 = detector.y1 = detector.y2 = 0.0f;
    }
    std::fill (lookaheadLevels.begin(), lookaheadLevels.end(), 0.0f);
}

void SorvanelExpanderAudioProcessor::processChannels (juce::AudioBuffer<float>& buffer, float mixFraction,
                                                      double& outputSquares)
{
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min ({ buffer.getNumChannels(), (int) expanders.size(), (int) dryDelayLines.size() });
    const bool feedDry = mixFraction < 1.0f;
    const bool lookahead = lookaheadActive && (int) lookaheadDelayLines.size() >= channels;
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int ch = 0; ch < channels; ++ch)
        expanders[(size_t) ch]->beginBlock();

    if (! lookahead)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            if (feedDry)
            {
                dryDelayLines[(size_t) ch].process (data[ch], dryBuffer.getWritePointer (ch), numSamples);
            }
            expanders[(size_t) ch]->setLookaheadLevel (-1.0f);
        }
        processEngines (data, channels, 0, numSamples);
    }
    else
    {
        // Work in pieces of at most one lookahead segment, so the detector's view of the coming
        // audio is never more than 1 ms old. Every channel's detector is at the same point.
        for (int start = 0; start < numSamples;)
        {
            const int length = std::min (numSamples - start, lookaheadSegmentLength - lookaheadRings.front().partialCount);

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& dryLine = dryDelayLines[(size_t) ch];
                auto& line = lookaheadDelayLines[(size_t) ch];
                auto* dry = dryBuffer.getWritePointer (ch);
                const float piecePeak = detectorPeak (ch, data[ch] + start, length);
                for (int i = start; i < start + length; ++i)
                {
                    const float x = data[ch][i];
                    if (feedDry)
                    {
                        dryLine.pushSample (0, x);
                        dry[i] = dryLine.popSample (0);
                    }
                    line.pushSample (0, x);
                    data[ch][i] = line.popSample (0);
                }

                // The engine sees the coming audio as recorded up to the last whole segment, so
                // the result does not depend on where the host's blocks happen to end.
                expanders[(size_t) ch]->setLookaheadLevel (lookaheadLevels[(size_t) ch]);
                lookaheadPiecePeaks[(size_t) ch] = piecePeak;
            }

            processEngines (data, channels, start, length);

            for (int ch = 0; ch < channels; ++ch)
                updateLookaheadLevel (ch, lookaheadPiecePeaks[(size_t) ch], length);
            start += length;
        }
    }

    for (int ch = 0; ch < channels; ++ch)
        outputSquares += vmath::measure (data[ch], numSamples).sumOfSquares;
}

void SorvanelExpanderAudioProcessor::processEngines (float* const* channels, int numChannels, int start, int length)
{
    // The common stereo case runs both engines side by side (their recursions overlap on the CPU).
    if (numChannels == 2 && expanders[0]->runsOversampled() == expanders[1]->runsOversampled())
    {
        PhysicsExpander::processPair (*expanders[0], channels[0] + start, *expanders[1], channels[1] + start, length);
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        expanders[(size_t) ch]->process (channels[ch] + start, length);
}

float SorvanelExpanderAudioProcessor::detectorPeak (int channel, const float* samples, int count) noexcept
{
    // The coming audio is judged as the engine's detector will hear it: through its high-pass.
    const auto filter = expanders[(size_t) channel]->detectorHighPass();
    const float b0 = filter.b0;
    float peak = 0.0f;
    if (b0 == 0.0f)
    {
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }

    const float b1 = filter.b1, b2 = filter.b2, a1 = filter.a1, a2 = filter.a2;
    auto& d = lookaheadRings[(size_t) channel];
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float y = b0 * x + b1 * d.x1 + b2 * d.x2 - a1 * d.y1 - a2 * d.y2;
        d.x2 = d.x1;
        d.x1 = x;
        d.y2 = d.y1;
        d.y1 = y;
        peak = std::max (peak, std::abs (y));
    }
    return peak;
}

void SorvanelExpanderAudioProcessor::updateLookaheadLevel (int channel, float piecePeak, int pieceLength)
{
    auto& detector = lookaheadRings[(size_t) channel];
    detector.partialPeak = std::max (detector.partialPeak, piecePeak);
    detector.partialCount += pieceLength;

    if (detector.partialCount >= lookaheadSegmentLength)
    {
        auto& peaks = detector.segmentPeaks;
        peaks[(size_t) detector.writePosition] = detector.partialPeak;
        detector.writePosition = (detector.writePosition + 1) % (int) peaks.size();
        detector.windowPeak = *std::max_element (peaks.begin(), peaks.end());
        detector.partialPeak = 0.0f;
        detector.partialCount = 0;
    }

    // The window reaches from before the sample entering the engine up to the last whole segment.
    lookaheadLevels[(size_t) channel] = detector.windowPeak;
}
