// The per-sample recursions of the gain model: the two-lane path for the common case and the
// general path compiled per feature combination, with the passes that run before them.
#include "PhysicsExpander.h"
#include "PlainRecursion.h"

#include <cmath>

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

    // Without stability and hold the curve's gains are the targets as they stand.
    if (b.stability <= 0.0f && b.holdMs <= 0.0f)
    {
        targetsInUse = chunkCurveGains;
        return;
    }
    float* g = chunkTargets;
    targetsInUse = g;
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
    // One or two engines in the lanes of one register (a single engine runs in both).
    plainrecursion::Pair r;
    for (int lane = 0; lane < 2; ++lane)
    {
        const int e = std::min (lane, numEngines - 1);
        const BlockSettings& b = settings[e];
        const Motion& m = motion[e];
        PhysicsExpander& engine = *engines[e];

        // The spring's acceleration per unit of error: stiffness 2 times the force, per unit of
        // mass, a force below 1 counted twice; z is the damping.
        const float z = b.dampingFactor;
        r.attack[lane] = b.attackCoeff;
        r.release[lane] = b.releaseCoeff;
        r.speedPerError[lane] = z * b.inverseFs * (2.0f * b.force * b.inverseMass * std::min (b.force, 1.0f));
        r.movePerError[lane] = r.speedPerError[lane] * b.inverseFs;
        r.damping[lane] = z;
        r.movePerSpeed[lane] = z * b.inverseFs;
        r.band[lane] = b.band;
        r.leak[lane] = b.springLeak;
        r.retrigger[lane] = 12.0f * b.stability + 6.0f;

        r.envelope[lane] = m.envelopeDb;
        r.position[lane] = m.position;
        r.velocity[lane] = m.velocity;
        r.peak[lane] = m.blockMaxGainDb;
        r.transientValue[lane] = m.transientValueDb;
        r.transientLevel[lane] = m.lastTransientLevelDb;
        r.transientActive[lane] = m.transientActive;

        r.targets[lane] = engine.targetsInUse;
        r.levels[lane] = engine.chunkLevels;
        r.gains[lane] = engine.chunkGains;
    }
    r.physics = settings[0].physics;

    plainrecursion::run (r, count);

    for (int e = 0; e < numEngines; ++e)
    {
        Motion& m = motion[e];
        m.envelopeDb = r.envelope[e];
        m.position = r.position[e];
        m.velocity = r.velocity[e];
        m.blockMaxGainDb = r.peak[e];
        m.transientValueDb = r.transientValue[e];
        m.lastTransientLevelDb = r.transientLevel[e];
        m.transientActive = r.transientActive[e];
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
            first.chunkGains[k] = generalStep<damped, physics> (settings[0], m0, first.chunkLevels[k], first.targetsInUse[k],
                                                                first.chunkEvents[k]);
            second.chunkGains[k] = generalStep<damped, physics> (settings[1], m1, second.chunkLevels[k],
                                                                 second.targetsInUse[k], second.chunkEvents[k]);
        }
        motion[0] = m0;
        motion[1] = m1;
        return;
    }

    PhysicsExpander& engine = *engines[0];
    Motion m = motion[0];
    for (int k = 0; k < count; ++k)
        engine.chunkGains[k] = generalStep<damped, physics> (settings[0], m, engine.chunkLevels[k], engine.targetsInUse[k],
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
