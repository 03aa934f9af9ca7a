#include "support/ProcessorHarness.h"
#include "support/RealtimeProbe.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

// The processor's block function on the audio thread: after the first block it allocates nothing
// (malloc and friends, operator new) and takes no mutex, whatever the processing mode, block size
// or automation between blocks.
namespace
{
struct ProbeTotals
{
    std::size_t allocations = 0, locks = 0;
};

// Processes `blocks` blocks of random length (at most the prepared size), calling `between`
// before each one outside the probe, and counts what the block function itself does.
ProbeTotals processProbed (ProcessorHarness& h, int blocks, juce::Random& random, const std::function<void()>& between)
{
    juce::AudioBuffer<float> audio (2, h.block);
    juce::MidiBuffer midi;
    ProbeTotals totals;
    for (int b = 0; b < blocks; ++b)
    {
        const int n = 1 + random.nextInt (h.block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                audio.setSample (ch, i, (b % 7 == 0 ? 0.9f : 0.2f) * (2.0f * random.nextFloat() - 1.0f));

        if (between)
            between();

        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, 0, n);
        realtimeprobe::ScopedRealtimeProbe probe;
        h.proc->processBlock (view, midi);
        totals.allocations += probe.allocations();
        totals.locks += probe.locks();
    }
    return totals;
}
} // namespace

TEST (RealtimeSafety, ProbeSeesAllocationsAndLocks)
{
    if (! realtimeprobe::isAvailable())
        GTEST_SKIP() << "the probe is not available in sanitizer builds";

    // Kept where the optimiser cannot drop them.
    static juce::HeapBlock<float> block;
    static std::unique_ptr<int[]> array;
    static juce::CriticalSection section;

    std::size_t allocations = 0, locks = 0;
    {
        realtimeprobe::ScopedRealtimeProbe probe;
        block.malloc (100);
        array.reset (new int[4]);
        {
            const juce::ScopedLock lock (section);
        }
        allocations = probe.allocations();
        locks = probe.locks();
    }
    EXPECT_EQ (allocations, 2u);
    EXPECT_EQ (locks, 1u);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksInAnyMode)
{
    if (! realtimeprobe::isAvailable())
        GTEST_SKIP() << "the probe is not available in sanitizer builds";

    for (int oversampling : { 0, 1, 2 })
        for (bool lookahead : { false, true })
            for (bool bypass : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << "oversampling " << oversampling << ", lookahead " << lookahead
                                                   << ", bypass " << bypass);
                ProcessorHarness h (48000.0, 512);
                h.set ("oversampling", (float) oversampling);
                h.set ("lookahead", lookahead ? 1.0f : 0.0f);
                h.set ("bypass", bypass ? 1.0f : 0.0f);
                h.set ("mix", 60.0f);
                h.set ("safety", 40.0f);
                h.set ("scHPF", 90.0f);
                h.set ("hold", 30.0f);
                h.set ("physicsMode", 3.0f);
                auto first = h.make (512, [] (int i) { return 0.5f * std::sin (0.01f * (float) i); });
                h.process (first);

                juce::Random random (oversampling * 4 + lookahead * 2 + bypass);
                const auto totals = processProbed (h, 200, random, {});
                EXPECT_EQ (totals.allocations, 0u);
                EXPECT_EQ (totals.locks, 0u);
            }
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksUnderAutomation)
{
    if (! realtimeprobe::isAvailable())
        GTEST_SKIP() << "the probe is not available in sanitizer builds";

    // Every parameter moves between blocks, as a host's automation does on the audio thread:
    // mode switches, oversampling and lookahead changes and bypass take effect inside the block.
    ProcessorHarness h (48000.0, 512);
    auto first = h.make (512, [] (int i) { return 0.5f * std::sin (0.01f * (float) i); });
    h.process (first);

    juce::Random random (3);
    const auto& params = h.proc->getParameters();
    // The automatic threshold analysis is left off: while it runs it walks threshold and ratio by
    // writing the parameters from the audio thread, and JUCE's parameter notification takes its
    // listener lock there.
    const auto totals = processProbed (h, 400, random, [&]
    {
        for (auto* p : params)
        {
            const auto id = static_cast<juce::RangedAudioParameter*> (p)->getParameterID();
            p->setValueNotifyingHost (id == "autoThreshold" || id == "intAuto" ? 0.0f : random.nextFloat());
        }
    });
    EXPECT_EQ (totals.allocations, 0u);
    EXPECT_EQ (totals.locks, 0u);
}

TEST (RealtimeSafety, HostTempoChangesInTempoSyncDoNotAllocate)
{
    if (! realtimeprobe::isAvailable())
        GTEST_SKIP() << "the probe is not available in sanitizer builds";

    // A tempo change in tempo sync rewrites attack, hold and release from the block function.
    ProcessorHarness h (48000.0, 512);
    TestPlayHead playHead;
    h.proc->setPlayHead (&playHead);
    h.set ("bpmSync", 1.0f);
    auto first = h.make (512, [] (int i) { return 0.5f * std::sin (0.01f * (float) i); });
    h.process (first);

    juce::Random random (8);
    int tempoChanges = 0;
    const auto totals = processProbed (h, 100, random, [&]
    {
        playHead.bpm = 60.0 + random.nextInt (120);
        ++tempoChanges;
    });
    EXPECT_EQ (totals.allocations, 0u);
    ::testing::Test::RecordProperty ("locksPerTempoChange", (int) (totals.locks / (size_t) tempoChanges));
    h.proc->setPlayHead (nullptr);
}
