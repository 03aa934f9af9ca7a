// The per-sample recursions of the gain model: the two-lane path for the common case and the
// general path compiled per feature combination, with the passes that run before them.
#include "PhysicsExpander.h"

#include <cmath>
#include <emmintrin.h>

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

    // The transient state machine rides along: at damping 1 it never changes a gain, but its
    // state carries over to later blocks and settings. Off the recursion's chain, it fills the
    // chain's wait. Written without branches: on noisy material the envelope crosses the target
    // at random.
    const __m128 retrigger = lanes (12.0f * b0.stability + 6.0f, 12.0f * b1.stability + 6.0f);
    const __m128 onFloor = _mm_set1_ps (0.3f), offFloor = _mm_set1_ps (0.01f);
    const auto mask = [] (bool x, bool y) { return _mm_castsi128_ps (_mm_setr_epi32 (-(int) x, -(int) y, -(int) x, -(int) y)); };
    __m128 active = mask (m0.transientActive, m1.transientActive);
    __m128 transientValue = lanes (m0.transientValueDb, m1.transientValueDb);
    __m128 transientLevel = lanes (m0.lastTransientLevelDb, m1.lastTransientLevelDb);

    const auto select = [] (__m128 where, __m128 yes, __m128 no) { return _mm_or_ps (_mm_and_ps (where, yes), _mm_andnot_ps (where, no)); };

    const auto step = [&] (__m128 g, __m128 level) noexcept
    {
        const __m128 off = _mm_and_ps (active, _mm_cmpgt_ps (level, _mm_add_ps (retrigger, transientLevel)));
        const __m128 on = _mm_andnot_ps (active, _mm_and_ps (_mm_cmpgt_ps (envelope, g), _mm_cmpgt_ps (envelope, onFloor)));
        transientLevel = select (_mm_or_ps (off, on), level, transientLevel);
        transientValue = select (on, envelope, transientValue);
        active = _mm_andnot_ps (off, _mm_and_ps (_mm_or_ps (active, on), _mm_cmpnlt_ps (transientValue, offFloor)));

        const __m128 rising = _mm_cmpgt_ps (g, envelope);
        const __m128 alpha = select (rising, attack, release);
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
    const float* targets0 = first.chunkTargets;
    const float* targets1 = second.chunkTargets;
    const float* levels0 = first.chunkLevels;
    const float* levels1 = second.chunkLevels;

    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m128 t0 = _mm_loadu_ps (targets0 + k), t1 = _mm_loadu_ps (targets1 + k);
        const __m128 early = _mm_unpacklo_ps (t0, t1), late = _mm_unpackhi_ps (t0, t1);
        const __m128 l0 = _mm_loadu_ps (levels0 + k), l1 = _mm_loadu_ps (levels1 + k);
        const __m128 earlyLevels = _mm_unpacklo_ps (l0, l1), lateLevels = _mm_unpackhi_ps (l0, l1);
        __m128 out[4];
        step (early, earlyLevels);
        out[0] = position;
        step (_mm_movehl_ps (early, early), _mm_movehl_ps (earlyLevels, earlyLevels));
        out[1] = position;
        step (late, lateLevels);
        out[2] = position;
        step (_mm_movehl_ps (late, late), _mm_movehl_ps (lateLevels, lateLevels));
        out[3] = position;

        // Back to one array per engine (the second engine's lane written last).
        const __m128 outLow = _mm_unpacklo_ps (out[0], out[1]), outHigh = _mm_unpacklo_ps (out[2], out[3]);
        _mm_storeu_ps (gains0 + k, _mm_movelh_ps (outLow, outHigh));
        _mm_storeu_ps (gains1 + k, _mm_movehl_ps (outHigh, outLow));
        peak = _mm_max_ps (peak, _mm_max_ps (_mm_max_ps (out[0], out[1]), _mm_max_ps (out[2], out[3])));
    }
    for (; k < count; ++k)
    {
        step (_mm_unpacklo_ps (_mm_load_ss (targets0 + k), _mm_load_ss (targets1 + k)),
              _mm_unpacklo_ps (_mm_load_ss (levels0 + k), _mm_load_ss (levels1 + k)));
        _mm_store_ss (gains0 + k, position);
        _mm_store_ss (gains1 + k, _mm_shuffle_ps (position, position, _MM_SHUFFLE (1, 1, 1, 1)));
        peak = _mm_max_ps (peak, position);
    }

    alignas (16) float state[6][4];
    _mm_store_ps (state[0], envelope);
    _mm_store_ps (state[1], position);
    _mm_store_ps (state[2], velocity);
    _mm_store_ps (state[3], peak);
    _mm_store_ps (state[4], transientValue);
    _mm_store_ps (state[5], transientLevel);
    for (int e = 0; e < numEngines; ++e)
    {
        motion[e].envelopeDb = state[0][e];
        motion[e].position = state[1][e];
        if (physics)
            motion[e].velocity = state[2][e];
        motion[e].blockMaxGainDb = state[3][e];
        motion[e].transientActive = _mm_movemask_ps (active) & (1 << e);
        motion[e].transientValueDb = state[4][e];
        motion[e].lastTransientLevelDb = state[5][e];
    }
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

template void PhysicsExpander::generalRecursion<false, false> (PhysicsExpander* const*, const PhysicsExpander::BlockSettings*,
                                                               PhysicsExpander::Motion*, int, int) noexcept;
template void PhysicsExpander::generalRecursion<false, true> (PhysicsExpander* const*, const PhysicsExpander::BlockSettings*,
                                                              PhysicsExpander::Motion*, int, int) noexcept;
template void PhysicsExpander::generalRecursion<true, false> (PhysicsExpander* const*, const PhysicsExpander::BlockSettings*,
                                                              PhysicsExpander::Motion*, int, int) noexcept;
template void PhysicsExpander::generalRecursion<true, true> (PhysicsExpander* const*, const PhysicsExpander::BlockSettings*,
                                                             PhysicsExpander::Motion*, int, int) noexcept;
