#include "dsp/PhysicsExpander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

float dbToLinear (float db) { return std::pow (10.0f, db / 20.0f); }

struct Engine
{
    explicit Engine (int mode = 0)
    {
        e.prepare (rate);
        e.thresholdDb = -20.0f;
        e.ratio = 2.0f;
        e.kneeDb = 0.0f;
        e.rangeDb = 20.0f;
        e.attackMs = 1.0f;
        e.releaseMs = 50.0f;
        e.setPhysicsMode (mode);
        e.updateCoefficients();
    }

    // Runs a constant detector level for the given time and returns the output samples.
    std::vector<float> run (float levelDb, double seconds, int block = 512)
    {
        const auto total = (int) (seconds * rate);
        std::vector<float> out ((size_t) total, levelDb <= -200.0f ? 0.0f : dbToLinear (levelDb));
        for (int start = 0; start < total; start += block)
            e.processInternal (out.data() + start, std::min (block, total - start), false);
        return out;
    }

    PhysicsExpander e;
};
} // namespace

//==================================================================================================
// Static curve: hand-computed targets for a steady detector level.
struct CurveCase
{
    int mode;
    float knee;
    float levelDb;
    float expectedDb;
};

class StaticCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (StaticCurve, SteadyLevelSettlesOnTheHandComputedGain)
{
    const auto c = GetParam();
    Engine engine (c.mode);
    engine.e.kneeDb = c.knee;
    engine.run (c.levelDb, 4.0);
    EXPECT_NEAR (engine.e.currentGainDb.load(), c.expectedDb, 2.0e-3)
        << "mode " << c.mode << " knee " << c.knee << " level " << c.levelDb;
}

INSTANTIATE_TEST_SUITE_P (
    PhysicsExpander, StaticCurve,
    ::testing::Values (
        // Mode 0: (L - T)(ratio - 1), limited by the range.
        CurveCase { 0, 0.0f, -10.0f, 10.0f }, CurveCase { 0, 0.0f, -25.0f, 0.0f }, CurveCase { 0, 0.0f, 0.0f, 20.0f },
        // Mode 1: g * t^0.6 with t = e / 40, at most 0.8 * range.
        CurveCase { 1, 0.0f, -10.0f, 10.0f * std::pow (0.25f, 0.6f) },
        CurveCase { 1, 0.0f, 20.0f, 16.0f },
        // Mode 2: g * t^0.8; mode 3 at force 1: g * t^1.2, at most 1.3 * range.
        CurveCase { 2, 0.0f, -10.0f, 10.0f * std::pow (0.25f, 0.8f) },
        CurveCase { 3, 0.0f, -10.0f, 10.0f * std::pow (0.25f, 1.2f) },
        CurveCase { 3, 0.0f, 40.0f, 26.0f },
        // A 4 dB knee around -20: bottom (-22) gives nothing, top (-18) reaches the curve at -18.
        CurveCase { 0, 4.0f, -22.0f, 0.0f }, CurveCase { 0, 4.0f, -20.0f, 0.0f }, CurveCase { 0, 4.0f, -18.0f, 2.0f },
        // Inside the knee: E = lo + (L - lo)^2 / W = -22 + 9/4 at L = -19.
        CurveCase { 0, 4.0f, -19.0f, 0.25f }));

TEST (PhysicsExpander, ModeThreeForceLowersTheCurveExponent)
{
    // Force 20 gives p = max(1.2 - 0.9, 0.3) = 0.3.
    Engine engine (3);
    engine.e.forceMultiplier = 20.0f;
    engine.run (-10.0f, 6.0);
    EXPECT_NEAR (engine.e.currentGainDb.load(), 10.0f * std::pow (0.25f, 0.3f), 0.02);
}

TEST (PhysicsExpander, ModeZeroGainIsTheEnvelope)
{
    Engine engine (0);
    for (float level : { -10.0f, -30.0f, -5.0f, -40.0f })
    {
        engine.run (level, 0.013, 97);
        EXPECT_EQ (engine.e.currentGainDb.load(), engine.e.envelopeDb);
        EXPECT_EQ (engine.e.position, engine.e.envelopeDb);
    }
}

TEST (PhysicsExpander, AppliesTheSmoothedLinearGainToTheAudio)
{
    Engine engine (0);
    const auto out = engine.run (-10.0f, 2.0);
    // 10 dB of expansion on a steady -10 dB signal gives 0 dB out.
    EXPECT_NEAR (out.back(), 1.0f, 1.0e-3f);
}

TEST (PhysicsExpander, SafetyZeroIgnoresJumps)
{
    // With safety 0 a 40 dB jump must behave exactly as with no safety reaction at all.
    Engine a (3), b (3);
    b.e.jumpThresholdDb = 1.0e9f; // never a sudden jump
    for (auto* eng : { &a, &b })
    {
        eng->run (-60.0f, 0.2);
        eng->run (-5.0f, 0.3);
    }
    EXPECT_TRUE (a.e.currentGainDb.load() == b.e.currentGainDb.load());
}

//==================================================================================================
TEST (PhysicsExpander, HoldKeepsTheGainBeforeReleasing)
{
    Engine held (0), free (0);
    held.e.holdMs = 50.0f;
    held.e.updateCoefficients();

    for (auto* eng : { &held, &free })
    {
        eng->run (-10.0f, 0.5);
        eng->run (-300.0f, 0.040);
    }
    // Held: the target stays at 10 dB for 50 ms. Free: 40 ms of a 50 ms release.
    EXPECT_NEAR (held.e.envelopeDb, 10.0f, 0.01f);
    EXPECT_NEAR (free.e.envelopeDb, 10.0f * std::exp (-40.0f / 50.0f), 0.05f);

    held.run (-300.0f, 0.060);
    EXPECT_LT (held.e.envelopeDb, 9.0f) << "the hold must expire after 50 ms";
}

TEST (PhysicsExpander, TransientDecaysOnlyWithDamping)
{
    Engine undamped (0), damped (0);
    damped.e.damping = 101.0f; // m = 1: the transient value falls by 0.99 per computation

    for (auto* eng : { &undamped, &damped })
    {
        eng->run (-10.0f, 0.5);
        eng->run (-300.0f, 0.0001); // the envelope is now above the target: a transient starts
        ASSERT_TRUE (eng->e.transientActive);
    }
    const float startValue = undamped.e.transientValueDb;

    // Sample by sample: the damped transient must end (it may restart from the envelope later).
    bool dampedEnded = false;
    std::vector<float> silence (1, 0.0f);
    for (int i = 0; i < 1000; ++i)
    {
        undamped.e.processInternal (silence.data(), 1, false);
        damped.e.processInternal (silence.data(), 1, false);
        ASSERT_TRUE (undamped.e.transientActive) << "damping 1 never ends a transient by itself";
        dampedEnded = dampedEnded || ! damped.e.transientActive;
    }
    EXPECT_EQ (undamped.e.transientValueDb, startValue) << "and never decays it";
    EXPECT_TRUE (dampedEnded) << "10 dB * 0.99^n falls below 0.01 within ~700 computations";
}

TEST (PhysicsExpander, DampedTransientLimitsTheTarget)
{
    Engine undamped (0), damped (0);
    damped.e.damping = 101.0f;
    for (auto* eng : { &undamped, &damped })
    {
        eng->run (-10.0f, 0.5);
        eng->run (-300.0f, 0.0001);
        eng->run (-12.0f, 0.01); // 8 dB target, below the 6 dB cancel margin
    }
    // Undamped: the envelope releases from 10 towards 8 dB. Damped: the decaying transient caps
    // the target, so the envelope falls further.
    EXPECT_NEAR (undamped.e.envelopeDb, 8.0f + 2.0f * std::exp (-10.0f / 50.0f), 0.05f);
    EXPECT_LT (damped.e.envelopeDb, undamped.e.envelopeDb - 1.0f);
}

TEST (PhysicsExpander, TransientIsCancelledByALevelRise)
{
    Engine engine (0);
    engine.run (-10.0f, 0.5);
    engine.run (-60.0f, 0.002);
    ASSERT_TRUE (engine.e.transientActive);

    std::vector<float> x (1, dbToLinear (-50.0f)); // 10 dB above the level at the start: more than 6 dB
    engine.e.processInternal (x.data(), 1, false);
    EXPECT_FALSE (engine.e.transientActive);
    EXPECT_NEAR (engine.e.lastTransientLevelDb, -50.0f, 1.0e-3f);
}

TEST (PhysicsExpander, SmallLevelRiseKeepsTheTransient)
{
    Engine engine (0);
    engine.e.stabilityPercent = 50.0f; // the margin grows to 6 + 12 * 0.5 = 12 dB
    engine.run (-10.0f, 0.5);
    engine.run (-60.0f, 0.002);
    ASSERT_TRUE (engine.e.transientActive);
    std::vector<float> x (1, dbToLinear (-50.0f));
    engine.e.processInternal (x.data(), 1, false);
    EXPECT_TRUE (engine.e.transientActive);
}

//==================================================================================================
TEST (PhysicsExpander, PhysicalModelStaysWithinItsBandAroundTheEnvelope)
{
    Engine engine (2);
    engine.e.attackMs = 0.1f;
    engine.e.updateCoefficients();
    engine.run (-60.0f, 0.1);

    // A sudden 20 dB target: the envelope jumps, the mass lags and is held at S - b, b = 10.
    float largestLag = 0.0f;
    std::vector<float> x (64, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        engine.e.processInternal (x.data(), 64, false);
        std::fill (x.begin(), x.end(), 1.0f);
        largestLag = std::max (largestLag, engine.e.envelopeDb - engine.e.currentGainDb);
    }
    EXPECT_LE (largestLag, 10.0f + 1.0e-3f);
    EXPECT_GT (largestLag, 9.0f) << "the band, not the model, must have limited the lag";
}

TEST (PhysicsExpander, BandIsHalfTheRangeForSmallRanges)
{
    Engine engine (2);
    engine.e.rangeDb = 4.0f;
    engine.e.attackMs = 0.1f;
    engine.e.updateCoefficients();
    engine.run (-60.0f, 0.1);
    float largestLag = 0.0f;
    std::vector<float> x (64, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        engine.e.processInternal (x.data(), 64, false);
        std::fill (x.begin(), x.end(), 1.0f);
        largestLag = std::max (largestLag, engine.e.envelopeDb - engine.e.currentGainDb);
    }
    EXPECT_LE (largestLag, 2.0f + 1.0e-3f);
}

TEST (PhysicsExpander, EveryModeSettlesOnItsStaticCurve)
{
    const float expected[] { 10.0f, 10.0f * std::pow (0.25f, 0.6f), 10.0f * std::pow (0.25f, 0.8f),
                             10.0f * std::pow (0.25f, 1.2f) };
    for (int mode = 0; mode < 4; ++mode)
    {
        Engine engine (mode);
        engine.run (-10.0f, 5.0);
        EXPECT_NEAR (engine.e.currentGainDb.load(), expected[mode], 2.0e-3) << "mode " << mode;
        EXPECT_NEAR (engine.e.mass.load(), PhysicsExpander::massTable[mode], 0.0f);
    }
}

TEST (PhysicsExpander, ModeChangeClearsTheMotionState)
{
    Engine engine (2);
    engine.run (-10.0f, 0.3);
    ASSERT_NE (engine.e.position, 0.0f);
    engine.e.setPhysicsMode (3);
    std::vector<float> silence (1, 0.0f);
    engine.e.processInternal (silence.data(), 1, false);
    // One computation from rest: position is close to 0 again, velocity small.
    EXPECT_LT (std::abs (engine.e.position), 0.1f);
    EXPECT_LT (std::abs (engine.e.velocity), 0.01f);
    EXPECT_EQ (engine.e.heldGainDb, 0.0f);
}

//==================================================================================================
TEST (PhysicsExpander, TempoSyncNoteValues)
{
    struct Case
    {
        double bpm;
        int mode;
        float attack, hold, release;
    };
    const Case cases[] {
        { 120.0, 0, 31.25f, 125.0f, 250.0f },
        { 120.0, 1, 15.625f, 62.5f, 125.0f },
        { 60.0, 0, 31.25f, 125.0f, 500.0f },
    };
    for (const auto& c : cases)
    {
        PhysicsExpander e;
        e.bpmSync = true;
        e.bpmSyncMode = c.mode;
        e.tempoFactor = c.bpm / 120.0;
        e.updateCoefficients();
        EXPECT_FLOAT_EQ (e.effectiveAttackMs.load(), c.attack) << c.bpm << " mode " << c.mode;
        EXPECT_FLOAT_EQ (e.effectiveHoldMs.load(), c.hold);
        EXPECT_FLOAT_EQ (e.effectiveReleaseMs.load(), c.release);
    }
}

TEST (PhysicsExpander, TempoSyncOffsetsAreLimited)
{
    PhysicsExpander e;
    e.bpmSync = true;
    e.tempoFactor = 1.0;
    e.attackOffsetMs = -100.0f;
    e.holdOffsetMs = 2000.0f;
    e.releaseOffsetMs = 9000.0f;
    e.updateCoefficients();
    EXPECT_FLOAT_EQ (e.effectiveAttackMs.load(), 0.1f);
    EXPECT_FLOAT_EQ (e.effectiveHoldMs.load(), 1000.0f);
    EXPECT_FLOAT_EQ (e.effectiveReleaseMs.load(), 5000.0f);
}

TEST (PhysicsExpander, CoefficientsFollowTheTimes)
{
    PhysicsExpander e;
    e.sampleRate = 48000.0;
    e.attackMs = 10.0f;
    e.releaseMs = 100.0f;
    e.updateCoefficients();
    EXPECT_NEAR (e.attackCoeff.load(), std::exp (-1.0 / (48.0 * 10.0)), 1.0e-6);
    EXPECT_NEAR (e.releaseCoeff.load(), std::exp (-1.0 / (48.0 * 100.0)), 1.0e-6);
}

//==================================================================================================
TEST (PhysicsExpander, OversamplingRequestsOnlySwitchTheFactor)
{
    PhysicsExpander e;
    e.prepare (48000.0);
    ASSERT_NE (e.oversampler, nullptr);
    auto* built = e.oversampler.get();
    EXPECT_EQ (e.getMaxOversamplingBlock(), 1088);

    for (int factor : { 4, 8, 1, 8 })
    {
        e.requestedOversamplingFactor = factor;
        e.oversamplingChangePending = true;
        e.updateOversamplingIfNeeded();
        EXPECT_EQ (e.currentOversamplingFactor.load(), factor);
        EXPECT_FALSE (e.oversamplingChangePending.load());
        EXPECT_EQ (e.oversampler.get(), built) << "no oversampler is built on the audio thread";
        const int expectedLatency = factor == 1 ? 0 : (int) e.oversampler->getLatencyInSamples();
        EXPECT_EQ (e.oversamplingLatency.load(), expectedLatency);
    }
    EXPECT_GT (e.oversamplingLatency.load(), 0);
}

TEST (PhysicsExpander, OversampledGainMovesAtTheBaseRate)
{
    // At factor 4 the gain computation runs every 4th oversampled sample, so 4 * n oversampled
    // samples reach the same envelope as n base-rate samples.
    Engine base (0), over (0);
    over.e.requestedOversamplingFactor = 4;
    over.e.oversamplingChangePending = true;
    over.e.updateOversamplingIfNeeded();

    std::vector<float> x (400, dbToLinear (-10.0f)), x4 (1600, dbToLinear (-10.0f));
    base.e.processInternal (x.data(), 400, false);
    over.e.processInternal (x4.data(), 1600, true);
    EXPECT_FLOAT_EQ (base.e.envelopeDb, over.e.envelopeDb);
}

TEST (PhysicsExpander, NonFiniteInputNeverEntersTheState)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        Engine clean (2), poisoned (2);
        clean.e.hpfB0 = 0.9f; // with the detector filter on, its memory is at stake too
        poisoned.e.hpfB0 = 0.9f;
        std::vector<float> a (256, 0.3f), b (256, 0.3f);
        a[100] = 0.0f;
        b[100] = bad;
        clean.e.processInternal (a.data(), 256, false);
        poisoned.e.processInternal (b.data(), 256, false);
        for (int i = 0; i < 256; ++i)
        {
            if (i == 100)
                continue;
            ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << i;
        }
        EXPECT_TRUE (std::isfinite (poisoned.e.currentGainDb.load()));
        EXPECT_EQ (clean.e.currentGainDb.load(), poisoned.e.currentGainDb.load());
    }
}
