/*
 * Tests how note-value sync turns the host tempo into attack, hold and release times: for each
 * tempo and mode, against tempos that cannot be used, through user edits kept as offsets that
 * scale with the tempo, and through tilt towards neighbouring note values. Hold snapping, the
 * detector high-pass and oversampling requests are covered as well. A tempo reaches the processor
 * only inside a processed block, so the tests call runBlock after changing playHead.bpm. Parameter
 * writes show in the engines at once.
 */
#include "support/ProcessorHarness.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
struct TempoHarness : ProcessorHarness
{
    // The play head is attached once the member exists and detached in the destructor body,
    // because members are destroyed before the base that owns proc.
    TempoHarness() : ProcessorHarness (44100.0, 256) { proc->setPlayHead (&playHead); }
    ~TempoHarness() { proc->setPlayHead (nullptr); }

    void runBlock()
    {
        auto b = make (256, [] (int) { return 0.0f; });
        process (b);
    }

    TestPlayHead playHead;
};
} // namespace

TEST (TempoSync, NoteValuesFollowTheHostTempoAndMode)
{
    struct Case
    {
        double bpm;
        int mode;
        float attack, hold, release;
    };
    // At 120 BPM a quarter note lasts 500 ms: mode 0 gives 500/16, 500/4 and 500/2, and mode 1
    // halves each of them. At 60 BPM only some of the times double, so each case spells out every
    // value.
    const Case cases[] {
        { 120.0, 0, 31.25f, 125.0f, 250.0f },
        { 120.0, 1, 15.625f, 62.5f, 125.0f },
        { 60.0, 0, 31.25f, 125.0f, 500.0f },
        { 60.0, 1, 15.625f, 125.0f, 250.0f }, // Q/64 (above 10 ms), Q/8, Q/4 at Q = 1000
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.bpm << " BPM, mode " << c.mode);
        TempoHarness h;
        h.playHead.bpm = c.bpm;
        // The first block reads the host tempo before sync is switched on, and the second block
        // runs with the note times in place.
        h.runBlock();
        h.set ("bpmSyncMode", (float) c.mode);
        h.set ("bpmSync", 1.0f);
        h.runBlock();
        EXPECT_DOUBLE_EQ (h.proc->getTempo().hostBpm(), c.bpm);
        // Every engine, one per channel, must carry the same note times.
        for (auto* e : ProcessorInspector (*h.proc).engines())
        {
            EXPECT_FLOAT_EQ (e->effectiveAttackMs.load(), c.attack);
            EXPECT_FLOAT_EQ (e->effectiveHoldMs.load(), c.hold);
            EXPECT_FLOAT_EQ (e->effectiveReleaseMs.load(), c.release);
        }
    }
}

TEST (TempoSync, AHostTempoNothingCanUseLeavesTheLastOne)
{
    // Infinite, NaN, zero and negative tempos must all leave the last usable tempo in place.
    for (const double bad : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 0.0, -90.0 })
    {
        SCOPED_TRACE (bad);
        TempoHarness h;
        h.playHead.bpm = 90.0;
        h.runBlock();
        h.set ("bpmSync", 1.0f);
        // A non-zero offset would change under any tempo change, so an unchanged effective attack
        // shows that the bad tempo was ignored.
        h.set ("attack", h.get ("attack") + 4.0f); // an offset, which a tempo change scales
        h.runBlock();
        const float attack = ProcessorInspector (*h.proc).engine (0).effectiveAttackMs.load();

        h.playHead.bpm = bad;
        h.playHead.reportAnyBpm = true;
        h.runBlock();
        EXPECT_DOUBLE_EQ (h.proc->getTempo().hostBpm(), 90.0);
        EXPECT_FLOAT_EQ (ProcessorInspector (*h.proc).engine (0).effectiveAttackMs.load(), attack);
        EXPECT_TRUE (std::isfinite (h.proc->getTempo().offsets().attack));
    }
}

TEST (TempoSync, ModeChangeWritesTheNoteTimesIntoTheParameters)
{
    TempoHarness h;
    h.runBlock();
    h.set ("bpmSync", 1.0f);
    h.set ("bpmSyncMode", 1.0f);
    // At the default 120 BPM, mode 1 writes 500/32, 500/8 and 500/4 ms into the parameters
    // themselves, and the offsets start from zero.
    EXPECT_NEAR (h.get ("attack"), 15.625f, 0.006f);
    EXPECT_NEAR (h.get ("hold"), 62.5f, 0.006f);
    EXPECT_NEAR (h.get ("release"), 125.0f, 0.006f);
    EXPECT_EQ (h.proc->getTempo().offsets().attack, 0.0f);
}

TEST (TempoSync, UserEditsBecomeOffsetsThatScaleWithTheTempo)
{
    TempoHarness h;
    h.runBlock();
    h.set ("bpmSync", 1.0f);
    h.set ("bpmSyncMode", 1.0f); // bases are now the note times
    h.set ("attack", h.get ("attack") + 4.0f);
    EXPECT_NEAR (h.proc->getTempo().offsets().attack, 4.0f, 0.01f);
    EXPECT_NEAR (ProcessorInspector (*h.proc).engine (0).effectiveAttackMs.load(), 15.625f + 4.0f, 0.01f);

    // Halving the tempo doubles the quarter note from 500 to 1000 ms, so the 4 ms offset becomes 8
    // ms, while the attack base is again 15.625 ms.
    h.playHead.bpm = 60.0;
    h.runBlock();
    EXPECT_NEAR (h.proc->getTempo().offsets().attack, 8.0f, 0.02f) << "the offset keeps its share of the note";
    EXPECT_NEAR (ProcessorInspector (*h.proc).engine (0).effectiveAttackMs.load(), 15.625f + 8.0f, 0.02f) << "Q/64 at 60 BPM";
    EXPECT_NEAR (h.get ("attack"), h.proc->getTempo().bases().attack + h.proc->getTempo().offsets().attack, 0.01f)
        << "the parameter shows base + offset";
}

TEST (TempoSync, SwitchingSyncOnLeavesTheFreeTempoMode)
{
    TempoHarness h;
    // Free mode with a manual tempo ends as soon as bpmSync turns on, and the switch is reported
    // through takeTempoModeChange.
    h.proc->getTempo().setFreeMode (true);
    h.proc->getTempo().setManualBpm (90.0);
    h.set ("bpmSync", 1.0f);
    EXPECT_FALSE (h.proc->getTempo().isFreeMode());
    EXPECT_TRUE (h.proc->getTempo().takeTempoModeChange());
}

TEST (TempoSync, SwitchingSyncOffMakesTheParametersTheNewBases)
{
    TempoHarness h;
    h.runBlock();
    h.set ("bpmSync", 1.0f);
    // When sync is switched off after an edit made while synced, the parameter value becomes the
    // base, and the effective release is exactly that value.
    h.set ("release", 321.0f);
    h.set ("bpmSync", 0.0f);
    EXPECT_NEAR (h.proc->getTempo().bases().release, 321.0f, 0.01f);
    EXPECT_NEAR (ProcessorInspector (*h.proc).engine (0).effectiveReleaseMs.load(), 321.0f, 0.01f);
}

//==================================================================================================
TEST (TempoSync, TiltMovesTimesTowardsNeighbouringNoteValues)
{
    TempoHarness h;
    h.runBlock();
    // Sync is off here. At 120 BPM, 31.25 ms is 0.0625 of a quarter note, so full tilt moves it to
    // the next longer note (62.5 ms) and full negative tilt to the next shorter (15.625 ms).
    h.set ("attack", 31.25f);
    h.set ("release", 100.0f);

    h.set ("tilt", 100.0f);
    EXPECT_NEAR (h.get ("attack"), 62.5f, 0.006f);
    EXPECT_NEAR (h.get ("release"), 250.0f, 0.006f) << "100 ms is nearest 1/8 (250 ms): moves to 1/4";
    EXPECT_EQ (h.get ("hold"), 0.0f) << "a zero time stays zero";

    h.set ("tilt", -100.0f);
    EXPECT_NEAR (h.get ("attack"), 15.625f, 0.006f);

    // Returning tilt to zero restores the untilted times, so tilt does not build on the values it
    // wrote earlier.
    h.set ("tilt", 0.0f);
    EXPECT_NEAR (h.get ("attack"), 31.25f, 0.006f);
    EXPECT_NEAR (h.get ("release"), 100.0f, 0.006f);
}

TEST (TempoSync, TiltFactorLimits)
{
    SorvanelExpanderAudioProcessor proc; // 120 BPM: a quarter note is 500 ms
    EXPECT_EQ (proc.calculateTiltMultiplierForValue (31.25f, 0.0f), 1.0f);
    // Half tilt goes half way in factor: from 31.25 ms (0.0625 q) towards 0.125 q, a factor of 2,
    // gives 1 + 0.5 × (2 − 1) = 1.5.
    EXPECT_FLOAT_EQ (proc.calculateTiltMultiplierForValue (31.25f, 50.0f), 1.5f);
    // At 120 BPM, 0.5 ms is only 0.001 q, and the factor returned is capped at 10.
    EXPECT_FLOAT_EQ (proc.calculateTiltMultiplierForValue (0.5f, 100.0f), 10.0f) << "limited to 10";
    // 5000 ms is 10 q, and the factor 0.2 lands it on 2 q, which is 1000 ms.
    EXPECT_FLOAT_EQ (proc.calculateTiltMultiplierForValue (5000.0f, -100.0f), 0.2f) << "10 q is nearest 4 q: moves to 2 q";
    EXPECT_FLOAT_EQ (proc.calculateTiltMultiplierForValue (2000.0f, 100.0f), 1.0f) << "the longest note stays";
    EXPECT_FLOAT_EQ (proc.calculateTiltMultiplierForValue (0.0f, -100.0f), 1.0f) << "no note value to move along";
    // Equal distance between 1/64 (0.0625 q) and 1/32 (0.125 q)? No: 46.875 ms is 0.09375 q, midway;
    // the shorter note wins, so +100 moves to 0.125 q.
    EXPECT_FLOAT_EQ (proc.calculateTiltMultiplierForValue (46.875f, 100.0f), 0.125f / 0.09375f);
}

TEST (TempoSync, HoldSnapping)
{
    struct Case
    {
        float hold;
        bool noteGrid, holdBypass;
        float expectedMs;
    };
    // With noteGrid on, 0.05 ms snaps to zero while 0.2 ms stays, so the snap limit lies between
    // them. Without noteGrid the hold passes as set, and holdBypass zeroes even a 100 ms hold.
    const Case cases[] {
        { 0.05f, true, false, 0.0f }, { 0.05f, false, false, 0.05f }, { 0.2f, true, false, 0.2f },
        { 100.0f, true, true, 0.0f }, { 100.0f, false, false, 100.0f },
    };
    for (const auto& c : cases)
    {
        TempoHarness h;
        h.set ("noteGrid", c.noteGrid ? 1.0f : 0.0f);
        h.set ("holdBypass", c.holdBypass ? 1.0f : 0.0f);
        h.set ("hold", c.hold);
        EXPECT_NEAR (ProcessorInspector (*h.proc).engine (0).holdMs.load(), c.expectedMs, 1.0e-6) << c.hold;
    }
}

TEST (TempoSync, DetectorHighPassCoefficients)
{
    ProcessorHarness h (48000.0, 256);
    h.set ("scHPF", 100.0f);
    // Engine 1 is checked, which shows that the second channel receives the coefficients too.
    auto& e = ProcessorInspector (*h.proc).engine (1);
    // These are the bilinear second-order Butterworth high-pass coefficients: at 100 Hz and 48
    // kHz, k ≈ 0.00655 and n ≈ 0.9908, so b0 = b2 ≈ 0.9908 and b1 ≈ −1.9816.
    const float k = std::tan (juce::MathConstants<float>::pi * 100.0f / 48000.0f);
    const float n = 1.0f / (1.0f + std::sqrt (2.0f) * k + k * k);
    EXPECT_FLOAT_EQ (e.hpfB0.load(), n);
    EXPECT_FLOAT_EQ (e.hpfB1.load(), -2.0f * n);
    EXPECT_FLOAT_EQ (e.hpfB2.load(), n);
    EXPECT_FLOAT_EQ (e.hpfA1.load(), 2.0f * (k * k - 1.0f) * n);
    EXPECT_FLOAT_EQ (e.hpfA2.load(), (1.0f - std::sqrt (2.0f) * k + k * k) * n);

    // The detector only: with unity expansion the audio passes unfiltered.
    h.set ("ratio", 1.0f);
    auto b = h.make (4800, [] (int) { return 0.3f; }); // DC would vanish through a high-pass
    h.process (b);
    // After 4800 samples (0.1 s) the output still holds 0.3, which a high-pass in the audio path
    // would have removed.
    EXPECT_NEAR (b.getSample (0, 4799), 0.3f, 1.0e-4f);

    h.set ("scHPF", 0.0f);
    EXPECT_EQ (e.hpfB0.load(), 0.0f);
}

TEST (TempoSync, OversamplingRequests)
{
    ProcessorHarness h;
    auto& e = ProcessorInspector (*h.proc).engine (0);
    h.set ("oversampling", 2.0f);
    // Choice 2 requests factor 8 and flags a pending change, and choices 0 and 1 below request 1
    // and 4.
    EXPECT_EQ (e.requestedOversamplingFactor.load(), 8);
    EXPECT_TRUE (e.oversamplingChangePending.load());
    auto b = h.make (64, [] (int) { return 0.0f; });
    h.process (b);
    h.set ("oversampling", 0.0f);
    EXPECT_EQ (e.requestedOversamplingFactor.load(), 1);
    h.set ("oversampling", 1.0f);
    EXPECT_EQ (e.requestedOversamplingFactor.load(), 4);
}

TEST (TempoSync, HoldBypassAndTheHoldSnapSilenceTheHoldInSyncToo)
{
    // A burst, then quiet: a hold keeps the gain up for a while after the burst.
    auto render = [] (const std::function<void (TempoHarness&)>& setUp)
    {
        TempoHarness h;
        h.runBlock();
        h.set ("physicsMode", 0.0f);
        h.set ("bpmSync", 1.0f);
        setUp (h);
        // Bursts of 0.5 alternate with 0.02 every 4410 samples (100 ms at 44100 Hz), so a hold
        // after each burst would be heard in the quieter stretch.
        auto b = h.make (44100, [] (int i) { return (i / 4410) % 2 == 0 ? 0.5f : 0.02f; });
        h.process (b);
        return b;
    };
    auto difference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return worst;
    };

    // The reference: a hold offset that cancels the note's hold exactly.
    const auto noHold = render ([] (TempoHarness& h)
    {
        h.set ("noteGrid", 0.0f);
        // The hold offset is set to minus the effective hold, and parameterChanged recomputes the
        // times so the effective hold becomes exactly zero.
        setTempoOffset (*h.proc, &notes::Times<float>::hold, -ProcessorInspector (*h.proc).engine (0).effectiveHoldMs.load());
        h.proc->parameterChanged ({}, 0.0f);
        ASSERT_EQ (ProcessorInspector (*h.proc).engine (0).effectiveHoldMs.load(), 0.0f);
    });
    const auto noteHold = render ([] (TempoHarness& h) { h.set ("noteGrid", 0.0f); });
    // An 80 ms hold with holdBypass on, and a 0.05 ms hold with noteGrid on, must both render the
    // same samples as the zero-hold reference, compared exactly.
    const auto bypassed = render ([] (TempoHarness& h) { h.set ("hold", 80.0f); h.set ("holdBypass", 1.0f); });
    const auto snapped = render ([] (TempoHarness& h) { h.set ("noteGrid", 1.0f); h.set ("hold", 0.05f); });

    // This is asserted first, so the exact equalities below cannot pass merely because a hold
    // makes no audible difference.
    ASSERT_GT (difference (noHold, noteHold), 0.01f) << "the note's hold is audible";
    EXPECT_EQ (difference (bypassed, noHold), 0.0f) << "hold bypass: no hold at all";
    EXPECT_EQ (difference (snapped, noHold), 0.0f) << "a snapped hold: no hold at all";
}

TEST (TempoSync, SwitchingSyncOnShowsTheNoteTimesTheEnginesUse)
{
    // With and without tilt, switching sync on must put into the attack, hold and release
    // parameters the same times the engines run with.
    for (float tilt : { 0.0f, 50.0f })
    {
        SCOPED_TRACE (tilt);
        TempoHarness h; // 120 BPM, Normal: 31.25 / 125 / 250 ms
        h.runBlock();
        h.set ("tilt", tilt);
        h.set ("bpmSync", 1.0f);
        const auto& engine = ProcessorInspector (*h.proc).engine (0);
        EXPECT_NEAR (h.get ("attack"), engine.effectiveAttackMs.load(), 0.006f);
        EXPECT_NEAR (h.get ("hold"), engine.effectiveHoldMs.load(), 0.006f);
        EXPECT_NEAR (h.get ("release"), engine.effectiveReleaseMs.load(), 0.006f);
        if (tilt == 0.0f)
        {
            EXPECT_NEAR (h.get ("attack"), 31.25f, 0.006f);
            EXPECT_NEAR (h.get ("hold"), 125.0f, 0.006f);
            EXPECT_NEAR (h.get ("release"), 250.0f, 0.006f);
        }

        // A later edit is an offset from what the knob showed.
        h.set ("attack", h.get ("attack") + 4.0f);
        EXPECT_NEAR (h.get ("attack"), engine.effectiveAttackMs.load(), 0.006f);
        h.runBlock();
        EXPECT_NEAR (h.get ("attack"), engine.effectiveAttackMs.load(), 0.006f);
    }
}
