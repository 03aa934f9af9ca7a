#include "PhysicsExpander.h"
#include "VectorMath.h"

#include <cmath>

namespace
{
// 1 - 0.999 and 0.9995 - 0.99 as the single-precision arithmetic of the model produces them.
constexpr float outputSmoothingIn = 1.0f - 0.999f;
constexpr float transientDecaySpan = 0.9995f - 0.99f;

// The rate the model's per-step constants were tuned at.
constexpr double referenceRate = 44100.0;

} // namespace

void PhysicsExpander::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Both requested factors (4 and 8) run the same two-stage 4x structure, so one oversampler
    // built here serves every later request without allocating on the audio thread.
    auto os = std::make_unique<HalfBandOversampler> (HalfBandOversampler::StageDesign { 0.05f, -90.0f, 0.06f, -75.0f },
                                                     HalfBandOversampler::StageDesign { 0.1f, -80.0f, 0.12f, -65.0f });
    maxOversamplingBlock = std::max (1, (int) (newSampleRate / 44.1));
    if (newSampleRate > 0.0)
    {
        os->initProcessing ((size_t) maxOversamplingBlock);
        os->reset();
    }
    oversampler = std::move (os);
}

void PhysicsExpander::updateCoefficients() noexcept
{
    float attack = attackMs, hold = holdMs, release = releaseMs;
    const double tempo = tempoFactor;

    if (bpmSync && tempo > 0.0)
    {
        const float quarter = 60000.0f / (float) (tempo * 120.0);

        float attackNote, holdNote, releaseNote;
        if (bpmSyncMode == 0)
        {
            attackNote = quarter / 16.0f > 35.0f ? quarter / 32.0f : quarter / 16.0f;
            holdNote = quarter / 4.0f > 150.0f ? quarter / 8.0f : quarter / 4.0f;
            releaseNote = quarter / 2.0f;
        }
        else
        {
            attackNote = quarter / 64.0f > 10.0f ? quarter / 64.0f : quarter / 32.0f;
            holdNote = quarter / 8.0f > 150.0f ? quarter / 16.0f : quarter / 8.0f;
            releaseNote = quarter / 4.0f;
        }

        hold = juce::jlimit (0.0f, 1000.0f, holdNote + holdOffsetMs);
        attack = std::max (0.1f, attackNote + attackOffsetMs);
        release = std::max (1.0f, std::min (5000.0f, releaseNote + releaseOffsetMs));
    }

    effectiveAttackMs = attack;
    effectiveHoldMs = hold;
    effectiveReleaseMs = release;

    const double samplesPerMs = sampleRate * (double) 0.001f;
    attackCoeff = (float) std::exp (-1.0 / (samplesPerMs * attack));
    releaseCoeff = (float) std::exp (-1.0 / (samplesPerMs * release));
}

void PhysicsExpander::updateOversamplingIfNeeded() noexcept
{
    if (! oversamplingChangePending.load())
        return;

    const int factor = requestedOversamplingFactor;
    const bool wasRunning = currentOversamplingFactor >= 2;
    currentOversamplingFactor = factor;

    if (factor < 2 || oversampler == nullptr)
    {
        oversamplingLatency = 0;
    }
    else
    {
        // Between 4x and 8x the filters are the same and keep their state: the audio runs on.
        if (! wasRunning)
            oversampler->reset();
        oversamplingLatency = (int) oversampler->getLatencyInSamples();
    }

    oversamplingChangePending = false;
}

void PhysicsExpander::setPhysicsMode (int newMode) noexcept
{
    if (newMode != physicsMode)
        modeStatePending = true;

    physicsMode = newMode;
    if (newMode >= 0 && newMode <= 3)
        mass = massTable[newMode];
}

void PhysicsExpander::clearModeState() noexcept
{
    transientActive = false;
    transientValueDb = 0.0f;
    holdTimerMs = 0.0f;
    heldGainDb = 0.0f;
    velocity = 0.0f;
    position = 0.0f;
}

PhysicsExpander::BlockSettings PhysicsExpander::takeSettings (bool oversampled) const noexcept
{
    BlockSettings b {};
    b.threshold = thresholdDb;
    b.ratioMinusOne = ratio - 1.0f;
    b.kneeWidth = kneeDb;
    b.range = rangeDb;
    b.mode = physicsMode;
    b.force = forceMultiplier;

    b.shaped = true;
    switch (b.mode)
    {
        case 1: b.curveExponent = 0.6f; b.curveCap = 0.8f * b.range; break;
        case 2: b.curveExponent = 0.8f; b.curveCap = b.range; break;
        case 3:
            b.curveExponent = b.force > 1.0f ? std::max (1.2f - 0.9f * (b.force - 1.0f) / 19.0f, 0.3f) : 1.2f;
            b.curveCap = 1.3f * b.range;
            break;
        default: b.shaped = false; b.curveExponent = 1.0f; b.curveCap = b.range; break;
    }

    b.safety = safetyPercent;
    b.stability = stabilityPercent / 100.0f;
    b.damp = damping;
    b.dampingMix = std::min ((b.damp - 1.0f) / 100.0f, 1.0f);
    // Damping in the physical model: 0.999 / damping, in the model's log form.
    b.dampingFactor = b.damp <= 1.0f ? 0.999f : 0.999f * std::pow (10.0f, -3.0f * std::log10 (b.damp) / 3.0f);
    b.massNow = mass;
    b.attackCoeff = attackCoeff;
    b.releaseCoeff = releaseCoeff;
    b.holdMs = holdOff ? 0.0f : effectiveHoldMs.load();
    b.releaseMs = effectiveReleaseMs;
    b.inverseMass = 1.0f / std::max (0.1f, b.massNow);
    b.band = std::min (0.5f * b.range, 10.0f);
    b.jumpThresholdDb = jumpThresholdDb;

    // The rates this call runs at: samples per second, and gain computations per second (with
    // oversampling, one computation every `currentOversamplingFactor` oversampled samples).
    const double baseRate = sampleRate;
    const double samplesPerSecond = oversampled ? baseRate * HalfBandOversampler::factor : baseRate;
    const double computationsPerSecond = samplesPerSecond / (oversampled ? std::max (1, currentOversamplingFactor.load()) : 1);
    b.fs = (float) computationsPerSecond;
    b.stepMs = 1000.0f / b.fs;
    b.inverseFs = 1.0f / b.fs;

    // The attack and release coefficients are made for one computation per base-rate sample.
    if (const double perComputation = baseRate / computationsPerSecond; perComputation != 1.0)
    {
        b.attackCoeff = (float) std::pow ((double) b.attackCoeff, perComputation);
        b.releaseCoeff = (float) std::pow ((double) b.releaseCoeff, perComputation);
    }

    // The model's per-step factors were tuned at 44.1 kHz; each keeps its time constant at any
    // rate. At 44.1 kHz (no oversampling) they are exactly the tuned values.
    const double stepScale = referenceRate / computationsPerSecond;
    const auto perStep = [stepScale] (float factor)
    { return stepScale == 1.0 ? factor : (float) std::pow ((double) factor, stepScale); };
    const auto pullPerStep = [stepScale] (float pull)
    { return stepScale == 1.0 || pull >= 1.0f ? pull : 1.0f - (float) std::pow (1.0 - (double) pull, stepScale); };

    b.stepScale = stepScale;
    b.stabilityCoeff = perStep (0.999f * b.stability);
    b.holdDecay = perStep (0.999f);
    b.transientDecay = perStep (0.9995f - b.dampingMix * transientDecaySpan);
    b.glideCoeff = perStep (0.99f - 0.05f * b.dampingMix);
    b.dampingFactor44 = b.dampingFactor;
    b.dampingFactor = perStep (b.dampingFactor44);
    b.forcedDamping = forcedDampingFactor (b, b.force);
    b.springLeak = pullPerStep (0.001f);
    b.overshootPull = pullPerStep (0.1f * (b.damp - 1.0f));

    const double sampleScale = referenceRate / samplesPerSecond;
    b.smoothingCoeff = sampleScale == 1.0 ? 0.999f : (float) std::pow ((double) 0.999f, sampleScale);
    b.smoothingIn = sampleScale == 1.0 ? outputSmoothingIn : 1.0f - b.smoothingCoeff;
    return b;
}

float PhysicsExpander::forcedDampingFactor (const BlockSettings& b, float force) noexcept
{
    // A force above 1 lets the mass move more freely while it is far from the envelope.
    const float q = std::min ((force - 1.0f) / 40.0f, 0.5f);
    const float tuned = 1.0f - (1.0f - q) * (1.0f - b.dampingFactor44);
    return b.stepScale == 1.0 ? tuned : (float) std::pow ((double) tuned, b.stepScale);
}

float PhysicsExpander::staticGain (const BlockSettings& b, float level, float width) noexcept
{
    float curveIn = level;
    if (width > 0.0f)
    {
        const float lo = b.threshold - width * 0.5f;
        const float hi = b.threshold + width * 0.5f;
        if (level >= lo && level <= hi)
            curveIn = b.kneeWidth > 0.0f ? lo + (level - lo) * (level - lo) / b.kneeWidth
                                         : lo; // a zero knee widened by safety yields no gain
    }

    if (curveIn <= b.threshold)
        return 0.0f;

    const float e = curveIn - b.threshold;
    const float g = b.ratioMinusOne * e;
    if (! b.shaped)
        return std::min (g, b.curveCap);
    return std::min (g * std::pow (std::min (1.0f, e / 40.0f), b.curveExponent), b.curveCap);
}

void PhysicsExpander::staticCurveBlock (const BlockSettings& b, int count) noexcept
{
    // Levels, hard-knee targets and the static curve depend on the input alone, so a whole chunk
    // is computed at once; the vector maths does the logarithms and powers.
    const int padded = vmath::paddedCount (count);
    for (int k = 0; k < padded; ++k)
        chunkLevels[k] = std::max (chunkLevels[k], 1.0e-6f);
    vmath::log10 (chunkLevels, chunkLevels, padded);

    const bool useLookahead = lookaheadLevelValid && lookaheadLevel >= 0.0f;
    const float lookaheadDb = useLookahead ? juce::jlimit (-120.0f, 120.0f, 20.0f * std::log10 (std::max (lookaheadLevel.load(), 1.0e-6f))) : -120.0f;

    const float width = b.kneeWidth;
    const float lo = b.threshold - width * 0.5f, hi = b.threshold + width * 0.5f;
    const float inverseWidth = width > 0.0f ? 1.0f / width : 0.0f;

    bool anyAbove = false;
    for (int k = 0; k < padded; ++k)
    {
        const float level = std::max (juce::jlimit (-120.0f, 120.0f, 20.0f * chunkLevels[k]), lookaheadDb);
        chunkLevels[k] = level;
        chunkHardTargets[k] = level > b.threshold ? std::min (b.range, (level - b.threshold) * b.ratioMinusOne) : 0.0f;

        const bool inKnee = width > 0.0f && level >= lo && level <= hi;
        const float curveIn = inKnee ? lo + (level - lo) * (level - lo) * inverseWidth : level;
        const float e = curveIn - b.threshold;
        chunkCurveGains[k] = e > 0.0f ? b.ratioMinusOne * e : 0.0f;
        chunkShape[k] = juce::jlimit (1.0e-30f, 1.0f, e / 40.0f);
        anyAbove |= e > 0.0f;
    }

    // Below the threshold every gain is zero, shaped or not: quiet chunks skip the powers.
    if (b.shaped && anyAbove)
    {
        vmath::pow (chunkShape, b.curveExponent, chunkShape, padded);
        for (int k = 0; k < padded; ++k)
            chunkCurveGains[k] = std::min (chunkCurveGains[k] * chunkShape[k], b.curveCap);
    }
    else
    {
        for (int k = 0; k < padded; ++k)
            chunkCurveGains[k] = std::min (chunkCurveGains[k], b.curveCap);
    }
}

forcedinline float PhysicsExpander::physicalModel (const BlockSettings& b, Motion& m, float smoothed, bool safetyEvent) noexcept
{
    // A damped transient glides instead of integrating.
    if (b.damp > 1.0f && m.transientActive)
    {
        const float k = b.glideCoeff;
        return k * m.position + (1.0f - k) * smoothed;
    }

    float f = b.force;
    float input = smoothed;
    const float a = b.safety / 100.0f;
    if (safetyEvent)
    {
        f *= 1.0f + 2.0f * a;
        if (smoothed > 15.0f)
            input = 15.0f + (smoothed - 15.0f) * (1.0f - 0.8f * a);
    }

    const float error = input - m.position;
    float stiffness = 2.0f;
    if (b.mode == 3 && f > 1.0f && error > 0.1f)
    {
        stiffness = 2.0f + std::min (0.4f * (f - 1.0f), 8.0f);
        if (f > 5.0f && std::abs (m.velocity) < 1.0f)
        {
            const float kick = (f - 5.0f) / 15.0f * 5.0f;
            m.velocity += m.position < input ? kick : -kick;
        }
        if (safetyEvent)
            m.velocity += std::abs (a * error * 0.3f) * (m.position < input ? 1.0f : -1.0f);
    }

    float acceleration = stiffness * f * error * b.inverseMass;
    if (f > 1.0f)
        acceleration *= 1.0f + 0.3f * (f - 1.0f);
    else if (f < 1.0f)
        acceleration *= f;

    float v = m.velocity + acceleration * b.inverseFs;

    float z = b.dampingFactor;
    if (f > 1.0f && std::abs (error) > 0.5f)
        z = f == b.force ? b.forcedDamping : forcedDampingFactor (b, f); // a safety event raised the force

    v *= z;
    float p = m.position + v * b.inverseFs;
    m.velocity = juce::jlimit (-50.0f, 50.0f, v);

    // The mass stays within a band around the envelope.
    if (p > smoothed + b.band)
    {
        p = smoothed + b.band;
        m.velocity = std::min (0.5f * m.velocity, 0.0f);
    }
    else if (p < smoothed - b.band)
    {
        p = smoothed - b.band;
        m.velocity = std::max (0.5f * m.velocity, 0.0f);
    }

    p += b.springLeak * (smoothed - p);

    // Overshoot damping.
    return (p > smoothed && 0.9f * p > smoothed) ? p + b.overshootPull * (smoothed - p) : p;
}

forcedinline float PhysicsExpander::computeGain (const BlockSettings& b, Motion& m, float level, float hardTarget, float curveGain) noexcept
{
    // Sudden jump of the hard-knee target.
    m.suddenJump = std::abs (hardTarget - m.lastStaticTargetDb) >= b.jumpThresholdDb;
    m.lastStaticTargetDb = hardTarget;
    const bool safetyEvent = m.suddenJump && b.safety > 0.01f;

    // On a safety event the knee narrows, so the curve is worked out again (rarely).
    float g = safetyEvent ? staticGain (b, level, std::max (0.1f, b.kneeWidth * (1.0f - 0.007f * b.safety))) : curveGain;

    // Stability smoothing of the target.
    if (b.stability > 0.0f)
    {
        g = g + b.stabilityCoeff * (m.smoothedTargetDb - g);
        m.smoothedTargetDb = g;
    }

    // Hold.
    if (b.holdMs > 0.0f)
    {
        if (g > m.heldGainDb || (level > -30.0f && m.holdTimerMs > 10.0f))
        {
            m.heldGainDb = g;
            m.holdTimerMs = 0.0f;
        }
        else
        {
            m.holdTimerMs += b.stepMs;
            const float limit = b.releaseMs > 0.0f ? std::min (b.releaseMs, b.holdMs) : b.holdMs;
            if (m.holdTimerMs < limit)
                g = m.heldGainDb;
            else
                m.heldGainDb = std::max (b.holdDecay * m.heldGainDb, g);
        }
    }

    // Transients.
    if (m.transientActive && level > 12.0f * b.stability + 6.0f + m.lastTransientLevelDb)
    {
        m.transientActive = false;
        m.lastTransientLevelDb = level;
    }
    else
    {
        if (! m.transientActive && m.envelopeDb > g && m.envelopeDb > 0.3f)
        {
            m.transientActive = true;
            m.transientValueDb = m.envelopeDb;
            m.lastTransientLevelDb = level;
        }

        if (m.transientActive)
        {
            if (b.damp > 1.0f)
            {
                m.transientValueDb *= b.transientDecay;
                g = std::min (g, b.dampingMix * m.transientValueDb + (1.0f - b.dampingMix) * g);
            }
            if (m.transientValueDb < 0.01f)
                m.transientActive = false;
        }
    }

    // Envelope.
    float alpha = b.releaseCoeff;
    if (g > m.envelopeDb)
        alpha = safetyEvent ? std::pow (b.attackCoeff, 1.0f + b.safety / 100.0f) : b.attackCoeff;
    m.envelopeDb = g + alpha * (m.envelopeDb - g);

    const float out = (b.mode != 0 && b.massNow > 0.0f) ? physicalModel (b, m, m.envelopeDb, safetyEvent) : m.envelopeDb;
    m.position = out;

    if (out > m.blockMaxGainDb)
        m.blockMaxGainDb = out;
    return out;
}

PhysicsExpander::Motion PhysicsExpander::loadMotion() const noexcept
{
    return { smoothedTargetDb, lastStaticTargetDb, holdTimerMs, heldGainDb, lastTransientLevelDb, transientValueDb,
             envelopeDb, velocity, position, blockMaxGainDb, suddenJump, transientActive };
}

void PhysicsExpander::storeMotion (const Motion& m) noexcept
{
    smoothedTargetDb = m.smoothedTargetDb;
    lastStaticTargetDb = m.lastStaticTargetDb;
    holdTimerMs = m.holdTimerMs;
    heldGainDb = m.heldGainDb;
    lastTransientLevelDb = m.lastTransientLevelDb;
    transientValueDb = m.transientValueDb;
    envelopeDb = m.envelopeDb;
    velocity = m.velocity;
    position = m.position;
    blockMaxGainDb = m.blockMaxGainDb;
    suddenJump = m.suddenJump;
    transientActive = m.transientActive;
}

int PhysicsExpander::gatherDetector (const float* samples, int start, int numSamples, int decimation, bool oversampled,
                                     int& end) noexcept
{
    // The detector runs sample by sample; every `decimation` samples a gain computation is due,
    // whose detector magnitude and position are noted. Returns how many were noted; `end` is
    // the first sample not yet seen.
    const float b0 = oversampled ? hpfOversampledB0 : hpfB0, b1 = oversampled ? hpfOversampledB1 : hpfB1,
                b2 = oversampled ? hpfOversampledB2 : hpfB2, a1 = oversampled ? hpfOversampledA1 : hpfA1,
                a2 = oversampled ? hpfOversampledA2 : hpfA2;
    int count = 0;
    int i = start;
    for (; i < numSamples && count < chunkSize; ++i)
    {
        const float x = samples[i];
        float d = std::isfinite (x) ? x : 0.0f; // a non-finite sample never enters the state
        if (b0 != 0.0f)
        {
            const float y = b0 * d + b1 * hpfX1 + b2 * hpfX2 - a1 * hpfY1 - a2 * hpfY2;
            hpfX2 = hpfX1;
            hpfX1 = d;
            hpfY2 = hpfY1;
            hpfY1 = y;
            d = y;
        }

        if (++decimationCounter >= decimation)
        {
            chunkLevels[count] = std::abs (d);
            chunkPositions[count] = i;
            ++count;
            decimationCounter = 0;
        }
    }
    end = i;
    return count;
}

void PhysicsExpander::finishChunk (int count) noexcept
{
    // Linear gains for the chunk's computed gains.
    for (int k = 0; k < count; ++k)
        chunkShape[k] = std::min (chunkGains[k], 120.0f) * 0.05f;
    vmath::exp10 (chunkShape, chunkShape, vmath::paddedCount (count));
    for (int k = 0; k < count; ++k)
        if (chunkGains[k] < -120.0f)
            chunkShape[k] = 1.0e-6f;
}

void PhysicsExpander::applyGains (const BlockSettings& b, float* samples, int start, int end, int count) noexcept
{
    // One-pole smoothing of the linear gain; the target changes at each computation.
    float target = currentTargetGain;
    float applied = appliedGain;
    const float coeff = b.smoothingCoeff, in = b.smoothingIn;
    for (int j = start, k = 0; j < end; ++j)
    {
        if (k < count && chunkPositions[k] == j)
            target = chunkShape[k++];
        applied = coeff * applied + in * target;
        samples[j] *= applied;
    }
    appliedGain = applied;
    currentTargetGain = target;
}

template <int numEngines>
void PhysicsExpander::processGroup (PhysicsExpander* const* engines, float* const* samples, int numSamples,
                                    bool oversampled) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    BlockSettings settings[numEngines];
    float gainDb[numEngines];
    Motion motion[numEngines];
    for (int e = 0; e < numEngines; ++e)
    {
        auto& engine = *engines[e];
        if (engine.modeStatePending.exchange (false))
            engine.clearModeState();
        settings[e] = engine.takeSettings (oversampled);
        gainDb[e] = engine.currentGainDb;
        motion[e] = engine.loadMotion();
    }
    const int decimation = oversampled ? std::max (1, engines[0]->currentOversamplingFactor.load()) : 1;

    for (int i = 0; i < numSamples;)
    {
        // Every engine sees the same positions: same length, same decimation, same counter.
        int count = 0, end = i;
        for (int e = 0; e < numEngines; ++e)
            count = engines[e]->gatherDetector (samples[e], i, numSamples, decimation, oversampled, end);

        if (count > 0)
        {
            for (int e = 0; e < numEngines; ++e)
            {
                auto& engine = *engines[e];
                for (int k = count; k < vmath::paddedCount (count); ++k)
                    engine.chunkLevels[k] = 0.0f;
                engine.staticCurveBlock (settings[e], count);
            }

            // The recursive part, the engines side by side.
            for (int k = 0; k < count; ++k)
                for (int e = 0; e < numEngines; ++e)
                {
                    auto& engine = *engines[e];
                    engine.chunkGains[k] = computeGain (settings[e], motion[e], engine.chunkLevels[k],
                                                               engine.chunkHardTargets[k], engine.chunkCurveGains[k]);
                }

            for (int e = 0; e < numEngines; ++e)
            {
                gainDb[e] = engines[e]->chunkGains[count - 1];
                engines[e]->finishChunk (count);
            }
        }

        for (int e = 0; e < numEngines; ++e)
            engines[e]->applyGains (settings[e], samples[e], i, end, count);
        i = end;
    }

    for (int e = 0; e < numEngines; ++e)
    {
        engines[e]->storeMotion (motion[e]);
        engines[e]->currentGainDb = gainDb[e];
    }
}

void PhysicsExpander::processInternal (float* samples, int numSamples, bool oversampled) noexcept
{
    PhysicsExpander* engines[] { this };
    float* channels[] { samples };
    processGroup<1> (engines, channels, numSamples, oversampled);
}

void PhysicsExpander::processInternalPair (PhysicsExpander& first, float* firstSamples, PhysicsExpander& second,
                                           float* secondSamples, int numSamples, bool oversampled) noexcept
{
    const bool inStep = first.decimationCounter == second.decimationCounter
                        && (! oversampled || first.currentOversamplingFactor == second.currentOversamplingFactor);
    if (! inStep)
    {
        first.processInternal (firstSamples, numSamples, oversampled);
        second.processInternal (secondSamples, numSamples, oversampled);
        return;
    }

    PhysicsExpander* engines[] { &first, &second };
    float* channels[] { firstSamples, secondSamples };
    processGroup<2> (engines, channels, numSamples, oversampled);
}
