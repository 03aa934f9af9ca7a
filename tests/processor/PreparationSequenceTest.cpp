#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// Hosts prepare a running processor again for a new rate without releasing it first (JUCE's own
// VST3 host releases in between, others do not): everything rate-dependent follows the new rate.
TEST (PreparationSequence, ANewRateWithoutReleaseRebuildsEverythingForIt)
{
    ProcessorHarness h (44100.0, 512);
    h.set ("lookahead", 1.0f);
    h.set ("oversampling", 1.0f);
    h.set ("mix", 50.0f);
    juce::MidiBuffer midi;

    struct Step
    {
        double rate;
        int block;
    };
    for (const auto step : { Step { 96000.0, 256 }, Step { 22050.0, 4096 }, Step { 384000.0, 1024 } })
    {
        SCOPED_TRACE (::testing::Message() << step.rate << " Hz, blocks of " << step.block);
        auto noise = h.make ((int) (step.rate * 0.05), [] (int i) { return 0.7f * std::sin (0.37f * (float) i) * std::sin (0.011f * (float) i); });
        h.process (noise); // at the previous rate

        h.proc->setRateAndBufferSizeDetails (step.rate, step.block);
        h.proc->prepareToPlay (step.rate, step.block);
        h.rate = step.rate;
        h.block = step.block;
        EXPECT_EQ (ProcessorInspector (*h.proc).lookaheadSamples(), (int) (20.0 * step.rate * 0.001));

        // Noise, then silence: clean output, silent again after the latency and the filters' ringing.
        const int total = (int) (step.rate * 0.2), noiseEnd = total / 2;
        auto b = h.make (total, [&] (int i) { return i < noiseEnd ? 0.7f * std::sin (0.37f * (float) i) : 0.0f; });
        h.process (b);

        const int latency = h.proc->getReportedTotalLatency();
        const int oversampling = ProcessorInspector (*h.proc).engine (0).oversamplingLatency.load();
        EXPECT_EQ (latency, ProcessorInspector (*h.proc).lookaheadSamples() + oversampling);
        EXPECT_GT (b.getMagnitude (0, noiseEnd), 0.1f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i)));
        EXPECT_EQ (b.getMagnitude (noiseEnd + latency + oversampling + 1, total - (noiseEnd + latency + oversampling + 1)), 0.0f);
    }
}
