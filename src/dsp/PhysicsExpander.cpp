/*
 * Computes a level-dependent gain for one channel or a pair of channels, as dB values from a
 * static curve and a state recursion, and applies it per sample with smoothing, at the base rate
 * or on the 4x oversampled signal. processGroup copies each engine's settings and motion state
 * into locals, then walks the block in chunks. In each chunk gatherDetector filters and decimates
 * the detector and staticCurveBlock maps the levels through the curve. The plain or general target
 * and recursion code then produce dB gains, finishChunk makes them linear, and applyGains or
 * smoothPairExactly multiplies them in. prepare must run first so the oversampler exists; settings
 * are derived again only when one of their inputs changes.
 */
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
    // The limit is up to 1000 samples at 44.1 kHz and 2176 at 96 kHz; a rate of 0 leaves it at 1
    // and skips the allocation.
    maxOversamplingBlock = std::max (1, (int) (newSampleRate / 44.1));
    if (newSampleRate > 0.0)
    {
        os->initProcessing ((size_t) maxOversamplingBlock);
        os->reset();
    }
    // The oversampler is put in place only once it is fully set up.
    oversampler = std::move (os);
}

void PhysicsExpander::updateCoefficients() noexcept
{
    float attack = attackMs, hold = holdMs, release = releaseMs;
    const double tempo = tempoFactor;

    if (bpmSync && tempo > 0.0)
    {
        // tempoFactor is scaled by 120 to give BPM; a factor of 1 is 120 BPM, with a quarter note
        // of 500 ms.
        const float quarter = 60000.0f / (float) (tempo * 120.0);

        float attackNote, holdNote, releaseNote;
        // These are the same note choices as notes::syncTimes, in float. At 500 ms, mode 0 gives
        // an attack of 31.25 (500/16 is not over 35), a hold of 125 and a release of 250. At 60
        // BPM (1000 ms) the attack drops to 1000/32 = 31.25 and the hold to 1000/8 = 125.
        if (bpmSyncMode == 0)
        {
            attackNote = quarter / 16.0f > 35.0f ? quarter / 32.0f : quarter / 16.0f;
            holdNote = quarter / 4.0f > 150.0f ? quarter / 8.0f : quarter / 4.0f;
            releaseNote = quarter / 2.0f;
        }
        else
        {
            // For mode 1 at 500 ms, 500/64 = 7.8 is not over 10, so the attack is 500/32 = 15.6,
            // the hold 62.5 and the release 125.
            attackNote = quarter / 64.0f > 10.0f ? quarter / 64.0f : quarter / 32.0f;
            holdNote = quarter / 8.0f > 150.0f ? quarter / 16.0f : quarter / 8.0f;
            releaseNote = quarter / 4.0f;
        }

        // The user offsets are added to the note times, then hold is limited to 0 to 1000 ms,
        // attack to at least 0.1 ms and release to 1 to 5000 ms.
        hold = juce::jlimit (0.0f, 1000.0f, holdNote + holdOffsetMs);
        attack = std::max (0.1f, attackNote + attackOffsetMs);
        release = std::max (1.0f, std::min (5000.0f, releaseNote + releaseOffsetMs));
    }

    // These are the times actually in use, synced or not; takeSettings reads hold and release from
    // them.
    effectiveAttackMs = attack;
    effectiveHoldMs = hold;
    effectiveReleaseMs = release;

    // 0.001f is widened from float, so the rate per millisecond carries the float rounding of
    // 0.001.
    const double samplesPerMs = sampleRate * (double) 0.001f;
    // The coefficient is for a one-pole filter at one step per base-rate sample. At 48 kHz and 10
    // ms the time constant is 480 samples, giving exp(-1/480), about 0.9979.
    attackCoeff = (float) std::exp (-1.0 / (samplesPerMs * attack));
    releaseCoeff = (float) std::exp (-1.0 / (samplesPerMs * release));
}

void PhysicsExpander::updateOversamplingIfNeeded() noexcept
{
    // The flag lets the audio thread take up a requested factor once; the work below runs only
    // then.
    if (! oversamplingChangePending.load())
        return;

    const int factor = requestedOversamplingFactor;
    const bool wasRunning = currentOversamplingFactor >= 2;
    currentOversamplingFactor = factor;

    // A factor below 2 means no oversampling and no added latency.
    if (factor < 2 || oversampler == nullptr)
    {
        oversamplingLatency = 0;
    }
    else
    {
        // Between 4x and 8x the filters are the same and keep their state: the audio runs on.
        if (! wasRunning)
            oversampler->reset();
        // The latency is truncated to whole base-rate samples.
        oversamplingLatency = (int) oversampler->getLatencyInSamples();
    }

    oversamplingChangePending = false;
}

void PhysicsExpander::setPhysicsMode (int newMode) noexcept
{
    // The flag is consumed at the next processGroup, which clears the mode state on the audio
    // thread.
    if (newMode != physicsMode)
        modeStatePending = true;

    physicsMode = newMode;
    // Only modes 0 to 3 have a mass; any other value keeps the previous mass.
    if (newMode >= 0 && newMode <= 3)
        mass = massTable[newMode];
}

void PhysicsExpander::clearModeState() noexcept
{
    // Only the transient, hold and mass states are reset; the envelope, the smoothing and the
    // applied gain carry on.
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
    // With hold off the hold time reads as 0, so switching hold changes the inputs and forces a
    // new derivation.
    in.hold = holdOff ? 0.0f : effectiveHoldMs.load();
    in.releaseMs = effectiveReleaseMs;
    in.jump = jumpThresholdDb;
    in.rate = sampleRate;
    in.mode = physicsMode;
    // Outside oversampling the factor is always 1, so a change of oversampling factor alone does
    // not cause a new derivation at the base rate.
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
        // Mode 1 bends the curve most (exponent 0.6) and caps it at 80% of range. Mode 3's
        // exponent falls with force: 1.2 up to force 1, 0.75 at 10.5, and its floor of 0.3 from
        // force 20.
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
    // dampingMix is 0 at damping 1 and reaches its cap of 1 at damping 101.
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
    // For example, 48 kHz oversampled with factor 8 runs 192000 samples and 24000 computations per
    // second; factor 4 runs 48000 computations.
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
    // A per-step factor f tuned for 44.1 kHz steps becomes f^(44100 / rate); at 48000 computations
    // per second, 0.999 becomes 0.999^0.91875.
    const auto perStep = [stepScale] (float factor)
    { return stepScale == 1.0 ? factor : (float) std::pow ((double) factor, stepScale); };
    // A pull p moves a fraction p of the distance per step. The part left, 1 - p, scales like a
    // factor, so p becomes 1 - (1 - p)^stepScale; a pull of 1 or more is kept as it is.
    const auto pullPerStep = [stepScale] (float pull)
    { return stepScale == 1.0 || pull >= 1.0f ? pull : 1.0f - (float) std::pow (1.0 - (double) pull, stepScale); };

    b.stepScale = stepScale;
    b.stabilityCoeff = perStep (0.999f * b.stability);
    b.holdDecay = perStep (0.999f);
    b.transientDecay = perStep (0.9995f - b.dampingMix * transientDecaySpan);
    b.glideCoeff = perStep (0.99f - 0.05f * b.dampingMix);
    // The unscaled damping factor is kept so forcedDampingFactor can build its value again for
    // another force.
    b.dampingFactor44 = b.dampingFactor;
    b.dampingFactor = perStep (b.dampingFactor44);
    b.forcedDamping = forcedDampingFactor (b, b.force);
    b.springLeak = pullPerStep (0.001f);
    b.overshootPull = pullPerStep (0.1f * (b.damp - 1.0f));

    // Output smoothing runs per sample, not per computation, so it scales by samples per second:
    // 0.999 at 44.1 kHz, and 0.999^0.25 at 176.4 kHz oversampled.
    const double sampleScale = referenceRate / samplesPerSecond;
    b.smoothingCoeff = sampleScale == 1.0 ? 0.999f : (float) std::pow ((double) 0.999f, sampleScale);
    b.smoothingIn = sampleScale == 1.0 ? outputSmoothingIn : 1.0f - b.smoothingCoeff;
    // Safety speeds up the attack by a power of its coefficient; at 100% the coefficient is
    // squared.
    b.safetyAttackCoeff = b.safety > 0.01f ? std::pow (b.attackCoeff, 1.0f + b.safety / 100.0f) : b.attackCoeff;

    // The mass model runs only in modes 1 to 3 with a positive mass. plain marks settings with no
    // extra damping, safety or force, which processGroup sends to plainRecursion.
    b.physics = b.mode != 0 && b.massNow > 0.0f;
    b.plain = b.damp == 1.0f && b.safety <= 0.01f && b.force <= 1.0f;
    return b;
}

float PhysicsExpander::forcedDampingFactor (const BlockSettings& b, float force) noexcept
{
    // A force above 1 lets the mass move more freely while it is far from the envelope.
    const float q = std::min ((force - 1.0f) / 40.0f, 0.5f);
    const float tuned = 1.0f - (1.0f - q) * (1.0f - b.dampingFactor44);
    // The result is scaled to the computation rate as perStep does.
    return b.stepScale == 1.0 ? tuned : (float) std::pow ((double) tuned, b.stepScale);
}

float PhysicsExpander::staticGain (const BlockSettings& b, float level, float width) noexcept
{
    float curveIn = level;
    if (width > 0.0f)
    {
        // Inside the knee the input is eased in quadratically. With threshold -40 and knee and
        // width both 10, level -40 reads as -45 + 25/10 = -42.5 and gives 0, while at the top
        // edge, -35, the curve meets the hard knee.
        const float lo = b.threshold - width * 0.5f;
        const float hi = b.threshold + width * 0.5f;
        if (level >= lo && level <= hi)
            curveIn = b.kneeWidth > 0.0f ? lo + (level - lo) * (level - lo) / b.kneeWidth
                                         : lo; // a zero knee widened by safety yields no gain
    }

    // At or below the threshold there is no gain.
    if (curveIn <= b.threshold)
        return 0.0f;

    const float e = curveIn - b.threshold;
    const float g = b.ratioMinusOne * e;
    if (! b.shaped)
        return std::min (g, b.curveCap);
    // A shaped curve scales the linear gain by (e/40)^exponent up to 40 dB over the threshold.
    // Ratio 2, e = 10 dB and exponent 0.8 give 10 * 0.25^0.8, about 3.3 dB, before the cap.
    return std::min (g * std::pow (std::min (1.0f, e / 40.0f), b.curveExponent), b.curveCap);
}

void PhysicsExpander::staticCurveBlock (const BlockSettings& b, int count) noexcept
{
    // Levels, hard-knee targets and the static curve depend on the input alone, so a whole chunk
    // is computed at once.
    const bool useLookahead = lookaheadLevelValid && lookaheadLevel >= 0.0f;
    const float lookaheadDb = useLookahead ? juce::jlimit (-120.0f, 120.0f, 20.0f * std::log10 (std::max (lookaheadLevel.load(), 1.0e-6f))) : -120.0f;

    const float width = b.kneeWidth;
    const vmath::CurveShape shape { b.threshold,
                                    b.ratioMinusOne,
                                    b.range,
                                    b.threshold - width * 0.5f,
                                    b.threshold + width * 0.5f,
                                    width > 0.0f ? 1.0f / width : 0.0f,
                                    lookaheadDb,
                                    b.curveExponent,
                                    b.curveCap,
                                    b.shaped };
    // The curve runs over the padded count; processGroup sets the padding levels to zero first, so
    // those lanes read as silence.
    vmath::staticCurve (shape, chunkLevels, chunkHardTargets, chunkCurveGains, vmath::paddedCount (count));
}

PhysicsExpander::Motion PhysicsExpander::loadMotion() const noexcept
{
    // The values are braced in the order of Motion's members; storeMotion writes them back field
    // by field.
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

    // A zero b0 means the detector high-pass is off.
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
            // With no computation in range, the whole rest of the block only advances the counter.
            decimationCounter += numSamples - start;
        }
        else
        {
            const int last = first + (count - 1) * decimation;
            // A full chunk stops just after its last computation, so the next call resumes there
            // with counter 0; otherwise the rest of the block is consumed.
            end = count == chunkSize ? last + 1 : numSamples;
            decimationCounter = end - 1 - last;
        }
        chunkFirst = first;
        return count;
    }

    int count = 0;
    int i = start;
    // This is the same first position as in the unfiltered path; the loop's counter reaches
    // decimation exactly there.
    chunkFirst = start + std::max (0, decimation - 1 - decimationCounter);
    for (; i < numSamples && count < chunkSize; ++i)
    {
        const float x = samples[i];
        float d = std::isfinite (x) ? x : 0.0f; // a non-finite sample never enters the state
        // The biquad is in direct form I. Every sample passes through it, computed or not, so the
        // filter state stays continuous.
        const float y = b0 * d + b1 * hpfX1 + b2 * hpfX2 - a1 * hpfY1 - a2 * hpfY2;
        hpfX2 = hpfX1;
        hpfX1 = d;
        hpfY2 = hpfY1;
        hpfY1 = y;
        d = y;

        // The counter goes up before the test, so a counter of 1 with decimation 4 fires on the
        // third sample.
        if (++decimationCounter >= decimation)
        {
            chunkLevels[count] = std::abs (d);
            ++count;
            decimationCounter = 0;
        }
    }
    // The loop leaves just after the sample that filled the chunk, so end is the next sample, as
    // in the unfiltered path.
    end = i;
    return count;
}

void PhysicsExpander::finishChunk (int count) noexcept
{
    // Linear gains for the chunk's computed gains (a gain below -120 dB reads as 1e-6).
    vmath::dbToGain (chunkGains, chunkLinearGains, vmath::paddedCount (count));
}

namespace
{
// The same with one target for all n samples: y[j] = target + (y - target) * c^(j + 1).
float smoothTowardsTarget (float* samples, int n, float y, float target, float c) noexcept
{
    // Lane i holds c^(i + 1), and each group of four multiplies the powers by c^4; with c = 0.5
    // the lanes start at 0.5, 0.25, 0.125 and 0.0625.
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
    // The last lane holds y after the last full group; with fewer than four samples, out is still
    // y, so y passes through unchanged.
    y = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 3, 3, 3)));
    for (; j < n; ++j)
    {
        // The remaining samples run the recursion itself.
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
    // The two unused upper lanes have coefficient 1 and input 0, so they stay at 0.
    const __m128 coeff = _mm_setr_ps (a.coeff, b.coeff, 1.0f, 1.0f), in = _mm_setr_ps (a.in, b.in, 0.0f, 0.0f);
    // lanes is aligned for _mm_store_ps.
    alignas (16) float lanes[4];
    for (int j = start, k = 0; j < end; ++j)
    {
        // Targets switch at the same positions as in applyGains: first, first + decimation, and so
        // on.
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
        applied = vmath::smoothTowardsTargets (samples + chunkFirst, chunkLinearGains, count, applied, c, in);
        // The chunk's last gain stays the target after the chunk and into the next call.
        target = chunkLinearGains[count - 1];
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
                target = chunkLinearGains[k++];
            applied = c * applied + in * target;
            samples[j] *= applied;
        }
    }
    // Both values are stored so the next chunk and the next block continue the smoothing without a
    // jump.
    appliedGain = applied;
    currentTargetGain = target;
}

namespace
{
// The general recursion compiled for the features a group of engines uses.
template <typename Run>
void dispatchGeneral (bool damped, bool physics, Run&& run) noexcept
{
    // Bit 2 of the constant stands for damping and bit 1 for physics, which processGroup splits
    // back into the two template arguments.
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
    // Denormals are flushed for the whole block, including the long decays of the recursions.
    juce::ScopedNoDenormals noDenormals;

    BlockSettings settings[numEngines];
    float gainDb[numEngines];
    Motion motion[numEngines];
    for (int e = 0; e < numEngines; ++e)
    {
        auto& engine = *engines[e];
        // exchange takes and clears the mode-change flag in one step, so each change clears the
        // state once.
        if (engine.modeStatePending.exchange (false))
            engine.clearModeState();
        settings[e] = engine.takeSettings (oversampled);
        // This is the last dB gain of the previous block, which is kept if no computation falls in
        // this one.
        gainDb[e] = engine.currentGainDb;
        motion[e] = engine.loadMotion();
    }
    // The decimation is taken from the first engine; processInternalPair pairs engines only when
    // their factors match.
    const int decimation = oversampled ? std::max (1, engines[0]->currentOversamplingFactor.load()) : 1;

    // Two engines share one recursion loop when both take the same path with the same features.
    const auto kind = [] (const BlockSettings& b) { return (b.plain ? 4 : 0) + (b.damp > 1.0f ? 2 : 0) + (b.physics ? 1 : 0); };
    // Engines go together only as a pair of the same kind, because the shared recursion call picks
    // its path from the first engine's settings.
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
            for (int e = 0; e < numEngines; ++e)
            {
                auto& engine = *engines[e];
                // The lanes up to the padded count are not written by gatherDetector; setting them
                // to zero keeps the vector curve on silence there.
                for (int k = count; k < vmath::paddedCount (count); ++k)
                    engine.chunkLevels[k] = 0.0f;
                engine.staticCurveBlock (settings[e], count);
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
                // The last computation's dB gain becomes the engine's current gain.
                gainDb[e] = engines[e]->chunkGains[count - 1];
                engines[e]->finishChunk (count);
            }
        }

        // With two engines and decimation above 1, both channels are smoothed in one register, and
        // each lane does the arithmetic of the sample loop in applyGains.
        if (numEngines == 2 && decimation > 1)
        {
            auto& first = *engines[0];
            auto& second = *engines[numEngines - 1];
            SmoothingLane a { samples[0], first.chunkLinearGains, first.appliedGain, first.currentTargetGain,
                              settings[0].smoothingCoeff, settings[0].smoothingIn };
            SmoothingLane b { samples[numEngines - 1], second.chunkLinearGains, second.appliedGain, second.currentTargetGain,
                              settings[numEngines - 1].smoothingCoeff, settings[numEngines - 1].smoothingIn };
            // The first engine's chunkFirst serves both, since the pair shares its positions.
            smoothPairExactly (a, b, i, end, count, first.chunkFirst, decimation);
            first.appliedGain = a.applied;
            first.currentTargetGain = a.target;
            second.appliedGain = b.applied;
            second.currentTargetGain = b.target;
        }
        else
        {
            // This also runs when count is 0: the samples still take the smoothed gain toward the
            // unchanged target.
            for (int e = 0; e < numEngines; ++e)
                engines[e]->applyGains (settings[e], samples[e], i, end, count, decimation);
        }
        // The next chunk starts where gathering stopped.
        i = end;
    }

    for (int e = 0; e < numEngines; ++e)
    {
        // The motion is copied back only here; the locals carried it between chunks.
        engines[e]->storeMotion (motion[e]);
        engines[e]->currentGainDb = gainDb[e];
    }
}

void PhysicsExpander::processInternal (float* samples, int numSamples, bool oversampled) noexcept
{
    // A single engine runs through the same group code with a group of one.
    PhysicsExpander* engines[] { this };
    float* channels[] { samples };
    processGroup<1> (engines, channels, numSamples, oversampled);
}

void PhysicsExpander::processInternalPair (PhysicsExpander& first, float* firstSamples, PhysicsExpander& second,
                                           float* secondSamples, int numSamples, bool oversampled) noexcept
{
    // A pair shares one loop only when its decimation counters match and, when oversampled, its
    // factors match as well; otherwise each channel runs alone.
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
