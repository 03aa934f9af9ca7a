/*
 * Checks the processor's outer shell: the fixed answers it gives a host, how its per-channel state
 * follows the bus layout, its silence before preparation and after release, and the gain fade-in
 * of the first preparation compared with the engine reset of a later one. ProcessorHarness builds,
 * prepares and feeds a processor. ProcessorInspector reads its engines, delay lines and smoothers,
 * which the public interface does not show.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, FixedHostAnswers)
{
    SorvanelExpanderAudioProcessor proc;
    EXPECT_EQ (proc.getName(), "Sorvanel Expander v3.4.0");
    EXPECT_EQ (proc.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (proc.acceptsMidi());
    EXPECT_FALSE (proc.producesMidi());
    EXPECT_FALSE (proc.isMidiEffect());
    EXPECT_TRUE (proc.hasEditor());
    EXPECT_EQ (proc.getNumPrograms(), 1);
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (proc.getProgramName (0), "Default");
    EXPECT_EQ (proc.getBypassParameter(), proc.getParameterTree().getParameter ("bypass"));
    EXPECT_EQ (proc.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (proc.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (proc.getBusCount (true), 1) << "no side-chain bus";
    EXPECT_FALSE (proc.hasPresetManager()) << "the preset library exists only once an editor asks for it";
}

TEST (ProcessorShell, TailStaysZeroWithLookahead)
{
    ProcessorHarness h;
    // Lookahead is reported as latency, so even after a block with it on, the tail length stays
    // zero.
    h.set ("lookahead", 1.0f);
    auto b = h.make (512, [] (int) { return 0.0f; });
    h.process (b);
    EXPECT_EQ (h.proc->getTailLengthSeconds(), 0.0);
}

TEST (ProcessorShell, ChannelCountFollowsTheBus)
{
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h (44100.0, 256, channels);
        ProcessorInspector in (*h.proc);
        EXPECT_EQ (ProcessorInspector (*h.proc).engineCount(), (size_t) channels);
        EXPECT_EQ (in.dryLines(), (size_t) channels);
        EXPECT_EQ (in.lookaheadLines(), (size_t) channels);
        EXPECT_EQ (in.bypassLines(), (size_t) channels);
        EXPECT_EQ (in.dryBufferChannels(), channels);
        // 882 samples is 20 ms at 44100 Hz (0.02 × 44100), and it is the same for one channel or
        // two.
        EXPECT_EQ (ProcessorInspector (*h.proc).lookaheadSamples(), 882);

        // The bypass delays by the latency reported from the first block on.
        auto b = h.make (256, [] (int) { return 0.0f; });
        h.process (b);
        EXPECT_EQ (in.bypassDelay (0), h.proc->getLatencySamples());
    }
}

TEST (ProcessorShell, SilentBeforePreparationAndAfterRelease)
{
    SorvanelExpanderAudioProcessor proc;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> b (2, 128);
    b.applyGain (0.0f);
    for (int i = 0; i < 128; ++i)
        b.setSample (0, i, 0.5f), b.setSample (1, i, -0.5f);
    // The processor was never prepared, so it clears the block instead of passing the ±0.5 input
    // through.
    proc.processBlock (b, midi);
    EXPECT_EQ (b.getMagnitude (0, 128), 0.0f);

    proc.setRateAndBufferSizeDetails (44100.0, 128);
    proc.prepareToPlay (44100.0, 128);
    proc.releaseResources();
    // Release frees the engines, and the block after it is cleared just as it was before
    // preparation.
    EXPECT_TRUE ((ProcessorInspector (proc).engineCount() == 0));
    for (int i = 0; i < 128; ++i)
        b.setSample (0, i, 0.5f), b.setSample (1, i, -0.5f);
    proc.processBlock (b, midi);
    EXPECT_EQ (b.getMagnitude (0, 128), 0.0f);
}

TEST (ProcessorShell, FirstPreparationFadesTheGainsInOverTwentyMilliseconds)
{
    // Ratio 1 gives no expansion, so the output is the product of the three linear ramps
    // (input, makeup, output), each rising from 0 to 1 over 882 samples.
    ProcessorHarness h (44100.0, 2048);
    h.set ("ratio", 1.0f);
    auto b = h.make (2048, [] (int) { return 0.25f; });
    h.process (b);

    // The engine's own output smoothing settles at 0.999987 of the target with unity gain.
    const float engineGain = b.getSample (0, 2047) / 0.25f;
    EXPECT_NEAR (engineGain, 1.0f, 2.0e-5f);
    for (int i : { 0, 100, 441, 800, 881 })
    {
        // At i = 441 the ramp is 442/882 ≈ 0.501, so the expected sample is 0.25 × 0.501³ ≈ 0.0315
        // times the engine gain.
        const float ramp = (float) (i + 1) / 882.0f;
        EXPECT_NEAR (b.getSample (0, i), 0.25f * ramp * ramp * ramp * engineGain, 1.0e-5f) << i;
    }
    // Sample 1500, on the other channel, is past the 882-sample ramps, so only the engine gain
    // remains.
    EXPECT_NEAR (b.getSample (1, 1500), 0.25f * engineGain, 1.0e-6f);
}

TEST (ProcessorShell, SecondPreparationResetsTheEnginesButKeepsTheSmoothers)
{
    ProcessorHarness h (44100.0, 512);
    h.set ("ratio", 4.0f);
    auto loud = h.make (44100, [] (int i) { return 0.5f * std::sin ((float) i * 0.03f); });
    h.process (loud);
    // The loud run at 4:1 leaves the envelope above 1 dB, so the reset below can be seen.
    ASSERT_GT (ProcessorInspector (*h.proc).engine (0).envelopeDb, 1.0f);

    h.proc->prepareToPlay (44100.0, 512);
    EXPECT_EQ (ProcessorInspector (*h.proc).engine (0).envelopeDb, 0.0f);
    EXPECT_EQ (ProcessorInspector (*h.proc).engine (0).position, 0.0f);
    EXPECT_EQ (ProcessorInspector (*h.proc).engine (0).currentGainDb.load(), 0.0f);

    ProcessorInspector in (*h.proc);
    // The smoothers already sit at unity, so preparing again does not ramp them up from 0 a second
    // time.
    EXPECT_FLOAT_EQ (in.inputGainNow(), 1.0f) << "no second fade-in";
    EXPECT_FLOAT_EQ (in.outputGainNow(), 1.0f);

    h.set ("ratio", 1.0f);
    auto quiet = h.make (16, [] (int) { return 0.1f; });
    h.process (quiet);
    // The first sample of the next block is already at full level, with no ramp.
    EXPECT_NEAR (quiet.getSample (0, 0), 0.1f, 1.0e-5f);
}
