// Every instruction set the engine picks at run time must compute what the baseline build does.
#include "dsp/PlainRecursion.h"
#include "dsp/VectorMathKernels.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Targets that rise and fall in jumps and glides, levels that cross the transient thresholds.
struct Material
{
    std::vector<float> targets[2], levels[2];
};

Material makeMaterial (int count, int seed)
{
    Material m;
    juce::Random random (seed);
    for (int lane = 0; lane < 2; ++lane)
    {
        float target = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            target = random.nextInt (16) == 0 ? 12.0f * random.nextFloat() : std::max (0.0f, target - 0.05f);
            m.targets[lane].push_back (target);
            m.levels[lane].push_back (-80.0f + 80.0f * random.nextFloat());
        }
    }
    return m;
}

plainrecursion::Pair makePair (bool physics, const Material& material, std::vector<float> (&gains)[2])
{
    plainrecursion::Pair r {};
    const float inverseFs = 1.0f / 48000.0f;
    const float factors[2][3] { { 0.9979f, 0.99979f, 0.8f }, { 0.99f, 0.9999f, 2.0f } }; // attack, release, mass
    for (int lane = 0; lane < 2; ++lane)
    {
        r.attack[lane] = factors[lane][0];
        r.release[lane] = factors[lane][1];
        r.damping[lane] = 0.999f;
        r.speedPerError[lane] = 0.999f * inverseFs * 2.0f / factors[lane][2];
        r.movePerError[lane] = r.speedPerError[lane] * inverseFs;
        r.movePerSpeed[lane] = 0.999f * inverseFs;
        r.band[lane] = 3.0f;
        r.leak[lane] = 0.001f;
        r.retrigger[lane] = 6.0f + 3.0f * (float) lane;
        r.envelope[lane] = 1.0f;
        r.position[lane] = 0.5f;
        r.velocity[lane] = 2.0f;
        r.transientLevel[lane] = -100.0f;
        r.targets[lane] = material.targets[lane].data();
        r.levels[lane] = material.levels[lane].data();
        r.gains[lane] = gains[lane].data();
    }
    r.physics = physics;
    return r;
}
} // namespace

TEST (PlainRecursion, EveryInstructionSetGivesTheSameBits)
{
    // The AVX build must round exactly as the baseline build, or which CPU a session runs on
    // would change the audio. Counts that end inside a group of four exercise the tail.
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "this CPU has no AVX2";

    for (const bool physics : { true, false })
        for (const int count : { 256, 7 })
        {
            const auto material = makeMaterial (count, count + (physics ? 1 : 0));
            std::vector<float> gainsSse[2] { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count) };
            std::vector<float> gainsAvx[2] { gainsSse[0], gainsSse[1] };
            auto sse = makePair (physics, material, gainsSse);
            auto avx = makePair (physics, material, gainsAvx);

            // Three calls, so the state carried from one to the next is compared too.
            for (int call = 0; call < 3; ++call)
            {
                plainrecursion::detail::runSse (sse, count);
                plainrecursion::detail::runAvx2 (avx, count);
                const auto label = ::testing::Message() << "physics " << physics << ", count " << count << ", call " << call;
                for (int lane = 0; lane < 2; ++lane)
                {
                    EXPECT_EQ (0, std::memcmp (gainsSse[lane].data(), gainsAvx[lane].data(), sizeof (float) * (size_t) count)) << label;
                    EXPECT_EQ (sse.envelope[lane], avx.envelope[lane]) << label;
                    EXPECT_EQ (sse.position[lane], avx.position[lane]) << label;
                    EXPECT_EQ (sse.velocity[lane], avx.velocity[lane]) << label;
                    EXPECT_EQ (sse.peak[lane], avx.peak[lane]) << label;
                    EXPECT_EQ (sse.transientActive[lane], avx.transientActive[lane]) << label;
                    EXPECT_EQ (sse.transientValue[lane], avx.transientValue[lane]) << label;
                    EXPECT_EQ (sse.transientLevel[lane], avx.transientLevel[lane]) << label;
                }
            }
        }
}

TEST (VectorMath, BaselineAndAvx2PassesAgree)
{
    // Both builds of the static curve and the dB-to-linear pass, over a sweep of levels that
    // crosses the knee and the range, for the kinds of curve the modes use. The logarithms and
    // powers of the two builds may differ in their last bits, not more.
    if (! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma"))
        GTEST_SKIP() << "this CPU has no AVX2";

    const auto sse = vmath::detail::sseKernels(), avx = vmath::detail::avx2Kernels();
    constexpr int count = 256;
    const vmath::CurveShape shapes[] {
        { -20.0f, 1.0f, 6.0f, -21.0f, -19.0f, 0.5f, -120.0f, 0.8f, 6.0f, true },  // the defaults (Medium)
        { -40.0f, 4.0f, 20.0f, -40.0f, -40.0f, 0.0f, -120.0f, 1.0f, 20.0f, false }, // Standard, no knee
        { -30.0f, 9.0f, 20.0f, -35.0f, -25.0f, 0.1f, -24.0f, 1.2f, 26.0f, true },  // Heavy, lookahead
    };
    for (const auto& shape : shapes)
    {
        alignas (32) float levels[2][count], hard[2][count], gains[2][count], linear[2][count];
        for (int k = 0; k < count; ++k)
            levels[0][k] = levels[1][k] = std::pow (10.0f, (float) k / 40.0f - 6.0f) * (k % 7 == 0 ? 0.0f : 1.0f);
        sse.staticCurve (shape, levels[0], hard[0], gains[0], count);
        avx.staticCurve (shape, levels[1], hard[1], gains[1], count);
        sse.dbToGain (gains[0], linear[0], count);
        avx.dbToGain (gains[0], linear[1], count);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_NEAR (levels[0][k], levels[1][k], 1.0e-4f) << k;
            EXPECT_NEAR (hard[0][k], hard[1][k], 1.0e-4f) << k;
            EXPECT_NEAR (gains[0][k], gains[1][k], 1.0e-4f) << k;
            EXPECT_NEAR (linear[0][k] / linear[1][k], 1.0f, 1.0e-6f) << k;
        }
        EXPECT_GT (*std::max_element (gains[0], gains[0] + count), 1.0f); // the sweep reaches the curve
    }
}

TEST (VectorMath, BaselineAndAvx2BlockPassesAgree)
{
    // The processor's passes over host buffers: unaligned starts, tails shorter than a vector,
    // infinities and NaNs (a NaN never becomes the peak, an infinity does).
    if (! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma"))
        GTEST_SKIP() << "this CPU has no AVX2";

    const auto sse = vmath::detail::sseKernels(), avx = vmath::detail::avx2Kernels();
    juce::Random random (7);
    std::vector<float> input (9000);
    for (auto& x : input)
        x = 3.0f * (random.nextFloat() - 0.5f);

    for (const int start : { 0, 1, 3 })
        for (const int count : { 8191, 21, 5 })
            for (const float special : { 0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
            {
                auto a = input, b = input;
                a[(size_t) (start + count / 2)] = b[(size_t) (start + count / 2)] = special;
                const auto label = ::testing::Message() << "start " << start << ", count " << count << ", special " << special;

                const auto ma = sse.measure (a.data() + start, count), mb = avx.measure (b.data() + start, count);
                EXPECT_EQ (ma.peak, mb.peak) << label;
                if (std::isfinite (ma.sumOfSquares))
                    EXPECT_NEAR (ma.sumOfSquares, mb.sumOfSquares, 1.0e-5 * ma.sumOfSquares) << label;
                else
                    EXPECT_EQ (std::isnan (ma.sumOfSquares), std::isnan (mb.sumOfSquares)) << label;

                EXPECT_EQ (sse.guard (a.data() + start, count, 1.0f), avx.guard (b.data() + start, count, 1.0f)) << label;
                EXPECT_EQ (0, std::memcmp (a.data(), b.data(), sizeof (float) * a.size())) << label;
                EXPECT_LE (*std::max_element (a.begin() + start, a.begin() + start + count), 1.0f) << label;

                a[(size_t) start] = b[(size_t) start] = special;
                sse.replaceNonFinite (a.data() + start, count);
                avx.replaceNonFinite (b.data() + start, count);
                EXPECT_EQ (0, std::memcmp (a.data(), b.data(), sizeof (float) * a.size())) << label;
                EXPECT_TRUE (std::isfinite (a[(size_t) start])) << label;
            }
}

TEST (VectorMath, CurveAndGainPassesAreAccurateAndFiniteAtTheEdges)
{
    // The passes' own logarithm and powers, in every build the CPU can run: close to the
    // library's double results over the whole range, exact where a gain must be exactly unity,
    // and never a non-finite gain for zero, denormal, negative, huge, infinite or NaN input.
    std::vector<vmath::detail::Kernels> builds { vmath::detail::sseKernels() };
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        builds.push_back (vmath::detail::avx2Kernels());

    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    constexpr int count = 4096;
    for (const auto& build : builds)
    {
        SCOPED_TRACE (build.name);
        juce::Random random (3);
        std::vector<float> source (count);
        alignas (32) float levels[count], hard[count], gains[count], linear[count], db[count]; // the passes load aligned
        for (int k = 0; k < count; ++k) // 1e-6 to 1e6 with arbitrary mantissas, then the edges
            source[(size_t) k] = std::pow (10.0f, 12.0f * random.nextFloat() - 6.0f);
        const float edges[] { 0.0f, 1.0e-40f, 1.0e-7f, -1.0f, 1.0f, 1.0e38f, inf, -inf, nan };
        std::copy (std::begin (edges), std::end (edges), source.begin());

        for (const float exponent : { 0.8f, 1.2f })
        {
            // No knee, so the gain above a -60 dB threshold is 2 e (e / 40)^exponent, capped at 100.
            const vmath::CurveShape shape { -60.0f, 2.0f, 30.0f, -60.0f, -60.0f, 0.0f, -120.0f, exponent, 100.0f, true };
            std::copy (source.begin(), source.end(), levels);
            build.staticCurve (shape, levels, hard, gains, count);
            for (int k = 0; k < count; ++k)
            {
                const double x = source[(size_t) k];
                const double expectedDb = x > 1.0e-6 ? std::min (20.0 * std::log10 (x), 120.0) : -120.0;
                ASSERT_NEAR (levels[k], expectedDb, 2.0e-5) << "input " << x;
                const double e = levels[k] + 60.0; // the curve from the level the pass reports
                const double gain = e > 0.0 ? std::min (2.0 * e * std::pow (std::min (1.0, e / 40.0), (double) exponent), 100.0) : 0.0;
                ASSERT_NEAR (gains[k], gain, 2.0e-5 + 1.0e-6 * gain) << "input " << x;
            }
        }

        for (int k = 0; k < count; ++k)
            db[k] = 240.0f * random.nextFloat() - 120.0f;
        const float dbEdges[] { 0.0f, -6.0f, 20.0f, -120.0f, 120.0f, -120.5f, 500.0f, -1.0e30f, inf, -inf, nan };
        std::copy (std::begin (dbEdges), std::end (dbEdges), db);
        build.dbToGain (db, linear, count);
        EXPECT_EQ (linear[0], 1.0f);  // unity stays bit for bit
        EXPECT_EQ (linear[2], 10.0f); // so do whole powers of ten in range
        for (int k = 0; k < count; ++k)
        {
            const double d = db[k];
            ASSERT_TRUE (std::isfinite (linear[k])) << "gain " << d << " dB";
            if (std::isnan (d))
                continue; // finite is all a NaN gain can promise
            const double expected = d < -120.0 ? 1.0e-6 : std::pow (10.0, std::min (d, 120.0) / 20.0);
            ASSERT_NEAR (linear[k] / expected, 1.0, 2.0e-6) << "gain " << d << " dB";
        }
    }
}

TEST (VectorMath, GainSmoothingFollowsTheOnePoleInEveryBuild)
{
    // The vector smoothing against the one-pole recursion run sample by sample in double (within
    // 1e-4 dB): lengths
    // around both vector widths (tails included), slow and fast coefficients, targets that jump.
    std::vector<vmath::detail::Kernels> builds { vmath::detail::sseKernels() };
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        builds.push_back (vmath::detail::avx2Kernels());

    juce::Random random (11);
    std::vector<float> targets (600), input (600);
    for (size_t k = 0; k < targets.size(); ++k)
    {
        targets[k] = k % 97 < 40 ? 1.0e-6f : 0.2f + 2.0f * random.nextFloat();
        input[k] = random.nextFloat() - 0.5f;
    }
    for (const auto& build : builds)
        for (const float c : { 0.999f, 0.9f, 0.3f })
            for (const int n : { 0, 1, 3, 4, 7, 8, 9, 15, 17, 512, 600 })
            {
                const auto label = ::testing::Message() << build.name << ", c " << c << ", n " << n;
                auto samples = input;
                const float y = build.smoothTowardsTargets (samples.data(), targets.data(), n, 0.7f, c, 1.0f - c);
                double expected = 0.7;
                for (int j = 0; j < n; ++j)
                {
                    expected = (double) c * expected + (1.0 - (double) c) * (double) targets[(size_t) j];
                    ASSERT_NEAR (samples[(size_t) j], input[(size_t) j] * expected, 1.0e-5 * std::abs (input[(size_t) j] * expected)) << label << ", sample " << j;
                }
                EXPECT_NEAR (y, expected, 1.0e-5 * expected) << label; // float rounding: a few 1e-6 after 600 steps
                EXPECT_EQ (0, std::memcmp (samples.data() + n, input.data() + n, sizeof (float) * (input.size() - (size_t) n))) << label;
            }
}
