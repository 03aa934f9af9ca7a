/*
 * Checks that PhysicsExpander's processInternal matches ReferenceExpander on the same input,
 * sample by sample and in reported state, within a thousandth of a decibel. configure sets both
 * from one Settings row, copying coefficients that fast derives in updateCoefficients and the
 * filter setup into ref, so the two start from identical values. Each row runs at several
 * oversampling factors and is fed in uneven chunk sizes. Further tests compare the vmath routines
 * with the standard library and require processInternalPair to equal two separate calls bit for
 * bit.
 */
#include "ReferenceExpander.h"
#include "dsp/PhysicsExpander.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
// Rows are aggregate-initialised in declaration order: name, mode, knee, safety, stability,
// holdMs, damping, force, hpfHz, lookahead, oversampling, rate. Omitted trailing fields keep these
// defaults. A negative lookahead leaves lookaheadLevelValid false.
struct Settings
{
    const char* name;
    int mode;
    float knee = 2.0f, safety = 0.0f, stability = 0.0f, holdMs = 0.0f, damping = 1.0f, force = 1.0f;
    float hpfHz = 0.0f, lookahead = -1.0f;
    int oversampling = 1;
    double rate = 48000.0;
};

// Drum-like material at several levels, with silences and sustained tones, deterministic.
std::vector<float> testSignal (int length, int seed)
{
    std::vector<float> x ((size_t) length);
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
    {
        // Every 9000 samples a hit restarts, and its level steps through five values from 0.02 to
        // 0.92, one per hit.
        const int beat = i % 9000;
        const float level = 0.02f + 0.9f * (float) ((i / 9000) % 5) / 4.0f;
        // An exponentially decaying sine whose frequency shifts with i % 3.
        const float hit = level * std::exp (-(float) beat / 700.0f) * std::sin ((float) beat * (0.01f + 0.002f * (float) (i % 3)));
        // The tone is present for 20000 samples and absent for the next 20000.
        const float tone = (i / 20000) % 2 == 0 ? 0.1f * std::sin ((float) i * 0.003f) : 0.0f;
        // Noise is absent for one 30000-sample stretch in every three; seeding Random makes the
        // signal repeat exactly for a given seed.
        const float noise = (i / 30000) % 3 == 0 ? 0.0f : 0.01f * (random.nextFloat() - 0.5f);
        x[(size_t) i] = hit + tone + noise;
    }
    return x;
}

void configure (PhysicsExpander& fast, ReferenceExpander& ref, const Settings& s, double rate)
{
    fast.prepare (rate);
    fast.thresholdDb = -30.0f;
    fast.ratio = 3.0f;
    fast.kneeDb = s.knee;
    fast.rangeDb = 14.0f;
    fast.setPhysicsMode (s.mode);
    fast.safetyPercent = s.safety;
    fast.stabilityPercent = s.stability;
    fast.holdMs = s.holdMs;
    fast.damping = s.damping;
    fast.forceMultiplier = s.force;
    fast.attackMs = 2.0f;
    fast.releaseMs = 80.0f;
    // Runs after every time and physics field is set; ref then copies attackCoeff, releaseCoeff,
    // mass and the effective hold and release times from fast rather than deriving them.
    fast.updateCoefficients();
    fast.lookaheadLevel = s.lookahead;
    fast.lookaheadLevelValid = s.lookahead >= 0.0f;
    if (s.hpfHz > 0.0f)
    {
        // The detector runs at the oversampled rate when oversampling is on, with its own filter.
        const auto highPass = [&] (double filterRate, auto& b0, auto& b1, auto& b2, auto& a1, auto& a2)
        {
            // Second-order Butterworth high-pass by the bilinear transform: with k = tan(pi f /
            // fs), every coefficient is scaled by n = 1 / (1 + sqrt2 k + k^2), and b0 = n, b1 =
            // -2n, b2 = n.
            const float k = std::tan (juce::MathConstants<float>::pi * s.hpfHz / (float) filterRate);
            const float n = 1.0f / (1.0f + std::sqrt (2.0f) * k + k * k);
            b1 = -2.0f * n;
            b2 = n;
            a1 = 2.0f * (k * k - 1.0f) * n;
            a2 = (1.0f - std::sqrt (2.0f) * k + k * k) * n;
            b0 = n;
        };
        highPass (rate, fast.hpfB0, fast.hpfB1, fast.hpfB2, fast.hpfA1, fast.hpfA2);
        // The same filter designed again for the rate multiplied by HalfBandOversampler::factor.
        highPass (rate * HalfBandOversampler::factor, fast.hpfOversampledB0, fast.hpfOversampledB1, fast.hpfOversampledB2,
                  fast.hpfOversampledA1, fast.hpfOversampledA2);
    }

    if (s.oversampling > 1)
    {
        // Requests the factor and applies it at once through updateOversamplingIfNeeded, so
        // processing starts already oversampled.
        fast.requestedOversamplingFactor = s.oversampling;
        fast.oversamplingChangePending = true;
        fast.updateOversamplingIfNeeded();
    }

    ref.thresholdDb = fast.thresholdDb;
    ref.ratio = fast.ratio;
    ref.kneeDb = fast.kneeDb;
    ref.rangeDb = fast.rangeDb;
    ref.physicsMode = s.mode;
    ref.mass = fast.mass;
    ref.safetyPercent = s.safety;
    ref.stabilityPercent = s.stability;
    ref.damping = s.damping;
    ref.forceMultiplier = s.force;
    ref.attackCoeff = fast.attackCoeff;
    ref.releaseCoeff = fast.releaseCoeff;
    ref.effectiveHoldMs = fast.effectiveHoldMs;
    ref.effectiveReleaseMs = fast.effectiveReleaseMs;
    // ref has a single filter, so it takes whichever coefficient set matches the rate its detector
    // will run at.
    if (s.oversampling > 1)
        ref.hpfB0 = fast.hpfOversampledB0, ref.hpfB1 = fast.hpfOversampledB1, ref.hpfB2 = fast.hpfOversampledB2,
        ref.hpfA1 = fast.hpfOversampledA1, ref.hpfA2 = fast.hpfOversampledA2;
    else
        ref.hpfB0 = fast.hpfB0, ref.hpfB1 = fast.hpfB1, ref.hpfB2 = fast.hpfB2, ref.hpfA1 = fast.hpfA1, ref.hpfA2 = fast.hpfA2;
    ref.lookaheadLevel = s.lookahead;
    ref.lookaheadLevelValid = s.lookahead >= 0.0f;
    ref.sampleRate = rate;
    ref.currentOversamplingFactor = s.oversampling;
}
} // namespace

// Every physics mode, and each of the other settings that changes the recursion, away from its
// default; each runs at the base rate and oversampled by 4 and by 8.
const Settings fastPathSettings[] {
    { "standard", 0 },
    { "light", 1 },
    { "medium", 2 },
    { "heavy", 3 },
    { "hard knee", 2, 0.0f },
    { "wide knee", 2, 10.0f },
    { "some safety", 2, 2.0f, 30.0f },
    { "full safety", 3, 2.0f, 100.0f },
    { "some stability", 2, 2.0f, 0.0f, 20.0f },
    { "much stability", 1, 2.0f, 0.0f, 80.0f },
    { "light damping", 2, 2.0f, 0.0f, 0.0f, 0.0f, 5.0f },
    { "hold and damping", 1, 2.0f, 0.0f, 0.0f, 30.0f, 50.0f },
    { "heavy damping", 3, 2.0f, 20.0f, 0.0f, 0.0f, 500.0f },
    { "short hold", 2, 2.0f, 0.0f, 0.0f, 10.0f },
    { "long hold", 0, 2.0f, 0.0f, 0.0f, 100.0f },
    { "weak force, hard knee", 2, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f },
    { "heavy, strong force", 3, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 12.0f },
    { "light, strongest force", 1, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 20.0f },
    { "everything at once", 3, 6.0f, 70.0f, 40.0f, 10.0f, 5.0f, 8.0f },
    { "detector filter and lookahead", 2, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 120.0f, 0.05f },
};

class FastPath : public ::testing::TestWithParam<std::tuple<Settings, int>>
{
};

// Keeps only lowercase letters, digits and spaces, turns spaces into underscores and appends the
// factor. "weak force, hard knee" at 4 becomes "weak_force_hard_knee_x4", since test names may not
// hold commas or spaces.
std::string caseName (const ::testing::TestParamInfo<std::tuple<Settings, int>>& info)
{
    auto name = juce::String (std::get<0> (info.param).name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ");
    return name.replaceCharacter (' ', '_').toStdString() + "_x" + std::to_string (std::get<1> (info.param));
}

TEST_P (FastPath, GainMatchesTheReferenceWithinAThousandthOfADecibel)
{
    auto s = std::get<0> (GetParam());
    // The factor from the tuple replaces the row's own oversampling field.
    s.oversampling = std::get<1> (GetParam());
    PhysicsExpander fast;
    ReferenceExpander ref;
    configure (fast, ref, s, s.rate);

    const bool oversampled = s.oversampling > 1;
    const int length = 96000 * (oversampled ? 4 : 1);
    auto input = testSignal (length, 3);
    auto a = input, b = input;

    // Uneven call sizes, as the pipeline's pieces make them.
    for (int start = 0, n = 1; start < length; start += n, n = (n * 7 + 13) % 1500 + 1)
    {
        // The last chunk is trimmed to what remains of the buffer.
        const int count = std::min (n, length - start);
        fast.processInternal (a.data() + start, count, oversampled);
        ref.process (b.data() + start, count, oversampled);
        // Checked after every chunk; ASSERT stops the case at the first drift and reports where it
        // began.
        ASSERT_NEAR (fast.currentGainDb.load(), ref.currentGainDb, 1.0e-3) << "at sample " << start;
        ASSERT_NEAR (fast.blockMaxGainDb, ref.blockMaxGainDb, 1.0e-3);
    }

    double worstDb = 0.0;
    for (int i = 0; i < length; ++i)
        if (std::abs (input[(size_t) i]) > 1.0e-6f)
            worstDb = std::max (worstDb, std::abs (20.0 * std::log10 ((double) a[(size_t) i] / (double) b[(size_t) i])));
    // The message names the vector implementation in use, since results may differ between them.
    EXPECT_LT (worstDb, 1.0e-3) << s.name << " (" << vmath::implementationName() << ")";
    EXPECT_NEAR (fast.envelopeDb, ref.envelopeDb, 1.0e-3);
    EXPECT_EQ (fast.transientActive, ref.transientActive);
}

// 20 setting rows times factors 1, 4 and 8 give 60 cases.
INSTANTIATE_TEST_SUITE_P (PhysicsExpander, FastPath,
                          ::testing::Combine (::testing::ValuesIn (fastPathSettings), ::testing::Values (1, 4, 8)),
                          caseName);

// Other sample rates, where the model's per-step constants follow the rate: at 44.1 kHz (the rate
// it was tuned at) they apply unchanged.
const Settings rateSettings[] {
    { "at 44.1 kHz", 2, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 120.0f, 0.05f, 1, 44100.0 },
    { "at 192 kHz", 1, 2.0f, 0.0f, 0.0f, 30.0f, 50.0f, 1.0f, 0.0f, -1.0f, 1, 192000.0 },
    { "damped at 44.1 kHz", 2, 2.0f, 0.0f, 20.0f, 10.0f, 3.0f, 2.0f, 0.0f, -1.0f, 1, 44100.0 },
};

// 3 rows times factors 1 and 8 give 6 more cases.
INSTANTIATE_TEST_SUITE_P (Rates, FastPath, ::testing::Combine (::testing::ValuesIn (rateSettings), ::testing::Values (1, 8)),
                          caseName);

TEST (VectorMath, MatchesTheStandardLibrary)
{
    alignas (32) float in[64], out[64];
    for (int i = 0; i < 64; ++i)
        in[i] = std::pow (10.0f, (float) i / 8.0f - 6.0f);
    vmath::log10 (in, out, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (out[i], std::log10 (in[i]), 1.0e-6f * std::max (1.0f, std::abs (out[i])));

    for (int i = 0; i < 64; ++i)
        in[i] = (float) i / 4.0f - 6.0f;
    vmath::exp10 (in, out, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (out[i] / std::pow (10.0f, in[i]), 1.0f, 1.0e-6f);

    for (int i = 0; i < 64; ++i)
        in[i] = (float) (i + 1) / 64.0f;
    vmath::pow (in, 0.8f, out, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (out[i] / std::pow (in[i], 0.8f), 1.0f, 1.0e-6f);
}

TEST (PhysicsExpander, PairedProcessingEqualsSeparateCalls)
{
    // Pairs that take the shared vector recursion (both plain, with or without the spring) and
    // pairs that cannot (one needs the general recursion, or only one runs the spring).
    struct Pair
    {
        Settings left, right;
    };
    const Pair pairs[] {
        { { "general", 3, 2.0f, 40.0f, 20.0f, 15.0f, 30.0f, 6.0f, 80.0f }, { "plain", 3, 5.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.2f } },
        { { "plain", 2, 2.0f, 0.0f, 30.0f, 20.0f, 1.0f, 0.7f }, { "plain", 1, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.2f } },
        { { "plain, no spring", 0, 2.0f, 0.0f, 0.0f, 5.0f }, { "plain", 3, 3.0f } },
        { { "general", 1, 2.0f, 0.0f, 0.0f, 0.0f, 20.0f }, { "general", 2, 2.0f, 50.0f } },
    };
    for (const auto& pair : pairs)
        for (int oversampling : { 1, 4 })
        {
            // a and b run as a pair while c and d run the same settings separately. The reference
            // expander only satisfies configure's signature.
            PhysicsExpander a, b, c, d;
            ReferenceExpander unused;
            auto left = pair.left, right = pair.right;
            left.oversampling = right.oversampling = oversampling;
            configure (a, unused, left, 44100.0);
            configure (c, unused, left, 44100.0);
            configure (b, unused, right, 44100.0);
            configure (d, unused, right, 44100.0);

            // Different seeds give the two channels different noise.
            auto x1 = testSignal (30000, 5), x2 = testSignal (30000, 9);
            auto y1 = x1, y2 = x2;
            // Chunk sizes follow n -> (5n + 3) % 900 + 1 from 7: 7, 39, 199, 99 and so on, up to
            // 900 samples.
            for (int start = 0, n = 7; start < 30000; start += n, n = (n * 5 + 3) % 900 + 1)
            {
                const int count = std::min (n, 30000 - start);
                PhysicsExpander::processInternalPair (a, x1.data() + start, b, x2.data() + start, count, oversampling > 1);
                c.processInternal (y1.data() + start, count, oversampling > 1);
                d.processInternal (y2.data() + start, count, oversampling > 1);
            }
            const auto label = std::string (left.name) + " with " + right.name + ", x" + std::to_string (oversampling);
            // Exact equality, not a tolerance: pairing must not change any output sample or any
            // state checked below.
            EXPECT_TRUE (x1 == y1) << label;
            EXPECT_TRUE (x2 == y2) << label;
            EXPECT_EQ (a.currentGainDb.load(), c.currentGainDb.load()) << label;
            EXPECT_EQ (b.envelopeDb, d.envelopeDb) << label;
            EXPECT_EQ (a.velocity, c.velocity) << label;
            EXPECT_EQ (b.transientActive, d.transientActive) << label;
        }
}
