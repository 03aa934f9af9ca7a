/*
 * Tests for the processor's block pipeline, each driving a ProcessorHarness with set parameters
 * and whole or sliced buffers, then checking the audio that comes back. Most tests set parameters,
 * process a warm-up block so the changes take effect inside processBlock, and only then measure.
 * drumLike supplies a repeatable input, copyOf keeps an untouched copy of it for in-place
 * processing, and largestDifference compares two buffers sample by sample. ProcessorInspector
 * reads internal engine state such as the current gain, the oversampling factor and the lookahead
 * delay, which the tests set against the reported latency.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// A deterministic drum-like test signal: decaying bursts over low-level noise.
float drumLike (int i)
{
    // Built once per thread from a Random seeded with 1234, so every run and every call sees the
    // same 65536 noise values.
    static thread_local std::vector<float> noise = []
    {
        std::vector<float> n (1 << 16);
        juce::Random r (1234);
        for (auto& x : n)
            x = r.nextFloat() * 2.0f - 1.0f;
        return n;
    }();
    // A burst starts every 11025 samples, a quarter second at 44.1 kHz, and decays with a
    // 900-sample time constant; sin(0) makes each burst begin at exactly zero, and at beat 900 the
    // envelope is 0.8 * e^-1, about 0.29.
    const int beat = i % 11025;
    const float hit = 0.8f * std::exp (-(float) beat / 900.0f) * std::sin ((float) beat * 0.02f);
    // Masking with 0xffff wraps a non-negative index into the 65536-entry table, so long signals
    // reuse the noise.
    return hit + 0.05f * noise[(size_t) (i & 0xffff)];
}

// Gives an independent buffer, so the original input survives when the other one is processed in
// place.
juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> c;
    c.makeCopyOf (b);
    return c;
}

// Returns the largest absolute sample difference over a's channels, comparing a[i] with b[i +
// offsetInB] and stopping at whichever buffer ends first; b needs at least as many channels as a.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetInB = 0)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i + offsetInB < b.getNumSamples() && i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i + offsetInB)));
    return worst;
}
} // namespace

//==================================================================================================
TEST (BlockPipeline, BypassIsBitExactWithoutLookahead)
{
    ProcessorHarness h;
    // Without lookahead, bypass passes the input through bit for bit.
    h.set ("bypass", 1.0f);
    auto in = h.make (4096, drumLike);
    auto out = copyOf (in);
    h.process (out);
    EXPECT_EQ (largestDifference (in, out), 0.0f);
}

TEST (BlockPipeline, BypassWithLookaheadDelaysByTheLookahead)
{
    ProcessorHarness h;
    h.set ("lookahead", 1.0f);
    auto warm = h.make (512, [] (int) { return 0.0f; });
    // One block is needed before bypass: the lookahead only becomes active during processBlock.
    h.process (warm); // the lookahead switches on in a processed block
    ASSERT_TRUE (ProcessorInspector (*h.proc).lookaheadActive());

    h.set ("bypass", 1.0f);
    auto in = h.make (4096, drumLike);
    auto out = copyOf (in);
    h.process (out);
    // The lookahead delay is 882 samples, 20 ms at 44.1 kHz; the leading samples must be exact
    // silence.
    for (int i = 0; i < 882; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f);
    for (int i = 882; i < 4096; ++i)
        ASSERT_EQ (out.getSample (1, i), in.getSample (1, i - 882)) << i;
}

TEST (BlockPipeline, ChannelCountMismatchIsSilent)
{
    ProcessorHarness h;
    // A one-channel buffer against the stereo setup must come back cleared, not processed.
    juce::AudioBuffer<float> mono (1, 256);
    for (int i = 0; i < 256; ++i)
        mono.setSample (0, i, 0.5f);
    juce::MidiBuffer midi;
    h.proc->processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 256), 0.0f);
}

//==================================================================================================
struct LatencyCase
{
    bool lookahead;
    int oversampling; // choice index
};

class PipelineLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (PipelineLatency, DryOnlyOutputIsTheDelayedInputTimesTheGains)
{
    const auto c = GetParam();
    ProcessorHarness h (44100.0, 512);
    h.set ("lookahead", c.lookahead ? 1.0f : 0.0f);
    h.set ("oversampling", (float) c.oversampling);
    h.set ("mix", 0.0f);
    h.set ("inputGain", 6.0f);
    h.set ("outputGain", -3.0f);

    auto warm = h.make (44100, drumLike);
    h.process (warm);

    // The oversampling latency is read only when oversampling is on; the next line requires it to
    // be nonzero exactly then.
    const int os = c.oversampling > 0 ? ProcessorInspector (*h.proc).engine (0).oversamplingLatency.load() : 0;
    EXPECT_EQ (os > 0, c.oversampling > 0);
    // The expected latency is the sum of the oversampler's delay and the lookahead delay.
    const int expected = os + (c.lookahead ? ProcessorInspector (*h.proc).lookaheadSamples() : 0);
    EXPECT_EQ (h.proc->getLatencySamples(), expected);
    EXPECT_EQ (h.proc->getReportedTotalLatency(), expected);

    // Offsetting by 44100 continues the signal where the warm-up stopped, so there is no restart
    // at the block edge.
    auto in = h.make (8192, [] (int i) { return drumLike (i + 44100); });
    auto out = copyOf (in);
    h.process (out);

    // +6 dB then -3 dB is a net +3 dB, a factor of about 1.413.
    const float gain = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-3.0f);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = expected; i < 8192; ++i)
            worst = std::max (worst, std::abs (out.getSample (ch, i) - in.getSample (ch, i - expected) * gain));
    EXPECT_LT (worst, 1.0e-6f) << "within -120 dBFS";
}

INSTANTIATE_TEST_SUITE_P (BlockPipeline, PipelineLatency,
                          ::testing::Values (LatencyCase { false, 0 }, LatencyCase { true, 0 }, LatencyCase { false, 1 },
                                             LatencyCase { true, 1 }, LatencyCase { false, 2 }, LatencyCase { true, 2 }));

//==================================================================================================
TEST (BlockPipeline, InputAndOutputGainsRampLinearlyOverTwentyMilliseconds)
{
    for (const char* id : { "inputGain", "outputGain" })
    {
        SCOPED_TRACE (id);
        ProcessorHarness h (44100.0, 256);
        // With mix at 0 the output is the dry signal scaled by the two gains, so any ramp is
        // visible directly.
        h.set ("mix", 0.0f); // the dry path: the output is the input times the two gains
        auto warm = h.make (4096, [] (int) { return 0.1f; });
        h.process (warm);

        h.set (id, 6.0f);
        auto b = h.make (2048, [] (int) { return 0.1f; });
        h.process (b);
        const float target = juce::Decibels::decibelsToGain (6.0f);
        for (int i : { 0, 200, 441, 700, 881 })
            EXPECT_NEAR (b.getSample (0, i), 0.1f * (1.0f + (target - 1.0f) * (float) (i + 1) / 882.0f), 2.0e-6f) << i;
        EXPECT_NEAR (b.getSample (0, 1000), 0.1f * target, 1.0e-6f);
    }
}

TEST (BlockPipeline, OutputGuardLatchesClipsAndBoundsTheOutput)
{
    ProcessorHarness h (44100.0, 64);
    h.set ("mix", 0.0f);
    auto warm = h.make (4096, [] (int) { return 0.0f; });
    h.process (warm);
    ASSERT_FALSE (h.proc->getDisplayFeeds().clipDetected());

    // Checks the guard: 1.5 passes unchanged, plus or minus 12 is clamped to plus or minus 10, and
    // NaN or infinity becomes 0; any of these latches the clip flag.
    auto b = h.make (8, [] (int) { return 0.0f; });
    b.setSample (0, 1, 1.5f);
    b.setSample (0, 2, 12.0f);
    b.setSample (1, 3, -12.0f);
    b.setSample (1, 4, std::numeric_limits<float>::quiet_NaN());
    b.setSample (0, 5, std::numeric_limits<float>::infinity());
    h.process (b);

    EXPECT_TRUE (h.proc->getDisplayFeeds().clipDetected());
    const auto firstClip = h.proc->getDisplayFeeds().clipTimeMs();
    EXPECT_GT (firstClip, 0);
    EXPECT_EQ (b.getSample (0, 1), 1.5f);
    EXPECT_EQ (b.getSample (0, 2), 10.0f);
    EXPECT_EQ (b.getSample (1, 3), -10.0f);
    EXPECT_EQ (b.getSample (1, 4), 0.0f);
    EXPECT_EQ (b.getSample (0, 5), 0.0f);

    // The 5 ms pause means a later clip would carry a visibly different time if the stored time
    // were overwritten.
    juce::Thread::sleep (5);
    auto again = h.make (8, [] (int) { return 2.0f; });
    h.process (again);
    EXPECT_EQ (h.proc->getDisplayFeeds().clipTimeMs(), firstClip) << "the clip time is that of the first clip";
}

TEST (BlockPipeline, NonFiniteInputDoesNotSilenceTheFollowingAudio)
{
    for (int oversampling : { 0, 1 })
    {
        SCOPED_TRACE (oversampling);
        // Two identical setups: one gets NaN and minus infinity, the other zeros in the same
        // places, and their outputs must match exactly.
        ProcessorHarness poisoned (44100.0, 256), clean (44100.0, 256);
        for (auto* h : { &poisoned, &clean })
        {
            h->set ("oversampling", (float) oversampling);
            h->set ("scHPF", 80.0f);
        }

        auto a = poisoned.make (22050, drumLike);
        auto b = copyOf (a);
        a.setSample (0, 3000, std::numeric_limits<float>::quiet_NaN());
        a.setSample (1, 3001, -std::numeric_limits<float>::infinity());
        b.setSample (0, 3000, 0.0f);
        b.setSample (1, 3001, 0.0f);
        poisoned.process (a);
        clean.process (b);

        // Guards against a trivial pass where both outputs went silent after the bad samples.
        EXPECT_GT (a.getMagnitude (0, 10000, 10000), 0.1f);
        EXPECT_EQ (largestDifference (a, b), 0.0f) << "a non-finite sample acts exactly like silence";
    }
}

//==================================================================================================
TEST (BlockPipeline, OversamplingTakesEffectAndSwitchesBack)
{
    ProcessorHarness h (48000.0, 480);
    // Ratio 1 keeps the expander at unity gain, so only the oversampling filters shape the output.
    h.set ("ratio", 1.0f); // unity gain: the output shows the path's own response

    // Returns a generator that places 0.5 at index at and zeros elsewhere.
    auto impulseAt = [] (int at) { return [at] (int i) { return i == at ? 0.5f : 0.0f; }; };

    h.set ("oversampling", 1.0f);
    auto warm = h.make (4800, [] (int) { return 0.0f; });
    h.process (warm);
    auto& engine = ProcessorInspector (*h.proc).engine (0);
    // Choice 1 runs at factor 4, choice 2 at factor 8 and choice 0 at factor 1.
    EXPECT_EQ (engine.currentOversamplingFactor.load(), 4);
    const int latency = engine.oversamplingLatency.load();
    ASSERT_GT (latency, 0);
    EXPECT_EQ (h.proc->getLatencySamples(), latency);

    auto b = h.make (960, impulseAt (100));
    h.process (b);
    int peakIndex = 0;
    for (int i = 0; i < 960; ++i)
        if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, peakIndex)))
            peakIndex = i;
    // The impulse peak must come out delayed by the reported oversampling latency, within one
    // sample.
    EXPECT_NEAR (peakIndex, 100 + latency, 1) << "the audio went through the oversampler's filters";

    h.set ("oversampling", 2.0f);
    h.process (warm);
    EXPECT_EQ (engine.currentOversamplingFactor.load(), 8);
    EXPECT_EQ (h.proc->getLatencySamples(), latency) << "8x runs the same two-stage structure";

    h.set ("oversampling", 0.0f);
    h.process (warm);
    EXPECT_EQ (engine.currentOversamplingFactor.load(), 1);
    EXPECT_EQ (h.proc->getLatencySamples(), 0);
    auto c = h.make (960, impulseAt (100));
    h.process (c);
    // Back at factor 1 there is no latency, so the impulse returns at its own index with its own
    // height.
    EXPECT_NEAR (c.getSample (0, 100), 0.5f, 1.0e-4f);
}

struct BlockSizeCase
{
    bool lookahead;
    int oversampling;
};

class PipelineBlockSizes : public ::testing::TestWithParam<BlockSizeCase>
{
};

TEST_P (PipelineBlockSizes, AnyBlockLengthGivesTheSameAudioAsOneLongRun)
{
    const auto c = GetParam();
    auto setUp = [&] (ProcessorHarness& h)
    {
        h.set ("lookahead", c.lookahead ? 1.0f : 0.0f);
        h.set ("oversampling", (float) c.oversampling);
        h.set ("ratio", 3.0f);
        h.set ("mix", 70.0f);
        h.set ("physicsMode", 3.0f);
        h.set ("safety", 50.0f);
    };

    // Both harnesses are prepared for blocks of up to 8192; the reference processes one long
    // buffer.
    ProcessorHarness reference (44100.0, 8192), varied (44100.0, 8192);
    setUp (reference);
    setUp (varied);

    const int total = 44100;
    auto a = reference.make (total, drumLike);
    auto b = copyOf (a);
    reference.process (a);

    std::mt19937 rng (7);
    std::uniform_int_distribution<int> small (1, 64), large (65, 8192);
    juce::MidiBuffer midi;
    for (int start = 0, n = 0; start < total; start += n)
    {
        // About one chunk in three is large (65 to 8192 samples), the others 1 to 64, clipped so
        // the last chunk ends at total.
        n = std::min (total - start, (rng() % 3 == 0) ? large (rng) : small (rng));
        // The view points into b's own channel data at start, so each chunk is processed in place
        // without copying.
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, n);
        varied.proc->processBlock (view, midi);
    }
    EXPECT_LT (largestDifference (a, b), 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (BlockPipeline, PipelineBlockSizes,
                          ::testing::Values (BlockSizeCase { false, 0 }, BlockSizeCase { true, 0 },
                                             BlockSizeCase { false, 1 }, BlockSizeCase { true, 2 }));

//==================================================================================================
TEST (BlockPipeline, LookaheadRaisesTheGainBeforeTheTransientArrives)
{
    for (bool lookahead : { true, false })
    {
        SCOPED_TRACE (lookahead);
        // Blocks of 32 fix how finely the first gain rise can be located.
        ProcessorHarness h (44100.0, 32);
        h.set ("lookahead", lookahead ? 1.0f : 0.0f);
        h.set ("physicsMode", 0.0f);

        auto silence = h.make (44100, [] (int) { return 0.0f; });
        h.process (silence);

        const int impulseAt = 4000;
        // The impulse appears in the output at its index plus the reported latency.
        const int arrivesAt = impulseAt + h.proc->getLatencySamples();
        auto b = h.make (8000, [impulseAt] (int i) { return i == impulseAt ? 1.0f : 0.0f; });

        int firstRise = -1;
        juce::MidiBuffer midi;
        for (int start = 0; start < 8000; start += 32)
        {
            juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, 32);
            h.proc->processBlock (view, midi);
            if (firstRise < 0 && ProcessorInspector (*h.proc).engine (0).currentGainDb.load() > 0.01f)
                firstRise = start + 31;
        }
        ASSERT_GE (firstRise, 0);
        if (lookahead)
            EXPECT_LT (firstRise, arrivesAt - 441) << "at least 10 ms ahead";
        else
            EXPECT_GE (firstRise, arrivesAt);
    }
}

//==================================================================================================
TEST (BlockPipeline, ProcessingAllocatesNothingAfterTheFirstBlock)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    for (bool lookahead : { false, true })
        for (int oversampling : { 0, 1, 2 })
        {
            SCOPED_TRACE (::testing::Message() << "lookahead " << lookahead << " oversampling " << oversampling);
            ProcessorHarness h (48000.0, 512);
            h.set ("lookahead", lookahead ? 1.0f : 0.0f);
            h.set ("oversampling", (float) oversampling);
            h.set ("mix", 60.0f);
            h.set ("safety", 30.0f);
            auto b = h.make (512, drumLike);
            // The first block is processed before counting starts, so its allocations are
            // excluded.
            h.process (b);

            // Switching the factor while running must not allocate either.
            h.set ("oversampling", (float) ((oversampling + 1) % 3));

            ScopedAllocationCount allocations;
            for (int block = 0; block < 50; ++block)
            {
                for (int i = 0; i < 512; ++i)
                    b.setSample (0, i, drumLike (block * 512 + i)), b.setSample (1, i, drumLike (block * 512 + i + 7));
                h.process (b);
            }
            EXPECT_EQ (allocations.count(), 0u);
        }
}

//==================================================================================================
TEST (BlockPipeline, LookaheadHearsTheDetectorHighPassToo)
{
    // 50 Hz at -15 dBFS over a -30 dB threshold: the 150 Hz detector high-pass takes it below the
    // threshold, so nothing is expanded, with or without lookahead.
    for (bool lookahead : { false, true })
    {
        SCOPED_TRACE (lookahead);
        ProcessorHarness h (48000.0, 512);
        h.set ("threshold", -30.0f);
        h.set ("range", 12.0f);
        h.set ("scHPF", 150.0f);
        h.set ("lookahead", lookahead ? 1.0f : 0.0f);
        const float amplitude = juce::Decibels::decibelsToGain (-15.0f);
        // Two seconds at 48 kHz; only the second half is measured, after the detector has settled.
        auto b = h.make (96000, [amplitude] (int i) { return amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 50.0f * (float) i / 48000.0f); });
        h.process (b);
        // The peak over samples 48000 to 95999 is expected to stay at the -15 dB input level.
        const float outDb = juce::Decibels::gainToDecibels (b.getMagnitude (0, 48000, 48000));
        EXPECT_NEAR (outDb, -15.0f, 0.1f) << "the high-passed detector stays below the threshold";
    }
}

class BypassLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (BypassLatency, BypassIsTheInputDelayedByExactlyTheReportedLatency)
{
    const auto c = GetParam();
    ProcessorHarness h (48000.0, 480);
    h.set ("lookahead", c.lookahead ? 1.0f : 0.0f);
    h.set ("oversampling", (float) c.oversampling);
    auto warm = h.make (24000, drumLike);
    h.process (warm);

    h.set ("bypass", 1.0f);
    auto fade = h.make (24000, drumLike);
    // A further full block after switching bypass on lets the switch complete before the exact
    // comparison.
    h.process (fade);

    const int latency = h.proc->getLatencySamples();
    // The reported latency must be exactly the oversampling delay plus the lookahead delay for
    // this case.
    EXPECT_EQ (latency, (c.oversampling > 0 ? ProcessorInspector (*h.proc).engine (0).oversamplingLatency.load() : 0)
                            + (c.lookahead ? ProcessorInspector (*h.proc).lookaheadSamples() : 0));
    auto in = h.make (9600, [] (int i) { return drumLike (i + 48000); });
    auto out = copyOf (in);
    h.process (out);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < 9600; ++i)
            ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i - latency)) << "channel " << ch << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (BlockPipeline, BypassLatency,
                          ::testing::Values (LatencyCase { false, 0 }, LatencyCase { true, 0 }, LatencyCase { false, 1 },
                                             LatencyCase { true, 1 }, LatencyCase { false, 2 }, LatencyCase { true, 2 }));
