#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
std::vector<float> waveform (SorvanelExpanderAudioProcessor& p)
{
    std::vector<float> d;
    p.getWaveformData (d, 0);
    return d;
}

std::vector<float> gains (SorvanelExpanderAudioProcessor& p)
{
    std::vector<float> d;
    p.getExpanderGainData (d, 0);
    return d;
}

// A block that is silent except at the given sample indices.
juce::AudioBuffer<float> pointsBlock (int channels, int length, const std::vector<std::pair<int, float>>& points)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (auto [index, value] : points)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, index, value);
    return b;
}

void processOne (ProcessorHarness& h, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    h.proc->processBlock (b, midi);
}
} // namespace

//==================================================================================================
TEST (DisplayFeeds, PointsPerBlockFollowTheRateAndRestartInEveryBlock)
{
    struct Case
    {
        double rate;
        int blockLength;
        int expectedPoints;
    };
    const Case cases[] {
        { 44100.0, 512, 4 },  // samples 0, 147, 294, 441
        { 48000.0, 512, 4 },  // step 160
        { 44100.0, 147, 1 },  // the stepping restarts with the next block
        { 44100.0, 148, 2 },
        { 96000.0, 512, 2 },  // step 320
        { 400.0, 16, 16 },    // below 600 Hz every sample is a point
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, blocks of " << c.blockLength);
        ProcessorHarness h (c.rate, c.blockLength);
        ProcessorInspector in (*h.proc);

        auto ones = h.make (c.blockLength, [] (int) { return 1.0f; });
        in.writeDisplayPoints (ones);
        in.writeDisplayPoints (ones);

        const auto points = waveform (*h.proc);
        const auto written = std::count (points.begin(), points.end(), 1.0f);
        EXPECT_EQ (written, 2 * c.expectedPoints);
        EXPECT_EQ (points.back(), 1.0f);
    }
}

TEST (DisplayFeeds, WaveformShowsTheRawInputAndGainTheLevelReachedBeforeTheBlock)
{
    ProcessorHarness h;
    h.set ("inputGain", -20.0f); // applied after the display feed: not seen in the waveform
    auto& engine = ProcessorInspector (*h.proc).engine (0);

    engine.currentGainDb = 7.0f;
    auto first = pointsBlock (2, 512, { { 0, 0.1f }, { 147, 0.2f }, { 294, 0.3f }, { 441, 0.4f } });
    processOne (h, first);
    const float gainAfterFirst = engine.currentGainDb;

    auto second = pointsBlock (2, 512, { { 0, 0.5f }, { 147, 0.6f }, { 294, 0.7f }, { 441, 0.8f } });
    processOne (h, second);

    const auto w = waveform (*h.proc);
    const auto g = gains (*h.proc);
    ASSERT_EQ (w.size(), 1024u);
    ASSERT_EQ (g.size(), 1024u);

    const float expectedWave[] { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ (w[(size_t) (1015 + k)], expectedWave[k]) << k;

    // Every point of a block carries the gain the engine had reached when the block began.
    EXPECT_EQ (g[1015], 0.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (g[(size_t) (1016 + k)], 7.0f) << k;
        EXPECT_EQ (g[(size_t) (1020 + k)], gainAfterFirst) << k;
    }
}

TEST (DisplayFeeds, AnImpulseDecaysByFivePercentPerPointUntilALouderPoint)
{
    ProcessorHarness h;
    auto impulse = pointsBlock (2, 512, { { 0, 1.0f } });
    processOne (h, impulse);
    auto louder = pointsBlock (2, 512, { { 294, 0.9f } }); // the 7th point: 0.95^6 = 0.735 < 0.9
    processOne (h, louder);

    const auto w = waveform (*h.proc);
    const float* last8 = w.data() + 1016;
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR (last8[k], std::pow (0.95f, (float) k), 1e-6f) << k;
    EXPECT_FLOAT_EQ (last8[6], 0.9f);
    EXPECT_FLOAT_EQ (last8[7], 0.9f * 0.95f);
}

TEST (DisplayFeeds, WithLookaheadTheNewestWaveformPointIsTheSeventhNewestWritten)
{
    for (const bool lookahead : { false, true })
    {
        SCOPED_TRACE (lookahead ? "lookahead on" : "lookahead off");
        ProcessorHarness h;
        h.set ("lookahead", lookahead ? 1.0f : 0.0f);
        auto silence = h.make (512, [] (int) { return 0.0f; });
        processOne (h, silence); // the lookahead switches on inside a block
        ASSERT_EQ (ProcessorInspector (*h.proc).lookaheadActive(), lookahead);

        // 40 rising points, 4 per block: point n has the value (n + 1) / 64.
        for (int block = 0; block < 10; ++block)
        {
            std::vector<std::pair<int, float>> points;
            for (int k = 0; k < 4; ++k)
                points.push_back ({ k * 147, (float) (block * 4 + k + 1) / 64.0f });
            auto b = pointsBlock (2, 512, points);
            processOne (h, b);
        }

        const auto w = waveform (*h.proc);
        const int shift = lookahead ? 6 : 0;
        for (int k = 0; k < 20; ++k)
            EXPECT_FLOAT_EQ (w[(size_t) (1023 - k)], (float) (40 - shift - k) / 64.0f) << k;
    }
}

TEST (DisplayFeeds, InBypassGainPointsAreZeroWhileTheWaveformFollowsTheInput)
{
    ProcessorHarness h;
    h.set ("bypass", 1.0f);
    ProcessorInspector (*h.proc).engine (0).currentGainDb = 5.0f;

    auto b = pointsBlock (2, 512, { { 0, 0.25f }, { 147, 0.5f }, { 294, 0.75f }, { 441, 1.0f } });
    processOne (h, b);

    const auto w = waveform (*h.proc);
    const auto g = gains (*h.proc);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (w[(size_t) (1020 + k)], 0.25f * (float) (k + 1)) << k;
        EXPECT_EQ (g[(size_t) (1020 + k)], 0.0f) << k;
    }
}

TEST (DisplayFeeds, AWronglySizedGainRingIsRepairedAndWrittenAgain)
{
    for (const size_t wrongSize : { (size_t) 0, (size_t) 100, (size_t) 4096 })
    {
        SCOPED_TRACE (wrongSize);
        ProcessorHarness h;
        ProcessorInspector in (*h.proc);
        in.resizeGainRing (wrongSize);

        // The writer leaves a ring of the wrong size alone instead of writing past its end.
        ProcessorInspector (*h.proc).engine (0).currentGainDb = 3.0f;
        auto b = h.make (512, [] (int) { return 0.5f; });
        in.writeDisplayPoints (b);

        std::vector<float> d (1024, 9.0f);
        h.proc->getExpanderGainData (d, 0);
        EXPECT_EQ (in.gainRingSize(), 2048u);
        ASSERT_EQ (d.size(), 1024u);
        EXPECT_EQ (std::count (d.begin(), d.end(), 0.0f), 1024);

        in.writeDisplayPoints (b);
        const auto g = gains (*h.proc);
        EXPECT_EQ (g[1019], 0.0f);
        for (int k = 1020; k < 1024; ++k)
            EXPECT_EQ (g[(size_t) k], 3.0f) << k;
    }
}

TEST (DisplayFeeds, SnapshotsNeverAllocateOnceTheDestinationIsFull)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    ProcessorHarness h;
    std::vector<float> w (1024), g (1024);
    std::vector<float> small (10, 0.0f);
    small.reserve (1024);

    ScopedAllocationCount allocations;
    for (int i = 0; i < 10; ++i)
    {
        h.proc->getWaveformData (w, 0);
        h.proc->getExpanderGainData (g, 0);
        h.proc->getWaveformData (small, 0);
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (small.size(), 1024u);
}

TEST (DisplayFeeds, SnapshotsAreConsistentUnderAConcurrentWriter)
{
    // The writer feeds one point per call: point n has waveform value n / 2^24 (rising, so the
    // envelope equals it) and gain n, both exact in float. A good snapshot is a run of
    // consecutive points (zeros before the first point ever written); a torn one is not.
    ProcessorHarness h (44100.0, 1);
    ProcessorInspector in (*h.proc);
    auto& engine = ProcessorInspector (*h.proc).engine (0);

    constexpr int maxPoints = 1 << 22;
    std::atomic<bool> stop { false };
    std::atomic<int> pointsWritten { 0 };

    std::thread writer ([&]
    {
        juce::AudioBuffer<float> one (2, 1);
        for (int n = 1; n < maxPoints && ! stop.load (std::memory_order_relaxed); ++n)
        {
            one.setSample (0, 0, (float) n / 16777216.0f);
            one.setSample (1, 0, (float) n / 16777216.0f);
            engine.currentGainDb = (float) n;
            in.writeDisplayPoints (one);
            pointsWritten.store (n, std::memory_order_relaxed);
        }
    });

    auto consecutive = [] (const std::vector<float>& d, float scale)
    {
        size_t i = 0;
        while (i < d.size() && d[i] == 0.0f)
            ++i;
        for (size_t k = i + 1; k < d.size(); ++k)
            if (std::lround (d[k] * scale) != std::lround (d[k - 1] * scale) + 1)
                return false;
        return true;
    };

    std::vector<float> w (1024), g (1024);
    int goodWaveforms = 0, tornWaveforms = 0, goodGains = 0, tornGains = 0;
    for (int i = 0; i < 20000 && pointsWritten.load() < maxPoints - 1; ++i)
    {
        h.proc->getWaveformData (w, 0);
        const bool cleared = std::count (w.begin(), w.end(), 0.0f) == 1024;
        if (! consecutive (w, 16777216.0f))
            ++tornWaveforms;
        else if (! cleared && pointsWritten.load() > 2048)
            ++goodWaveforms;

        h.proc->getExpanderGainData (g, 0); // a failed snapshot keeps the previous one
        if (! consecutive (g, 1.0f))
            ++tornGains;
        else if (g.back() != 0.0f && pointsWritten.load() > 2048)
            ++goodGains;
    }
    stop = true;
    writer.join();

    EXPECT_EQ (tornWaveforms, 0);
    EXPECT_EQ (tornGains, 0);
    EXPECT_GT (goodWaveforms, 0); // the checks above saw real data, not only empty rings
    EXPECT_GT (goodGains, 0);
}

//==================================================================================================
namespace
{
struct GlowHarness
{
    GlowHarness()
    {
        h.set ("range", 10.0f);
    }

    // One block whose peak gain uses the fraction r of the range.
    float block (float r)
    {
        ProcessorInspector (*h.proc).engine (0).blockMaxGainDb = r * 10.0f;
        in.updateKneeGlow();
        return h.proc->getDisplayFeeds().kneeGlowLevel();
    }

    ProcessorHarness h;
    ProcessorInspector in { *h.proc };
};
} // namespace

TEST (KneeGlow, RisesAtEightyPercentOfTheRangeHoldsThenFades)
{
    GlowHarness g;
    float level = 0.0f;
    for (int i = 0; i < 19; ++i)
        level = g.block (0.85f);
    EXPECT_LT (level, 1.0f);
    EXPECT_FLOAT_EQ (g.block (0.85f), 1.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (g.block (0.85f), 1.0f) << i;

    // Below 80 %: held for 86 blocks, then 0.005 less per block down to 0.
    for (int i = 0; i < 86; ++i)
        ASSERT_EQ (g.block (0.5f), 1.0f) << i;
    EXPECT_NEAR (g.block (0.5f), 0.995f, 1e-6f);
    for (int i = 0; i < 300; ++i)
        level = g.block (0.0f);
    EXPECT_EQ (level, 0.0f);
}

TEST (KneeGlow, AGainPinnedAtTheRangeStopsTheRiseUntilTheLatchHasRunOut)
{
    GlowHarness g;
    float level = 0.0f;
    for (int i = 0; i < 8; ++i)
        level = g.block (1.0f);
    EXPECT_NEAR (level, 0.4f, 1e-5f);

    // From the ninth block at the range on, the glow no longer rises; it holds, then fades.
    for (int i = 0; i < 86; ++i)
        ASSERT_NEAR (g.block (1.0f), 0.4f, 1e-5f) << i;
    EXPECT_NEAR (g.block (1.0f), 0.395f, 1e-5f);

    // Back at 85 %: the latch (renewed by every pinned block) holds 86 more blocks, and after a
    // run of 25 or more pinned blocks it also needs 50 blocks below 95 %.
    for (int i = 0; i < 86; ++i)
        level = g.block (0.85f);
    EXPECT_LT (level, 0.4f);
    const float beforeRise = g.block (0.85f);
    EXPECT_GT (g.block (0.85f), beforeRise);
}

TEST (KneeGlow, NeverLeavesZeroToOne)
{
    GlowHarness g;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> r (-0.5f, 1.5f);
    for (int i = 0; i < 20000; ++i)
    {
        const float level = g.block (r (random));
        ASSERT_GE (level, 0.0f) << i;
        ASSERT_LE (level, 1.0f) << i;
    }
}

TEST (KneeGlow, OnlyBlocksBelowNinetyFivePercentCountTowardsReleasingTheLatch)
{
    GlowHarness g;
    for (int i = 0; i < 30; ++i)
        g.block (1.0f); // a long pinned run: latched, low count reset

    // 86 blocks run the latch hold out, but only the 43 below 95 % count as low.
    float level = 0.0f;
    for (int i = 0; i < 43; ++i)
    {
        g.block (0.85f);
        level = g.block (0.96f);
    }

    for (int i = 0; i < 6; ++i) // low blocks 44 to 49: still latched, the glow fades
    {
        const float next = g.block (0.85f);
        EXPECT_LT (next, level) << i;
        level = next;
    }
    EXPECT_NEAR (g.block (0.85f), level + 0.05f, 1e-5f); // the 50th releases it
}
