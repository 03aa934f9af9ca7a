#include "PhysicsExpander.h"
#include "VectorMath.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <emmintrin.h>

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

PhysicsExpander::BlockSettings PhysicsExpander::takeSettings (bool oversampled) noexcept
{
    // The per-step factors cost a dozen powers, so the settings are derived again only when
    // something they come from has changed (zero-initialised, so padding compares equal).
    SettingsInputs in {};
    in.threshold = thresholdDb;
    in.ratio = ratio;
    in.knee = kneeDb;
    in.range = rangeDb;
    in.force = forceMultiplier;
    in.safety = safetyPercent;
    in.stability = stabilityPercent;
    in.damping = damping;
    in.mass = mass;
    in.attack = attackCoeff;
    in.release = releaseCoeff;
    in.hold = holdOff ? 0.0f : effectiveHoldMs.load();
    in.releaseMs = effectiveReleaseMs;
    in.jump = jumpThresholdDb;
    in.rate = sampleRate;
    in.mode = physicsMode;
    in.factor = oversampled ? std::max (1, currentOversamplingFactor.load()) : 1;
    in.oversampled = oversampled;

    if (! lastSettingsValid || std::memcmp (&in, &lastInputs, sizeof (in)) != 0)
    {
        lastInputs = in;
        lastSettings = deriveSettings (in);
        lastSettingsValid = true;
    }
    return lastSettings;
}

PhysicsExpander::BlockSettings PhysicsExpander::deriveSettings (const SettingsInputs& in) noexcept
{
    const bool oversampled = in.oversampled;
    BlockSettings b {};
    b.threshold = in.threshold;
    b.ratioMinusOne = in.ratio - 1.0f;
    b.kneeWidth = in.knee;
    b.range = in.range;
    b.mode = in.mode;
    b.force = in.force;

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

    b.safety = in.safety;
    b.stability = in.stability / 100.0f;
    b.damp = in.damping;
    b.dampingMix = std::min ((b.damp - 1.0f) / 100.0f, 1.0f);
    // Damping in the physical model: 0.999 / damping, in the model's log form.
    b.dampingFactor = b.damp <= 1.0f ? 0.999f : 0.999f * std::pow (10.0f, -3.0f * std::log10 (b.damp) / 3.0f);
    b.massNow = in.mass;
    b.attackCoeff = in.attack;
    b.releaseCoeff = in.release;
    b.holdMs = in.hold;
    b.releaseMs = in.releaseMs;
    b.inverseMass = 1.0f / std::max (0.1f, b.massNow);
    b.band = std::min (0.5f * b.range, 10.0f);
    b.jumpThresholdDb = in.jump;

    // The rates this call runs at: samples per second, and gain computations per second (with
    // oversampling, one computation every `currentOversamplingFactor` oversampled samples).
    const double baseRate = in.rate;
    const double samplesPerSecond = oversampled ? baseRate * HalfBandOversampler::factor : baseRate;
    const double computationsPerSecond = samplesPerSecond / in.factor;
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
    b.safetyAttackCoeff = b.safety > 0.01f ? std::pow (b.attackCoeff, 1.0f + b.safety / 100.0f) : b.attackCoeff;

    b.physics = b.mode != 0 && b.massNow > 0.0f;
    b.plain = b.damp == 1.0f && b.safety <= 0.01f && b.force <= 1.0f;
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
    const __m128 floor = _mm_set1_ps (1.0e-6f);
    for (int k = 0; k < padded; k += 4)
        _mm_store_ps (chunkLevels + k, _mm_max_ps (_mm_load_ps (chunkLevels + k), floor));
    vmath::log10 (chunkLevels, chunkLevels, padded);

    const bool useLookahead = lookaheadLevelValid && lookaheadLevel >= 0.0f;
    const float lookaheadDb = useLookahead ? juce::jlimit (-120.0f, 120.0f, 20.0f * std::log10 (std::max (lookaheadLevel.load(), 1.0e-6f))) : -120.0f;

    const float width = b.kneeWidth;
    const float lo = b.threshold - width * 0.5f, hi = b.threshold + width * 0.5f;
    const float inverseWidth = width > 0.0f ? 1.0f / width : 0.0f;

    const __m128 twenty = _mm_set1_ps (20.0f), lowest = _mm_set1_ps (-120.0f), highest = _mm_set1_ps (120.0f);
    const __m128 lookahead = _mm_set1_ps (lookaheadDb), threshold = _mm_set1_ps (b.threshold);
    const __m128 ratioMinusOne = _mm_set1_ps (b.ratioMinusOne), range = _mm_set1_ps (b.range);
    const __m128 kneeLow = _mm_set1_ps (lo), kneeHigh = _mm_set1_ps (hi), kneeScale = _mm_set1_ps (inverseWidth);
    const __m128 knee = width > 0.0f ? _mm_castsi128_ps (_mm_set1_epi32 (-1)) : _mm_setzero_ps();
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), tiny = _mm_set1_ps (1.0e-30f), forty = _mm_set1_ps (40.0f);
    __m128 above = zero;
    for (int k = 0; k < padded; k += 4)
    {
        const __m128 level = _mm_max_ps (_mm_min_ps (_mm_max_ps (_mm_mul_ps (twenty, _mm_load_ps (chunkLevels + k)), lowest), highest), lookahead);
        _mm_store_ps (chunkLevels + k, level);

        const __m128 over = _mm_sub_ps (level, threshold);
        _mm_store_ps (chunkHardTargets + k, _mm_and_ps (_mm_cmpgt_ps (over, zero), _mm_min_ps (range, _mm_mul_ps (over, ratioMinusOne))));

        const __m128 inKnee = _mm_and_ps (knee, _mm_and_ps (_mm_cmpge_ps (level, kneeLow), _mm_cmple_ps (level, kneeHigh)));
        const __m128 intoKnee = _mm_sub_ps (level, kneeLow);
        const __m128 curved = _mm_add_ps (kneeLow, _mm_mul_ps (_mm_mul_ps (intoKnee, intoKnee), kneeScale));
        const __m128 e = _mm_sub_ps (_mm_or_ps (_mm_and_ps (inKnee, curved), _mm_andnot_ps (inKnee, level)), threshold);
        const __m128 positive = _mm_cmpgt_ps (e, zero);
        _mm_store_ps (chunkCurveGains + k, _mm_and_ps (positive, _mm_mul_ps (ratioMinusOne, e)));
        _mm_store_ps (chunkShape + k, _mm_min_ps (_mm_max_ps (_mm_div_ps (e, forty), tiny), one));
        above = _mm_or_ps (above, positive);
    }

    // Below the threshold every gain is zero, shaped or not: quiet chunks skip the powers.
    const __m128 cap = _mm_set1_ps (b.curveCap);
    if (b.shaped && _mm_movemask_ps (above) != 0)
    {
        vmath::pow (chunkShape, b.curveExponent, chunkShape, padded);
        for (int k = 0; k < padded; k += 4)
            _mm_store_ps (chunkCurveGains + k, _mm_min_ps (_mm_mul_ps (_mm_load_ps (chunkCurveGains + k), _mm_load_ps (chunkShape + k)), cap));
    }
    else
    {
        for (int k = 0; k < padded; k += 4)
            _mm_store_ps (chunkCurveGains + k, _mm_min_ps (_mm_load_ps (chunkCurveGains + k), cap));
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

    if (b0 == 0.0f)
    {
        // Without the filter only the samples at the computations matter.
        const int first = start + std::max (0, decimation - 1 - decimationCounter);
        int count = first < numSamples ? std::min (chunkSize, (numSamples - 1 - first) / decimation + 1) : 0;
        for (int k = 0; k < count; ++k)
        {
            const float x = samples[first + k * decimation];
            chunkLevels[k] = x - x == 0.0f ? std::abs (x) : 0.0f; // a non-finite sample reads as silence
        }

        if (count == 0)
        {
            end = numSamples;
            decimationCounter += numSamples - start;
        }
        else
        {
            const int last = first + (count - 1) * decimation;
            end = count == chunkSize ? last + 1 : numSamples;
            decimationCounter = end - 1 - last;
        }
        chunkFirst = first;
        return count;
    }

    int count = 0;
    int i = start;
    chunkFirst = start + std::max (0, decimation - 1 - decimationCounter);
    for (; i < numSamples && count < chunkSize; ++i)
    {
        const float x = samples[i];
        float d = std::isfinite (x) ? x : 0.0f; // a non-finite sample never enters the state
        const float y = b0 * d + b1 * hpfX1 + b2 * hpfX2 - a1 * hpfY1 - a2 * hpfY2;
        hpfX2 = hpfX1;
        hpfX1 = d;
        hpfY2 = hpfY1;
        hpfY1 = y;
        d = y;

        if (++decimationCounter >= decimation)
        {
            chunkLevels[count] = std::abs (d);
            ++count;
            decimationCounter = 0;
        }
    }
    end = i;
    return count;
}

void PhysicsExpander::finishChunk (int count) noexcept
{
    // Linear gains for the chunk's computed gains (a gain below -120 dB reads as 1e-6).
    const int padded = vmath::paddedCount (count);
    const __m128 highest = _mm_set1_ps (120.0f), twentieth = _mm_set1_ps (0.05f);
    for (int k = 0; k < padded; k += 4)
        _mm_store_ps (chunkShape + k, _mm_mul_ps (_mm_min_ps (_mm_load_ps (chunkGains + k), highest), twentieth));
    vmath::exp10 (chunkShape, chunkShape, padded);

    const __m128 lowest = _mm_set1_ps (-120.0f), silence = _mm_set1_ps (1.0e-6f);
    for (int k = 0; k < padded; k += 4)
    {
        const __m128 quiet = _mm_cmplt_ps (_mm_load_ps (chunkGains + k), lowest);
        const __m128 linear = _mm_load_ps (chunkShape + k);
        _mm_store_ps (chunkShape + k, _mm_or_ps (_mm_and_ps (quiet, silence), _mm_andnot_ps (quiet, linear)));
    }
}

namespace
{
// y[j] = c * y[j - 1] + in * target[j], four samples at a time: the recursion unrolled over a
// vector (each lane adds the decayed inputs before it), so only one step per four samples waits
// for the one before. Multiplies the samples by y and returns the last y.
float smoothTowardsTargets (float* samples, const float* targets, int n, float y, float c, float in) noexcept
{
    const float c2 = c * c;
    const __m128 decay1 = _mm_set1_ps (c), decay2 = _mm_set1_ps (c2), input = _mm_set1_ps (in);
    const __m128 powers = _mm_setr_ps (c, c2, c2 * c, c2 * c2);
    __m128 previous = _mm_set1_ps (y);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        __m128 u = _mm_mul_ps (input, _mm_loadu_ps (targets + j));
        u = _mm_add_ps (u, _mm_mul_ps (decay1, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (u), 4))));
        u = _mm_add_ps (u, _mm_mul_ps (decay2, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (u), 8))));
        const __m128 out = _mm_add_ps (u, _mm_mul_ps (powers, previous));
        _mm_storeu_ps (samples + j, _mm_mul_ps (_mm_loadu_ps (samples + j), out));
        previous = _mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 3, 3, 3));
    }
    y = _mm_cvtss_f32 (previous);
    for (; j < n; ++j)
    {
        y = c * y + in * targets[j];
        samples[j] *= y;
    }
    return y;
}

// The same with one target for all n samples: y[j] = target + (y - target) * c^(j + 1).
float smoothTowardsTarget (float* samples, int n, float y, float target, float c) noexcept
{
    const float c2 = c * c, c4 = c2 * c2;
    __m128 powers = _mm_setr_ps (c, c2, c2 * c, c4);
    const __m128 step = _mm_set1_ps (c4), goal = _mm_set1_ps (target), distance = _mm_set1_ps (y - target);
    int j = 0;
    __m128 out = _mm_set1_ps (y);
    for (; j + 4 <= n; j += 4)
    {
        out = _mm_add_ps (goal, _mm_mul_ps (distance, powers));
        _mm_storeu_ps (samples + j, _mm_mul_ps (_mm_loadu_ps (samples + j), out));
        powers = _mm_mul_ps (powers, step);
    }
    y = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 3, 3, 3)));
    for (; j < n; ++j)
    {
        y = c * y + (1.0f - c) * target;
        samples[j] *= y;
    }
    return y;
}
} // namespace

namespace
{
// The oversampled smoothing of two channels in the lanes of one register: each lane does exactly
// the arithmetic of the sample-by-sample loop in applyGains.
struct SmoothingLane
{
    float* samples;
    const float* targets;
    float applied, target, coeff, in;
};

void smoothPairExactly (SmoothingLane& a, SmoothingLane& b, int start, int end, int count, int first, int decimation) noexcept
{
    __m128 applied = _mm_setr_ps (a.applied, b.applied, 0.0f, 0.0f);
    __m128 target = _mm_setr_ps (a.target, b.target, 0.0f, 0.0f);
    const __m128 coeff = _mm_setr_ps (a.coeff, b.coeff, 1.0f, 1.0f), in = _mm_setr_ps (a.in, b.in, 0.0f, 0.0f);
    alignas (16) float lanes[4];
    for (int j = start, k = 0; j < end; ++j)
    {
        if (k < count && j == first + k * decimation)
        {
            target = _mm_setr_ps (a.targets[k], b.targets[k], 0.0f, 0.0f);
            ++k;
        }
        applied = _mm_add_ps (_mm_mul_ps (coeff, applied), _mm_mul_ps (in, target));
        _mm_store_ps (lanes, applied);
        a.samples[j] *= lanes[0];
        b.samples[j] *= lanes[1];
    }
    _mm_store_ps (lanes, applied);
    a.applied = lanes[0];
    b.applied = lanes[1];
    _mm_store_ps (lanes, target);
    a.target = lanes[0];
    b.target = lanes[1];
}
} // namespace

void PhysicsExpander::applyGains (const BlockSettings& b, float* samples, int start, int end, int count,
                                  int decimation) noexcept
{
    // One-pole smoothing of the linear gain; the target changes at each computation.
    float target = currentTargetGain;
    float applied = appliedGain;
    const float c = b.smoothingCoeff, in = b.smoothingIn;

    if (decimation == 1 && count > 0)
    {
        // A computation at every sample: from chunkFirst on, the targets are the chunk's gains.
        applied = smoothTowardsTarget (samples + start, chunkFirst - start, applied, target, c);
        applied = smoothTowardsTargets (samples + chunkFirst, chunkShape, count, applied, c, in);
        target = chunkShape[count - 1];
        if (const int after = chunkFirst + count; after < end)
            applied = smoothTowardsTarget (samples + after, end - after, applied, target, c);
    }
    else
    {
        // Oversampled, the smoothing runs close to 1 per sample, where its own rounding is at
        // the size of the tolerance: it runs exactly as the model's recursion, sample by sample.
        for (int j = start, k = 0; j < end; ++j)
        {
            if (k < count && j == chunkFirst + k * decimation)
                target = chunkShape[k++];
            applied = c * applied + in * target;
            samples[j] *= applied;
        }
    }
    appliedGain = applied;
    currentTargetGain = target;
}

void PhysicsExpander::plainTargets (const BlockSettings& b, Motion& m, int count) noexcept
{
    // Everything before the envelope depends on the input alone: the jump detection (which only
    // matters with safety on), the stability smoothing and the hold.
    const float previousHard = count > 1 ? chunkHardTargets[count - 2] : m.lastStaticTargetDb;
    m.suddenJump = std::abs (chunkHardTargets[count - 1] - previousHard) >= b.jumpThresholdDb;
    m.lastStaticTargetDb = chunkHardTargets[count - 1];

    float* g = chunkTargets;
    std::copy (chunkCurveGains, chunkCurveGains + count, g);

    if (b.stability > 0.0f)
    {
        // Serial, in the model's own arithmetic: the hold and the transients compare these
        // values, so a rounding difference could flip a decision.
        float smoothed = m.smoothedTargetDb;
        for (int k = 0; k < count; ++k)
            g[k] = smoothed = g[k] + b.stabilityCoeff * (smoothed - g[k]);
        m.smoothedTargetDb = smoothed;
    }

    if (b.holdMs > 0.0f)
    {
        const float limit = b.releaseMs > 0.0f ? std::min (b.releaseMs, b.holdMs) : b.holdMs;
        float timer = m.holdTimerMs, held = m.heldGainDb;
        for (int k = 0; k < count; ++k)
        {
            if (g[k] > held || (chunkLevels[k] > -30.0f && timer > 10.0f))
            {
                held = g[k];
                timer = 0.0f;
            }
            else
            {
                timer += b.stepMs;
                if (timer < limit)
                    g[k] = held;
                else
                    held = std::max (b.holdDecay * held, g[k]);
            }
        }
        m.holdTimerMs = timer;
        m.heldGainDb = held;
    }
}

void PhysicsExpander::plainRecursion (PhysicsExpander* const* engines, const BlockSettings* settings, Motion* motion,
                                      int numEngines, int count) noexcept
{
    // The envelope and the spring of one or two engines in the lanes of one register (lanes 0 and
    // 1; a single engine runs in both). Each lane computes exactly what it would alone.
    PhysicsExpander& first = *engines[0];
    PhysicsExpander& second = *engines[numEngines - 1];
    const BlockSettings& b0 = settings[0];
    const BlockSettings& b1 = settings[numEngines - 1];
    Motion& m0 = motion[0];
    Motion& m1 = motion[numEngines - 1];

    const auto lanes = [] (float x, float y) { return _mm_setr_ps (x, y, x, y); };
    const __m128 attack = lanes (b0.attackCoeff, b1.attackCoeff), release = lanes (b0.releaseCoeff, b1.releaseCoeff);

    // The spring, rearranged so that fewer operations wait for the position of the step before:
    //   v = z * (velocity + a / fs),  a = k * (envelope - position),  p = position + v / fs
    // with k the acceleration per unit of error (stiffness 2 times the force, per unit of mass,
    // a force below 1 counted twice) and z the damping.
    const auto perError = [] (const BlockSettings& b)
    { return b.dampingFactor * b.inverseFs * (2.0f * b.force * b.inverseMass * std::min (b.force, 1.0f)); };
    const __m128 speedPerError = lanes (perError (b0), perError (b1));
    const __m128 movePerError = _mm_mul_ps (speedPerError, lanes (b0.inverseFs, b1.inverseFs));
    const __m128 damping = lanes (b0.dampingFactor, b1.dampingFactor);
    const __m128 movePerSpeed = _mm_mul_ps (damping, lanes (b0.inverseFs, b1.inverseFs));
    const __m128 band = lanes (b0.band, b1.band), leak = lanes (b0.springLeak, b1.springLeak);
    const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), leak);
    const __m128 maxSpeed = _mm_set1_ps (50.0f), minSpeed = _mm_set1_ps (-50.0f), half = _mm_set1_ps (0.5f);
    const __m128 zero = _mm_setzero_ps();
    const bool physics = b0.physics;

    __m128 envelope = lanes (m0.envelopeDb, m1.envelopeDb);
    __m128 position = lanes (m0.position, m1.position);
    __m128 velocity = lanes (m0.velocity, m1.velocity);
    __m128 peak = lanes (m0.blockMaxGainDb, m1.blockMaxGainDb);

    const auto step = [&] (__m128 g) noexcept
    {
        const __m128 rising = _mm_cmpgt_ps (g, envelope);
        const __m128 alpha = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
        envelope = _mm_add_ps (g, _mm_mul_ps (alpha, _mm_sub_ps (envelope, g)));
        if (! physics)
        {
            position = envelope;
            return;
        }

        const __m128 error = _mm_sub_ps (envelope, position);
        const __m128 v = _mm_add_ps (_mm_mul_ps (velocity, damping), _mm_mul_ps (error, speedPerError));
        __m128 p = _mm_add_ps (_mm_add_ps (position, _mm_mul_ps (velocity, movePerSpeed)), _mm_mul_ps (error, movePerError));
        const __m128 limited = _mm_min_ps (_mm_max_ps (v, minSpeed), maxSpeed);

        // The mass stays within a band around the envelope; hitting its edge halves the speed
        // away from the envelope and stops the speed towards it.
        const __m128 top = _mm_add_ps (envelope, band), bottom = _mm_sub_ps (envelope, band);
        const __m128 above = _mm_cmpgt_ps (p, top), below = _mm_cmplt_ps (p, bottom);
        const __m128 halved = _mm_mul_ps (half, limited);
        velocity = _mm_or_ps (_mm_or_ps (_mm_and_ps (above, _mm_min_ps (halved, zero)), _mm_and_ps (below, _mm_max_ps (halved, zero))),
                              _mm_andnot_ps (_mm_or_ps (above, below), limited));
        p = _mm_max_ps (_mm_min_ps (p, top), bottom);
        position = _mm_add_ps (_mm_mul_ps (p, keep), _mm_mul_ps (leak, envelope));
    };

    float* gains0 = first.chunkGains;
    float* gains1 = second.chunkGains;
    float* envelopes0 = first.chunkEnvelopes;
    float* envelopes1 = second.chunkEnvelopes;
    const float* targets0 = first.chunkTargets;
    const float* targets1 = second.chunkTargets;

    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m128 t0 = _mm_loadu_ps (targets0 + k), t1 = _mm_loadu_ps (targets1 + k);
        const __m128 early = _mm_unpacklo_ps (t0, t1), late = _mm_unpackhi_ps (t0, t1);
        __m128 out[4], env[4];
        step (early);
        out[0] = position, env[0] = envelope;
        step (_mm_movehl_ps (early, early));
        out[1] = position, env[1] = envelope;
        step (late);
        out[2] = position, env[2] = envelope;
        step (_mm_movehl_ps (late, late));
        out[3] = position, env[3] = envelope;

        // Back to one array per engine (the second engine's lane written last).
        const __m128 outLow = _mm_unpacklo_ps (out[0], out[1]), outHigh = _mm_unpacklo_ps (out[2], out[3]);
        const __m128 envLow = _mm_unpacklo_ps (env[0], env[1]), envHigh = _mm_unpacklo_ps (env[2], env[3]);
        _mm_storeu_ps (gains0 + k, _mm_movelh_ps (outLow, outHigh));
        _mm_storeu_ps (gains1 + k, _mm_movehl_ps (outHigh, outLow));
        _mm_storeu_ps (envelopes0 + k, _mm_movelh_ps (envLow, envHigh));
        _mm_storeu_ps (envelopes1 + k, _mm_movehl_ps (envHigh, envLow));
        peak = _mm_max_ps (peak, _mm_max_ps (_mm_max_ps (out[0], out[1]), _mm_max_ps (out[2], out[3])));
    }
    for (; k < count; ++k)
    {
        step (_mm_unpacklo_ps (_mm_load_ss (targets0 + k), _mm_load_ss (targets1 + k)));
        _mm_store_ss (gains0 + k, position);
        _mm_store_ss (gains1 + k, _mm_shuffle_ps (position, position, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (envelopes0 + k, envelope);
        _mm_store_ss (envelopes1 + k, _mm_shuffle_ps (envelope, envelope, _MM_SHUFFLE (1, 1, 1, 1)));
        peak = _mm_max_ps (peak, position);
    }

    alignas (16) float state[4][4];
    _mm_store_ps (state[0], envelope);
    _mm_store_ps (state[1], position);
    _mm_store_ps (state[2], velocity);
    _mm_store_ps (state[3], peak);
    for (int e = 0; e < numEngines; ++e)
    {
        motion[e].envelopeDb = state[0][e];
        motion[e].position = state[1][e];
        if (physics)
            motion[e].velocity = state[2][e];
        motion[e].blockMaxGainDb = state[3][e];
    }
}

void PhysicsExpander::plainTransients (const BlockSettings& b, Motion& m, float envelopeBefore, int count) noexcept
{
    // The transient state machine, after the recursion: at damping 1 it never changes a gain, but
    // its state carries over to later blocks and settings.
    // Written without branches: on noisy material the envelope crosses the target at random.
    const float retrigger = 12.0f * b.stability + 6.0f;
    bool active = m.transientActive;
    float value = m.transientValueDb, lastLevel = m.lastTransientLevelDb;
    for (int k = 0; k < count; ++k)
    {
        const float level = chunkLevels[k];
        const bool off = active & (level > retrigger + lastLevel);
        const bool on = (! active) & (envelopeBefore > chunkTargets[k]) & (envelopeBefore > 0.3f);
        lastLevel = (off | on) ? level : lastLevel;
        value = on ? envelopeBefore : value;
        active = (! off) & (active | on) & (! (value < 0.01f));
        envelopeBefore = chunkEnvelopes[k];
    }
    m.transientActive = active;
    m.transientValueDb = value;
    m.lastTransientLevelDb = lastLevel;
}

void PhysicsExpander::generalTargets (const BlockSettings& b, Motion& m, int count) noexcept
{
    // The safety events depend on the input alone (a sudden jump of the hard-knee target); on an
    // event the knee narrows, so that computation's curve gain is worked out again.
    if (b.safety > 0.01f)
    {
        const float width = std::max (0.1f, b.kneeWidth * (1.0f - 0.007f * b.safety));
        float last = m.lastStaticTargetDb;
        for (int k = 0; k < count; ++k)
        {
            const float hard = chunkHardTargets[k];
            const bool event = std::abs (hard - last) >= b.jumpThresholdDb;
            last = hard;
            chunkEvents[k] = event;
            if (event)
                chunkCurveGains[k] = staticGain (b, chunkLevels[k], width);
        }
    }
    else
    {
        std::fill (chunkEvents, chunkEvents + count, false);
    }
    plainTargets (b, m, count);
}

template <bool damped, bool physics>
forcedinline float PhysicsExpander::generalStep (const BlockSettings& b, Motion& m, float level, float g, bool safetyEvent) noexcept
{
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
            if (damped)
            {
                m.transientValueDb *= b.transientDecay;
                g = std::min (g, b.dampingMix * m.transientValueDb + (1.0f - b.dampingMix) * g);
            }
            if (m.transientValueDb < 0.01f)
                m.transientActive = false;
        }
    }

    // Envelope.
    const float alpha = g > m.envelopeDb ? (safetyEvent ? b.safetyAttackCoeff : b.attackCoeff) : b.releaseCoeff;
    m.envelopeDb = g + alpha * (m.envelopeDb - g);

    const float out = physics ? physicalModel (b, m, m.envelopeDb, safetyEvent) : m.envelopeDb;
    m.position = out;
    if (out > m.blockMaxGainDb)
        m.blockMaxGainDb = out;
    return out;
}

template <bool damped, bool physics>
void PhysicsExpander::generalRecursion (PhysicsExpander* const* engines, const BlockSettings* settings, Motion* motion,
                                        int numEngines, int count) noexcept
{
    if (numEngines == 2)
    {
        // Two independent recursions in one loop, so the CPU overlaps them.
        PhysicsExpander& first = *engines[0];
        PhysicsExpander& second = *engines[1];
        Motion m0 = motion[0], m1 = motion[1];
        for (int k = 0; k < count; ++k)
        {
            first.chunkGains[k] = generalStep<damped, physics> (settings[0], m0, first.chunkLevels[k], first.chunkTargets[k],
                                                                first.chunkEvents[k]);
            second.chunkGains[k] = generalStep<damped, physics> (settings[1], m1, second.chunkLevels[k],
                                                                 second.chunkTargets[k], second.chunkEvents[k]);
        }
        motion[0] = m0;
        motion[1] = m1;
        return;
    }

    PhysicsExpander& engine = *engines[0];
    Motion m = motion[0];
    for (int k = 0; k < count; ++k)
        engine.chunkGains[k] = generalStep<damped, physics> (settings[0], m, engine.chunkLevels[k], engine.chunkTargets[k],
                                                             engine.chunkEvents[k]);
    motion[0] = m;
}

namespace
{
// The general recursion compiled for the features a group of engines uses.
template <typename Run>
void dispatchGeneral (bool damped, bool physics, Run&& run) noexcept
{
    if (damped)
        physics ? run (std::integral_constant<int, 3>()) : run (std::integral_constant<int, 2>());
    else
        physics ? run (std::integral_constant<int, 1>()) : run (std::integral_constant<int, 0>());
}
} // namespace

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

    // Two engines share one recursion loop when both take the same path with the same features.
    const auto kind = [] (const BlockSettings& b) { return (b.plain ? 4 : 0) + (b.damp > 1.0f ? 2 : 0) + (b.physics ? 1 : 0); };
    const bool together = numEngines == 2 && kind (settings[0]) == kind (settings[numEngines - 1]);

    const auto recurse = [&] (int first, int engineCount, int count)
    {
        const auto& b = settings[first];
        if (b.plain)
        {
            plainRecursion (engines + first, settings + first, motion + first, engineCount, count);
            return;
        }
        dispatchGeneral (b.damp > 1.0f, b.physics, [&] (auto features)
                         {
                             constexpr int f = decltype (features)::value;
                             generalRecursion<(f & 2) != 0, (f & 1) != 0> (engines + first, settings + first, motion + first,
                                                                           engineCount, count);
                         });
    };

    for (int i = 0; i < numSamples;)
    {
        // Every engine sees the same positions: same length, same decimation, same counter.
        int count = 0, end = i;
        for (int e = 0; e < numEngines; ++e)
            count = engines[e]->gatherDetector (samples[e], i, numSamples, decimation, oversampled, end);

        if (count > 0)
        {
            float envelopeBefore[numEngines];
            for (int e = 0; e < numEngines; ++e)
            {
                auto& engine = *engines[e];
                for (int k = count; k < vmath::paddedCount (count); ++k)
                    engine.chunkLevels[k] = 0.0f;
                engine.staticCurveBlock (settings[e], count);
                envelopeBefore[e] = motion[e].envelopeDb;
                if (settings[e].plain)
                    engine.plainTargets (settings[e], motion[e], count);
                else
                    engine.generalTargets (settings[e], motion[e], count);
            }

            if (together)
                recurse (0, numEngines, count);
            else
                for (int e = 0; e < numEngines; ++e)
                    recurse (e, 1, count);

            for (int e = 0; e < numEngines; ++e)
            {
                if (settings[e].plain)
                    engines[e]->plainTransients (settings[e], motion[e], envelopeBefore[e], count);
                gainDb[e] = engines[e]->chunkGains[count - 1];
                engines[e]->finishChunk (count);
            }
        }

        if (numEngines == 2 && decimation > 1)
        {
            auto& first = *engines[0];
            auto& second = *engines[numEngines - 1];
            SmoothingLane a { samples[0], first.chunkShape, first.appliedGain, first.currentTargetGain,
                              settings[0].smoothingCoeff, settings[0].smoothingIn };
            SmoothingLane b { samples[numEngines - 1], second.chunkShape, second.appliedGain, second.currentTargetGain,
                              settings[numEngines - 1].smoothingCoeff, settings[numEngines - 1].smoothingIn };
            smoothPairExactly (a, b, i, end, count, first.chunkFirst, decimation);
            first.appliedGain = a.applied;
            first.currentTargetGain = a.target;
            second.appliedGain = b.applied;
            second.currentTargetGain = b.target;
        }
        else
        {
            for (int e = 0; e < numEngines; ++e)
                engines[e]->applyGains (settings[e], samples[e], i, end, count, decimation);
        }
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
