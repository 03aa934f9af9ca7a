#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A prepared processor whose automatic features read a clock the test moves.
struct AutoHarness : ProcessorHarness
{
    AutoHarness()
    {
        proc->setSecondsClock ([this] { return now; });
    }

    // One 512-sample block of a 1 kHz sine (0 for silence); the clock advances by secondsAfter.
    void block (float amplitude, double secondsAfter = 0.0)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const auto x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (phase + i) / rate);
            b.setSample (0, i, x);
            b.setSample (1, i, x);
        }
        phase += 512;
        juce::MidiBuffer midi;
        proc->processBlock (b, midi);
        now += secondsAfter;
    }

    void blocks (int count, float amplitude, double secondsEach = 0.0)
    {
        for (int i = 0; i < count; ++i)
            block (amplitude, secondsEach);
    }

    int state() const { return proc->getAutoAnalysis().state(); }

    double now = 0.0;
    juce::int64 phase = 0;
};

constexpr float loud = 0.1f; // -20 dBFS peak, about -23 dB RMS: above the -40 dB gate
constexpr float quiet = 0.005f; // about -49 dB RMS: below it
} // namespace

//==================================================================================================
TEST (AutoMakeup, SilenceKeepsTheEstimateAndTheMeasurementEndsAfterTenSeconds)
{
    AutoHarness h;
    h.set ("makeupGain", 3.5f);
    h.set ("autoGain", 1.0f);

    h.blocks (100, 0.0f, 0.0999); // 9.99 s of silence
    EXPECT_EQ (h.get ("autoGain"), 1.0f);
    EXPECT_TRUE (h.proc->getAutoAnalysis().measuringMakeup());
    EXPECT_EQ (h.proc->getAutoAnalysis().makeupBlocks(), 0);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().effectiveMakeupDb(), 3.5f);

    h.now = 10.0;
    h.block (0.0f);
    EXPECT_EQ (h.get ("autoGain"), 0.0f);
    EXPECT_FALSE (h.proc->getAutoAnalysis().measuringMakeup());
    EXPECT_NEAR (h.get ("makeupGain"), 3.5f, 1e-4f);

    // Off again: the parameter is the makeup in use.
    h.set ("makeupGain", -2.0f);
    h.block (0.0f);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().effectiveMakeupDb(), -2.0f);
}

TEST (AutoMakeup, ASignalRaisedBySixDecibelsIsMadeUpAndTheMeasurementEndsAfter215LoudBlocks)
{
    AutoHarness h;
    // Every level above -60 dB is raised by the full range of 6 dB.
    h.set ("physicsMode", 0.0f);
    h.set ("threshold", -60.0f);
    h.set ("ratio", 20.0f);
    h.set ("knee", 0.0f);
    h.set ("range", 6.0f);
    h.set ("attack", 0.1f);
    h.blocks (40, loud); // settle before measuring
    const float raisedDb = ProcessorInspector (*h.proc).engine (0).currentGainDb;
    ASSERT_NEAR (raisedDb, 6.0f, 0.2f);

    h.set ("autoGain", 1.0f);

    // The estimate falls at 15 % of the distance per block while above the target.
    h.block (loud);
    const float first = h.proc->getAutoAnalysis().effectiveMakeupDb();
    EXPECT_NEAR (first, 0.15f * -0.85f * raisedDb, 0.05f);
    h.blocks (99, loud);
    EXPECT_NEAR (h.proc->getAutoAnalysis().effectiveMakeupDb(), -0.85f * raisedDb, 0.05f);

    // Quiet blocks in between are not counted.
    h.blocks (50, 0.0f);
    EXPECT_EQ (h.proc->getAutoAnalysis().makeupBlocks(), 100);
    h.blocks (30, loud); // the engine comes back up after the silence
    h.blocks (84, loud);
    EXPECT_EQ (h.get ("autoGain"), 1.0f);
    EXPECT_EQ (h.proc->getAutoAnalysis().makeupBlocks(), 214);

    const float finalEstimate = h.proc->getAutoAnalysis().makeupEstimateDb();
    h.block (loud);
    EXPECT_EQ (h.get ("autoGain"), 0.0f);
    EXPECT_FALSE (h.proc->getAutoAnalysis().measuringMakeup());
    EXPECT_EQ (h.proc->getAutoAnalysis().makeupBlocks(), 0);
    EXPECT_NEAR (h.get ("makeupGain"), -0.85f * raisedDb, 0.1f);
    EXPECT_NEAR (h.get ("makeupGain"), h.proc->getAutoAnalysis().makeupEstimateDb(), 0.051f); // snapped to 0.1 dB
    EXPECT_NEAR (h.proc->getAutoAnalysis().makeupEstimateDb(), finalEstimate, 0.05f);
}

//==================================================================================================
TEST (ThresholdAnalysis, ThePlainVariantRampsARatioBelowTwoBeforeMeasuring)
{
    AutoHarness h;
    h.set ("threshold", -30.0f);
    h.set ("ratio", 1.5f);
    h.set ("autoThreshold", 1.0f);
    ASSERT_EQ (h.state(), 1);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().targetThresholdDb(), -30.0f);

    const float expected[] { 1.6f, 1.7f, 1.8f, 1.9f, 2.0f };
    for (float ratio : expected)
    {
        h.block (loud);
        h.block (quiet); // quiet blocks do not move it
        EXPECT_NEAR (h.get ("ratio"), ratio, 1e-4f);
        EXPECT_EQ (h.state(), 1);
    }

    h.block (loud);
    EXPECT_EQ (h.state(), 2);
    EXPECT_NEAR (h.get ("ratio"), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ (h.get ("threshold"), -30.0f);
}

TEST (ThresholdAnalysis, TheIntelligentVariantStartsFromANeutralPointAndLiftsAZeroRange)
{
    AutoHarness h;
    h.set ("intAuto", 1.0f);
    h.set ("range", 0.0f);
    h.set ("threshold", -35.0f);
    h.set ("ratio", 4.0f);
    h.set ("makeupGain", 1.5f);
    h.set ("autoThreshold", 1.0f);

    EXPECT_EQ (h.state(), 2);
    EXPECT_TRUE (h.proc->getAutoAnalysis().running());
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().analysisRangeDb(), 3.0f);
    EXPECT_NEAR (h.get ("range"), 3.0f, 1e-4f);
    EXPECT_NEAR (h.get ("threshold"), 0.0f, 1e-4f);
    EXPECT_NEAR (h.get ("ratio"), 2.0f, 1e-4f);
    EXPECT_NEAR (h.get ("makeupGain"), -3.0f, 1e-4f);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().savedThresholdDb(), -35.0f);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().savedRatio(), 4.0f);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().savedMakeupDb(), 1.5f);

    // Switching on again while it runs changes nothing.
    h.set ("threshold", -10.0f);
    h.proc->parameterChanged ("autoThreshold", 1.0f);
    EXPECT_FLOAT_EQ (h.proc->getAutoAnalysis().savedThresholdDb(), -35.0f);
}

TEST (ThresholdAnalysis, CancellingWhileAdjustingPutsBackThresholdRatioAndMakeup)
{
    AutoHarness h;
    h.set ("intAuto", 1.0f);
    h.set ("range", 6.0f);
    h.set ("threshold", -35.0f);
    h.set ("ratio", 4.0f);
    h.set ("makeupGain", 1.5f);
    h.set ("autoThreshold", 1.0f);

    h.blocks (60, loud);
    ASSERT_EQ (h.state(), 3);
    ASSERT_NE (h.get ("threshold"), -35.0f);

    h.set ("autoThreshold", 0.0f);
    EXPECT_EQ (h.state(), 0);
    EXPECT_FALSE (h.proc->getAutoAnalysis().running());
    EXPECT_NEAR (h.get ("threshold"), -35.0f, 1e-4f);
    EXPECT_NEAR (h.get ("ratio"), 4.0f, 1e-4f);
    EXPECT_NEAR (h.get ("makeupGain"), 1.5f, 1e-4f);

    // Nothing runs any more.
    h.blocks (10, loud);
    EXPECT_NEAR (h.get ("threshold"), -35.0f, 1e-4f);
}

TEST (ThresholdAnalysis, WalksTheThresholdDownAndHandsOverToAutomaticMakeup)
{
    AutoHarness h;
    h.set ("intAuto", 1.0f);
    h.set ("range", 6.0f);
    h.set ("autoGain", 1.0f);
    h.set ("autoThreshold", 1.0f);
    const double blockSeconds = 512.0 / 44100.0;

    h.block (loud, blockSeconds);
    EXPECT_EQ (h.get ("autoGain"), 0.0f); // the intelligent walk sets the makeup itself

    h.blocks (49, loud, blockSeconds);
    ASSERT_EQ (h.state(), 3);
    // 50 blocks of -23 dB from -100: the smoothed level is close to the input level.
    EXPECT_NEAR (h.proc->getAutoAnalysis().smoothedInputDb(), -23.0f, 1.0f);

    // Far above the level the target steps by 3 dB every third block; the threshold follows a
    // quarter of the way per block in normalised units.
    auto* threshold = h.proc->getParameterTree().getParameter ("threshold");
    std::vector<float> targets;
    for (int i = 0; i < 9; ++i)
    {
        const float before = threshold->getValue();
        h.block (loud, blockSeconds);
        const float wanted = threshold->convertTo0to1 (h.proc->getAutoAnalysis().targetThresholdDb());
        EXPECT_NEAR (threshold->getValue(), before + 0.25f * (wanted - before), 0.5f / 600.0f) << i;
        if (i % 3 == 2)
            targets.push_back (h.proc->getAutoAnalysis().targetThresholdDb());
    }
    EXPECT_EQ (targets, (std::vector<float> { -3.0f, -6.0f, -9.0f }));

    // Let it run to the end (the 25 s limit ends it at the latest).
    for (int i = 0; i < 3000 && h.state() != 0; ++i)
        h.block (loud, blockSeconds);
    EXPECT_LT (h.now, 25.0); // settled by itself, not by the time limit

    EXPECT_EQ (h.state(), 0);
    EXPECT_FALSE (h.proc->getAutoAnalysis().running());
    EXPECT_EQ (h.get ("autoThreshold"), 0.0f);
    EXPECT_EQ (h.get ("autoGain"), 1.0f);
    EXPECT_LT (h.get ("threshold"), -15.0f);

    // The expander's peaks now use most of the range, and the makeup measurement starts next.
    const float used = ProcessorInspector (*h.proc).engine (0).currentGainDb / 6.0f;
    EXPECT_GE (used, 0.7f);
    EXPECT_LE (used, 1.0f);
    h.block (loud, blockSeconds);
    EXPECT_TRUE (h.proc->getAutoAnalysis().measuringMakeup());
}

TEST (ThresholdAnalysis, QuietBlocksChangeNothingEvenAfterTheTimeLimit)
{
    AutoHarness h;
    h.set ("threshold", -30.0f);
    h.set ("ratio", 3.0f);
    h.set ("makeupGain", 2.0f);
    h.set ("autoThreshold", 1.0f);
    ASSERT_EQ (h.state(), 2);

    h.blocks (249, quiet, 0.1); // 24.9 s
    EXPECT_EQ (h.state(), 2);
    EXPECT_EQ (h.proc->getAutoAnalysis().thresholdBlocks(), 0);
    h.blocks (60, quiet, 0.1);  // past 25 s: finishing, but only a loud block may finish
    EXPECT_EQ (h.state(), 4);

    EXPECT_EQ (h.get ("autoThreshold"), 1.0f);
    EXPECT_EQ (h.get ("autoGain"), 0.0f);
    EXPECT_FLOAT_EQ (h.get ("threshold"), -30.0f);
    EXPECT_FLOAT_EQ (h.get ("ratio"), 3.0f);
    EXPECT_FLOAT_EQ (h.get ("makeupGain"), 2.0f);

    h.block (loud);
    EXPECT_EQ (h.state(), 0);
    EXPECT_EQ (h.get ("autoThreshold"), 0.0f);
    EXPECT_EQ (h.get ("autoGain"), 1.0f);
    EXPECT_FLOAT_EQ (h.get ("threshold"), -30.0f); // finishing restores nothing
    EXPECT_FLOAT_EQ (h.get ("ratio"), 3.0f);
}

TEST (ThresholdAnalysis, APlainAnalysisWithoutRangeSwitchesItselfOffAndRestores)
{
    AutoHarness h;
    h.set ("range", 0.0f);
    h.set ("ratio", 1.5f);
    h.set ("autoThreshold", 1.0f);
    ASSERT_EQ (h.state(), 1);

    h.block (quiet);
    EXPECT_EQ (h.state(), 1);
    h.block (loud);
    EXPECT_EQ (h.state(), 0);
    EXPECT_FALSE (h.proc->getAutoAnalysis().running());
    EXPECT_EQ (h.get ("autoThreshold"), 0.0f);
    EXPECT_NEAR (h.get ("ratio"), 1.5f, 1e-4f);
    EXPECT_EQ (h.get ("autoGain"), 0.0f);
}
