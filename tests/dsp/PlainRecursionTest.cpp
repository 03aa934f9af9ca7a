/*
 * Checks that the baseline and AVX2 builds of the plain recursion give bit-identical gains and
 * carried state. makeMaterial fills two lanes of random targets and levels. makePair builds a Pair
 * with per-lane coefficients that points at that material and at its own gains buffers. The test
 * runs both builds on twin pairs three times in a row and compares them exactly, skipping when the
 * CPU lacks AVX2.
 */
#include "dsp/PlainRecursion.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstring>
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
            // For each sample there is a one-in-sixteen chance the target jumps to a random value
            // in 0 to 12; otherwise it glides down by 0.05, floored at 0, so a target of 1.0
            // reaches 0 after 20 samples.
            target = random.nextInt (16) == 0 ? 12.0f * random.nextFloat() : std::max (0.0f, target - 0.05f);
            m.targets[lane].push_back (target);
            // Levels are uniform in -80 to 0.
            m.levels[lane].push_back (-80.0f + 80.0f * random.nextFloat());
        }
    }
    return m;
}

plainrecursion::Pair makePair (bool physics, const Material& material, std::vector<float> (&gains)[2])
{
    plainrecursion::Pair r {};
    const float inverseFs = 1.0f / 48000.0f;
    // The two lanes get different coefficients, so a build that mixed up its lanes would give
    // different bits.
    const float factors[2][3] { { 0.9979f, 0.99979f, 0.8f }, { 0.99f, 0.9999f, 2.0f } }; // attack, release, mass
    for (int lane = 0; lane < 2; ++lane)
    {
        r.attack[lane] = factors[lane][0];
        r.release[lane] = factors[lane][1];
        r.damping[lane] = 0.999f;
        // For lane 0 this is 0.999 * 2 / 0.8 = 2.4975 per second of sample time, divided by 48000.
        r.speedPerError[lane] = 0.999f * inverseFs * 2.0f / factors[lane][2];
        r.movePerError[lane] = r.speedPerError[lane] * inverseFs;
        r.movePerSpeed[lane] = 0.999f * inverseFs;
        r.band[lane] = 3.0f;
        r.leak[lane] = 0.001f;
        // Lane 0 retriggers at 6 and lane 1 at 9.
        r.retrigger[lane] = 6.0f + 3.0f * (float) lane;
        // The state starts away from zero, so the first call already carries nonzero envelope,
        // position and velocity.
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
            // The seed depends on count and physics (257, 8, 256, 7), so each of the four runs
            // gets its own material.
            const auto material = makeMaterial (count, count + (physics ? 1 : 0));
            std::vector<float> gainsSse[2] { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count) };
            // These are zeroed copies, so each build writes its own buffers. Both pairs read the
            // same material.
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
                    // memcmp compares raw bytes, so a difference of even one bit, including the
                    // sign of zero, fails.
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
