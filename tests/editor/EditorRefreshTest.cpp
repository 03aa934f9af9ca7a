/*
 * Checks the editor's refresh against a live processor. Each test sets parameters or processor
 * state, opens the editor with its timer stopped, and then drives it by hand: tick() runs
 * timerCallback once per call, and pump() runs the message loop so that posted writes arrive, such
 * as the range-makeup link or a click's parameter change. Components are then read through
 * inspect(e) and parameters through get(). Order matters: state set before open() checks the
 * constructor, while state set afterwards only shows once tick or pump has run. The thread tests
 * call set from a std::thread and expect nothing visible to change until the next tick.
 */
#include "EditorTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using juce::Colour;

// These helpers read the colour the component would draw its text or fill with, so the
// expectations can compare against fixed ARGB values.
Colour textColour (const juce::Label& l) { return l.findColour (juce::Label::textColourId); }
Colour buttonColour (const juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); }

//==================================================================================================
// Construction state

TEST_F (EditorFixture, ControlsStartFromWhatTheProcessorHolds)
{
    set ("oversampling", 1.0f); // "4x": normalised 0.5, so the 8x switch starts off
    proc().getTempo().setFreeMode (true);
    proc().getTempo().setManualBpm (97.6);
    set ("greenCurveYOffset", 42.0f);
    // No tick runs before the checks, so everything below comes from construction alone.
    auto& e = open();

    EXPECT_EQ (inspect (e).makeupLabel().getText(), "WETTRIM");
    EXPECT_EQ (inspect (e).makeupSlider().getTextFromValue (0.0), "0.0 dB");
    EXPECT_FALSE (inspect (e).oversamplingButton().getToggleState());
    EXPECT_EQ (inspect (e).oversamplingCaption().getText(), "OVERSAMP 4x");
    EXPECT_EQ (inspect (e).tempoSourceButton().getButtonText(), "FREE");
    EXPECT_EQ (buttonColour (inspect (e).tempoSourceButton()), Colour (0xff4caf50));
    EXPECT_FALSE (inspect (e).bpmEditor().isReadOnly());
    EXPECT_FLOAT_EQ (inspect (e).bpmEditor().getAlpha(), 1.0f);
    // A manual tempo of 97.6 shows as "97", so the field drops the fraction rather than rounding
    // it.
    EXPECT_EQ (inspect (e).bpmEditor().getText(), "97");
    // The parameter was set to 42, but the editor's own curve offset still starts at zero.
    EXPECT_EQ (inspect (e).greenCurveOffset(), 0.0f);
    EXPECT_TRUE (inspect (e).assistButton().isVisible());
    EXPECT_FALSE (inspect (e).normalModeButton().isVisible());
    EXPECT_EQ (inspect (e).physicsModeBox().getNumItems(), 4);
    // getItemText takes an index, so this is the second of the four physics modes.
    EXPECT_EQ (inspect (e).physicsModeBox().getItemText (1), "F=ma Light");
}

// Free mode is never switched on here, so the editor opens in sync mode.
TEST_F (EditorFixture, SyncModeShowsTheReadOnlyTempoField)
{
    set ("oversampling", 2.0f);
    auto& e = open();
    EXPECT_TRUE (inspect (e).oversamplingButton().getToggleState());
    EXPECT_EQ (inspect (e).tempoSourceButton().getButtonText(), "SYNC");
    EXPECT_EQ (buttonColour (inspect (e).tempoSourceButton()), Colour (0xff2196f3));
    EXPECT_TRUE (inspect (e).bpmEditor().isReadOnly());
    EXPECT_NEAR (inspect (e).bpmEditor().getAlpha(), 0.7f, 0.01f); // alpha is stored in eight bits

    // Clicking the source button switches the processor and the appearance together.
    inspect (e).tempoSourceButton().triggerClick();
    // Lets the click's effects arrive before the processor is read.
    pump();
    EXPECT_TRUE (proc().getTempo().isFreeMode());
    EXPECT_EQ (inspect (e).tempoSourceButton().getButtonText(), "FREE");
    EXPECT_FALSE (inspect (e).bpmEditor().isReadOnly());
}

// The tempo source shows what the processor runs on, whatever switched it: a restored state that
// brings its free tempo along, or the host automating the sync on, which ends the free tempo.
TEST_F (EditorFixture, TempoSourceFollowsTheProcessorWhateverSwitchedIt)
{
    // The saved blob carries free mode. Sync is restored before opening so that the editor starts
    // on SYNC.
    proc().getTempo().setFreeMode (true);
    juce::MemoryBlock freeState;
    proc().getStateInformation (freeState);
    proc().getTempo().setFreeMode (false);

    auto& e = open();
    tick();
    ASSERT_EQ (inspect (e).tempoSourceButton().getButtonText(), "SYNC");

    // The restore happens behind the editor's back; only the following tick brings the button in
    // line.
    proc().setStateInformation (freeState.getData(), (int) freeState.getSize());
    ASSERT_TRUE (proc().getTempo().isFreeMode());
    tick();
    EXPECT_EQ (inspect (e).tempoSourceButton().getButtonText(), "FREE");
    EXPECT_EQ (buttonColour (inspect (e).tempoSourceButton()), Colour (0xff4caf50));
    EXPECT_FALSE (inspect (e).bpmEditor().isReadOnly());

    // Writing bpmSync as 1 ends free mode in the processor itself, as the assertion confirms.
    set ("bpmSync", 1.0f);
    ASSERT_FALSE (proc().getTempo().isFreeMode());
    tick();
    EXPECT_EQ (inspect (e).tempoSourceButton().getButtonText(), "SYNC");
    EXPECT_EQ (buttonColour (inspect (e).tempoSourceButton()), Colour (0xff2196f3));
    EXPECT_TRUE (inspect (e).bpmEditor().isReadOnly());
}

// A host tempo of 133.7 shows as "133". NaN, infinite, zero and negative-infinite tempos, in
// either mode, show the "120" fallback. A free tempo of 1e12 is capped at "9999".
TEST_F (EditorFixture, TheTempoFieldShowsATempoNothingCanUseAsTheFallback)
{
    struct Case
    {
        bool freeTempo;
        double bpm;
        const char* shown;
    };
    const Case cases[] { { false, 133.7, "133" },
                         { false, std::numeric_limits<double>::quiet_NaN(), "120" },
                         { false, std::numeric_limits<double>::infinity(), "120" },
                         { true, 0.0, "120" },
                         { true, -std::numeric_limits<double>::infinity(), "120" },
                         { true, 1.0e12, "9999" } };
    auto& e = open();
    for (const auto& c : cases)
    {
        // Labels a failure with its mode and tempo, since all cases share one loop.
        SCOPED_TRACE (::testing::Message() << (c.freeTempo ? "free " : "host ") << c.bpm);
        proc().getTempo().setFreeMode (c.freeTempo);
        (c.freeTempo ? proc().getTempo().setManualBpm (c.bpm) : proc().getTempo().setHostBpm (c.bpm));
        tick();
        EXPECT_EQ (inspect (e).bpmEditor().getText(), c.shown);
    }

    // An editor opened on such a free tempo starts from the same text.
    editor.reset();
    proc().getTempo().setFreeMode (true);
    proc().getTempo().setManualBpm (std::numeric_limits<double>::infinity());
    EXPECT_EQ (inspect (open()).bpmEditor().getText(), "120");
}

//==================================================================================================
// Tempo suggestions and presets

struct SuggestionCase
{
    double bpm;
    // The value written to bpmSyncMode; the test-name builder below treats anything under 0.5 as
    // normal and the rest as advanced.
    float mode;
    const char* attack;
    const char* hold;
    const char* release;
    // The ARGB colour expected on all three hint labels: blue for normal, red for advanced.
    juce::uint32 colour;
};

class TempoSuggestions : public EditorFixture, public ::testing::WithParamInterface<SuggestionCase>
{
};

TEST_P (TempoSuggestions, LabelsShowTheSuggestedTimesInTheModesColour)
{
    const auto& c = GetParam();
    set ("bpmSyncMode", c.mode);
    proc().getTempo().setHostBpm (c.bpm);
    auto& e = open();
    tick();
    EXPECT_EQ (inspect (e).attackHintLabel().getText(), c.attack);
    EXPECT_EQ (inspect (e).holdHintLabel().getText(), c.hold);
    EXPECT_EQ (inspect (e).releaseHintLabel().getText(), c.release);
    // All three hint labels must carry the mode's colour.
    for (auto* label : { &inspect (e).attackHintLabel(), &inspect (e).holdHintLabel(), &inspect (e).releaseHintLabel() })
        EXPECT_EQ (textColour (*label), Colour (c.colour));
}

// At 120 bpm, normal mode suggests 31.25, 125 and 250 ms, and advanced mode halves each to 15.62,
// 62.50 and 125.00 ms. At 60 bpm the attack hints stay the same, the release doubles, and the
// advanced hold doubles to 125 ms. Names come out as, for example, "120BpmNormal".
INSTANTIATE_TEST_SUITE_P (
    TempoAndMode, TempoSuggestions,
    ::testing::Values (SuggestionCase { 120.0, 0.0f, "31.25 ms", "125.00 ms", "250.00 ms", 0xff3498db },
                       SuggestionCase { 120.0, 1.0f, "15.62 ms", "62.50 ms", "125.00 ms", 0xffe74c3c },
                       SuggestionCase { 60.0, 0.0f, "31.25 ms", "125.00 ms", "500.00 ms", 0xff3498db },
                       SuggestionCase { 60.0, 1.0f, "15.62 ms", "125.00 ms", "250.00 ms", 0xffe74c3c }),
    [] (const auto& testCase)
    { return std::to_string ((int) testCase.param.bpm) + (testCase.param.mode < 0.5f ? "BpmNormal" : "BpmAdvanced"); });

TEST_F (EditorFixture, NormalPresetWritesTheSuggestedTimesAndZeroesTheOffsets)
{
    proc().getTempo().setHostBpm (120.0);
    // The fixture helper sets each tempo offset through a member pointer into notes::Times<float>.
    setTempoOffset (proc(), &notes::Times<float>::attack, 3.0f);
    setTempoOffset (proc(), &notes::Times<float>::hold, -2.0f);
    setTempoOffset (proc(), &notes::Times<float>::release, 5.0f);
    set ("attack", 80.0f);
    set ("hold", 300.0f);
    set ("release", 900.0f);
    set ("bpmSyncMode", 1.0f);
    auto& e = open();
    tick();

    // The assist button hides itself and reveals the two mode buttons.
    inspect (e).assistButton().triggerClick();
    pump();
    EXPECT_FALSE (inspect (e).assistButton().isVisible());
    EXPECT_TRUE (inspect (e).normalModeButton().isVisible());
    EXPECT_TRUE (inspect (e).advancedModeButton().isVisible());
    // ADVANCED is lit before any click because bpmSyncMode was set to 1 before opening.
    EXPECT_EQ (buttonColour (inspect (e).advancedModeButton()), Colour (0xffe74c3c)) << "ADVANCED is the active mode";

    // At 120 bpm, NORMAL writes mode 0 and the normal times 31.25, 125 and 250 ms, and it clears
    // all three offsets to zero.
    inspect (e).normalModeButton().triggerClick();
    pump();
    EXPECT_EQ (get ("bpmSyncMode"), 0.0f);
    EXPECT_NEAR (get ("attack"), 31.25f, 0.01f);
    EXPECT_NEAR (get ("hold"), 125.0f, 0.01f);
    EXPECT_NEAR (get ("release"), 250.0f, 0.01f);
    EXPECT_EQ (proc().getTempo().offsets().attack, 0.0f);
    EXPECT_EQ (proc().getTempo().offsets().hold, 0.0f);
    EXPECT_EQ (proc().getTempo().offsets().release, 0.0f);
    EXPECT_EQ (buttonColour (inspect (e).normalModeButton()), Colour (0xff3498db));
    // The inactive mode button takes this muted colour.
    EXPECT_EQ (buttonColour (inspect (e).advancedModeButton()), Colour (0xff5a4a4a));

    inspect (e).advancedModeButton().triggerClick();
    pump();
    EXPECT_EQ (get ("bpmSyncMode"), 1.0f);
    EXPECT_NEAR (get ("attack"), 15.625f, 0.01f);
    EXPECT_NEAR (get ("hold"), 62.5f, 0.01f);
    EXPECT_NEAR (get ("release"), 125.0f, 0.01f);
}

//==================================================================================================
// Tempo field

TEST_F (EditorFixture, TempoFieldLimitsWhatIsTyped)
{
    proc().getTempo().setFreeMode (true);
    auto& e = open();
    tick();

    // Each pair holds the typed text and the tempo it stores: "5" is raised to 20, "999" is kept,
    // empty text stores 20, and "140" is kept. The field is then rewritten as the stored integer.
    const std::pair<const char*, double> cases[] { { "5", 20.0 }, { "999", 999.0 }, { "", 20.0 }, { "140", 140.0 } };
    for (auto [typed, expected] : cases)
    {
        inspect (e).bpmEditor().setText (typed, false);
        // Asserting first turns a missing callback into a failure, instead of calling an empty
        // std::function.
        ASSERT_TRUE (inspect (e).bpmEditor().onReturnKey != nullptr);
        inspect (e).bpmEditor().onReturnKey();
        EXPECT_DOUBLE_EQ (proc().getTempo().manualBpm(), expected) << "typed '" << typed << "'";
        EXPECT_EQ (inspect (e).bpmEditor().getText(), juce::String ((int) expected));
    }

    // A lost focus applies the entry too, and the free tempo drives the suggestions.
    inspect (e).bpmEditor().setText ("60", false);
    inspect (e).bpmEditor().onFocusLost();
    EXPECT_DOUBLE_EQ (proc().getTempo().manualBpm(), 60.0);
    tick();
    // At 60 bpm in normal mode the release hint is 500.00 ms, matching the table above.
    EXPECT_EQ (inspect (e).releaseHintLabel().getText(), "500.00 ms");
}

TEST_F (EditorFixture, TempoFieldFollowsTheHostTempoInSyncMode)
{
    auto& e = open();
    // The host tempo changes after opening, so only the tick can update the text.
    proc().getTempo().setHostBpm (133.7);
    tick();
    EXPECT_EQ (inspect (e).bpmEditor().getText(), "133");
}

//==================================================================================================
// Range-output link

TEST_F (EditorFixture, RangeMovesMakeupTheOtherWayWhileLinked)
{
    // The link is on and auto gain is off, so the makeup is free to move against the range.
    set ("rangeOutputLink", 1.0f);
    set ("autoGain", 0.0f);
    set ("range", 6.0f);
    set ("makeupGain", 2.0f);
    auto& e = open();
    tick();
    ASSERT_TRUE (inspect (e).linkToggle().isOn);

    set ("range", 9.0f); // +3 dB, the first change after opening
    pump();
    // Range went from 6 to 9, which is +3 dB, so makeup goes from 2 to -1.
    EXPECT_NEAR (get ("makeupGain"), -1.0f, 0.05f);

    set ("range", 7.0f); // -2 dB
    pump();
    // Range went from 9 to 7, which is -2 dB, so makeup goes from -1 to +1.
    EXPECT_NEAR (get ("makeupGain"), 1.0f, 0.05f);

    // Two moves before the first write has arrived both count.
    set ("range", 8.0f);
    set ("range", 10.0f);
    pump();
    EXPECT_NEAR (get ("makeupGain"), -2.0f, 0.05f);
}

// Under auto gain the makeup stays at 2, but the editor still records 9 as the last range value.
// Once auto gain is off, the move from 9 to 10 counts only +1, so makeup goes from 2 to 1.
TEST_F (EditorFixture, RangeLeavesMakeupAloneUnderAutoGainButTracksTheRange)
{
    set ("rangeOutputLink", 1.0f);
    set ("autoGain", 1.0f);
    set ("range", 6.0f);
    set ("makeupGain", 2.0f);
    auto& e = open();
    tick();
    set ("range", 9.0f);
    pump();
    EXPECT_NEAR (get ("makeupGain"), 2.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (inspect (e).lastRangeValue(), 9.0f);

    // Back to manual makeup: only later moves are linked.
    set ("autoGain", 0.0f);
    set ("range", 10.0f);
    pump();
    EXPECT_NEAR (get ("makeupGain"), 1.0f, 0.05f);
}

TEST_F (EditorFixture, RangeDoubleClickLinksOnlyWithLinkOn)
{
    set ("rangeOutputLink", 0.0f);
    set ("range", 6.0f);
    set ("makeupGain", 2.0f);
    auto& e = open();
    tick();
    ASSERT_TRUE (inspect (e).rangeSlider().onDoubleClick != nullptr);

    // With the link off, a double-click changes neither value.
    inspect (e).rangeSlider().onDoubleClick();
    pump();
    EXPECT_NEAR (get ("range"), 6.0f, 1.0e-4f);
    EXPECT_NEAR (get ("makeupGain"), 2.0f, 1.0e-4f);

    // Clicking the toggle writes rangeOutputLink, which pump lets arrive.
    inspect (e).linkToggle().triggerClick();
    pump();
    EXPECT_EQ (get ("rangeOutputLink"), 1.0f);
    inspect (e).rangeSlider().onDoubleClick();
    pump();
    // Linked, the double-click leaves range at 6 and sets makeup to -6, the negative of the range.
    EXPECT_NEAR (get ("makeupGain"), -6.0f, 0.05f);
    EXPECT_NEAR (get ("range"), 6.0f, 1.0e-4f);
}

//==================================================================================================
// State colours, readouts and meters

TEST_F (EditorFixture, ClipLatchesUntilCleared)
{
    auto& e = open();
    tick();
    // The output knob's resting colours, used again below as the unlatched state.
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::rotarySliderFillColourId), Colour (0xff3498db));
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::thumbColourId), Colour (0xff62afe3));

    // The clip is raised for a single tick and then dropped; the latch must keep the knob red
    // afterwards.
    ProcessorInspector (proc()).setClip (true);
    tick();
    ProcessorInspector (proc()).setClip (false);
    tick();
    EXPECT_TRUE (inspect (e).clipLatched());
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::red);
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colours::red);
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::thumbColourId), juce::Colours::red.brighter (0.3f));

    // Clearing the latch through the inspector lets the next tick restore the blue fill.
    inspect (e).clipLatched() = false;
    tick();
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::rotarySliderFillColourId), Colour (0xff3498db));
}

TEST_F (EditorFixture, ReadoutsShowLevelsAndHoldTheirPeak)
{
    auto& e = open();
    set ("threshold", -23.44f);
    ProcessorInspector (proc()).setInputPeak (0.5f);
    tick();
    // A peak of 0.5 is 20·log10(0.5) ≈ -6.02 dB, shown as "-6.0 dB". The threshold -23.44 shows
    // with one decimal.
    EXPECT_EQ (inspect (e).inputReadout().getText(), "-6.0 dB");
    EXPECT_EQ (inspect (e).thresholdReadout().getText(), "-23.4 dB");
    EXPECT_EQ (inspect (e).inputReadout().findColour (juce::Label::outlineColourId), Colour (0xff505050));

    ProcessorInspector (proc()).setInputPeak (0.0f); // silence reads -80
    tick();
    EXPECT_EQ (inspect (e).inputReadout().getText(), "-80.0 dB");

    // Hold starts low at -60. A peak of 0.25 (≈ -12.04 dB) raises it, and the later 0.01 (-40 dB)
    // is lower, so "-12.0 dB" remains. While holding, the outline lightens.
    inspect (e).inputHold() = true;
    inspect (e).inputHoldValue() = -60.0f;
    ProcessorInspector (proc()).setInputPeak (0.25f);
    tick();
    ProcessorInspector (proc()).setInputPeak (0.01f);
    tick();
    EXPECT_EQ (inspect (e).inputReadout().getText(), "-12.0 dB") << "the hold keeps the highest level";
    EXPECT_EQ (inspect (e).inputReadout().findColour (juce::Label::outlineColourId), Colour (0xff707070));
}

// With auto gain on, the knob is disabled at alpha 0.6 and shows the effective makeup of 4.5,
// while the parameter stays at 0.
TEST_F (EditorFixture, MakeupKnobFollowsAutoGain)
{
    auto& e = open();
    set ("autoGain", 1.0f);
    ProcessorInspector (proc()).setEffectiveMakeup (4.5f);
    tick();
    EXPECT_FALSE (inspect (e).makeupSlider().isEnabled());
    EXPECT_FLOAT_EQ (inspect (e).makeupSlider().getAlpha(), 0.6f);
    EXPECT_NEAR (inspect (e).makeupSlider().getValue(), 4.5, 0.05);
    // Runs the message loop so that any write the display might have posted would land before the
    // parameter is read.
    pump();
    EXPECT_NEAR (get ("makeupGain"), 0.0f, 1.0e-4f) << "showing the automatic makeup must not write the parameter";

    set ("autoGain", 0.0f);
    tick();
    EXPECT_TRUE (inspect (e).makeupSlider().isEnabled());
    EXPECT_FLOAT_EQ (inspect (e).makeupSlider().getAlpha(), 1.0f);
    EXPECT_NEAR (inspect (e).makeupSlider().getValue(), 0.0, 1.0e-4) << "back to manual, the knob shows the parameter again";
}

TEST_F (EditorFixture, ActiveAutoThresholdButtonPulses)
{
    auto& e = open();
    set ("autoThreshold", 1.0f);
    set ("intAuto", 0.0f);

    // The pulse mixes the base colour at most 30 % towards white.
    auto expectPulseOf = [] (const juce::TextButton& b, Colour base)
    {
        const auto c = buttonColour (b);
        for (auto [channel, from] : { std::pair (c.getRed(), base.getRed()), std::pair (c.getGreen(), base.getGreen()),
                                      std::pair (c.getBlue(), base.getBlue()) })
        {
            EXPECT_GE (channel, from);
            EXPECT_LE (channel, from + (int) std::ceil ((255 - from) * 0.3) + 1);
        }
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId), juce::Colours::black);
    };
    auto expectIdle = [] (const juce::TextButton& b)
    {
        EXPECT_EQ (buttonColour (b), Colour (0xff323c50));
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId), juce::Colours::lightgrey);
    };

    // Only the auto-threshold button pulses while int-auto is off.
    tick();
    expectPulseOf (inspect (e).autoThresholdButton(), Colour (0xff00ff64));
    expectIdle (inspect (e).intAutoButton());

    // With both on, the int-auto button pulses in its cyan base and the auto-threshold button goes
    // idle, so only one pulses at a time.
    set ("intAuto", 1.0f);
    tick();
    expectPulseOf (inspect (e).intAutoButton(), Colour (0xff00c8ff));
    expectIdle (inspect (e).autoThresholdButton());

    // With auto-threshold off, both buttons go idle even though intAuto is still 1.
    set ("autoThreshold", 0.0f);
    tick();
    expectIdle (inspect (e).intAutoButton());
    expectIdle (inspect (e).autoThresholdButton());
}

TEST_F (EditorFixture, AutoThresholdButtonsSwitchTheAnalysis)
{
    auto& e = open();
    tick();
    // From idle, the int-auto click switches on both intAuto and autoThreshold.
    inspect (e).intAutoButton().triggerClick();
    pump();
    EXPECT_EQ (get ("intAuto"), 1.0f);
    EXPECT_EQ (get ("autoThreshold"), 1.0f);
    inspect (e).autoThresholdButton().triggerClick(); // any click while running stops it
    pump();
    EXPECT_EQ (get ("autoThreshold"), 0.0f);
    // Stopped, the auto-threshold click starts the analysis again but with intAuto off.
    inspect (e).autoThresholdButton().triggerClick();
    pump();
    EXPECT_EQ (get ("intAuto"), 0.0f);
    EXPECT_EQ (get ("autoThreshold"), 1.0f);
}

TEST_F (EditorFixture, StandardModeDimsForceAndDampingWithinSixtyTicks)
{
    // The editor opens in mode 2 with force enabled. Mode 0 then disables force and damping, with
    // their labels, at alpha 0.4; mode 3 brings damping back at full alpha.
    set ("physicsMode", 2.0f);
    auto& e = open();
    EXPECT_TRUE (inspect (e).forceSlider().isEnabled());
    set ("physicsMode", 0.0f);
    tick (60);
    for (juce::Component* c : { (juce::Component*) &inspect (e).forceSlider(), (juce::Component*) &inspect (e).forceLabel(),
                                (juce::Component*) &inspect (e).dampingSlider(), (juce::Component*) &inspect (e).dampingLabel() })
    {
        EXPECT_FALSE (c->isEnabled());
        EXPECT_FLOAT_EQ (c->getAlpha(), 0.4f);
    }
    set ("physicsMode", 3.0f);
    tick (60);
    EXPECT_TRUE (inspect (e).dampingSlider().isEnabled());
    EXPECT_FLOAT_EQ (inspect (e).dampingSlider().getAlpha(), 1.0f);
}

TEST_F (EditorFixture, MetersFallWhileTheHostIsStopped)
{
    auto& e = open();
    // The host is stopped before the meter values are seeded, so the following tick applies the
    // falling branch.
    proc().getTempo().setHostPlaying (false);
    tick();
    inspect (e).meterGain() = 10.0f;
    inspect (e).meterInputDb() = -20.0f;
    inspect (e).meterPeak() = 5.0f;
    inspect (e).meterPeakHold() = 2;
    tick();
    // Gain falls from 10 to 8.8 in one tick.
    EXPECT_NEAR (inspect (e).meterGain(), 8.8f, 1.0e-4f);
    // Input is held as dB above a -80 floor: -20 dB is 60 dB up, or a factor of 1000. Scaled by
    // 0.9 that is 900, which gives about 59.08 - 80 ≈ -20.92 dB.
    EXPECT_NEAR (inspect (e).meterInputDb(), 20.0f * std::log10 (0.9f * 1000.0f) - 80.0f, 1.0e-3f);
    // The peak hold counts down by one per tick; once it reaches zero, two ticks later the peak
    // itself is zero.
    EXPECT_EQ (inspect (e).meterPeakHold(), 1);
    tick (2);
    EXPECT_EQ (inspect (e).meterPeak(), 0.0f);

    // Quiet input drops to the floor rather than creeping.
    inspect (e).meterInputDb() = -74.5f;
    // By the 0.9 scaling alone, -74.5 would only fall to about -75.4; the test requires the floor
    // instead.
    tick();
    EXPECT_EQ (inspect (e).meterInputDb(), -80.0f);
    inspect (e).meterGain() = 0.0011f;
    // Gain 0.0011 is forced to exactly zero, not scaled down.
    tick();
    EXPECT_EQ (inspect (e).meterGain(), 0.0f);
}

TEST_F (EditorFixture, MeterPeakHoldsForTheHoldTimeWhilePlaying)
{
    set ("hold", 100.0f);
    auto& e = open();
    proc().getTempo().setHostPlaying (true);
    proc().getDisplayFeeds().publishGain (-4.0f); // as the audio thread does after a block
    // A published gain of -4 appears on the meter as +4, and the peak takes the same value.
    tick();
    EXPECT_FLOAT_EQ (inspect (e).meterGain(), 4.0f);
    EXPECT_FLOAT_EQ (inspect (e).meterPeak(), 4.0f);
    // The hold count is the hold knob's value × 0.06, truncated: 100 × 0.06 gives 6 ticks.
    EXPECT_EQ (inspect (e).meterPeakHold(), (int) (inspect (e).holdSlider().getValue() * 0.06));
}

TEST_F (EditorFixture, HoldCaptionDimsWhileHoldIsOutOfAction)
{
    set ("noteGrid", 1.0f);
    set ("hold", 100.0f);
    auto& e = open();
    set ("holdBypass", 0.0f);
    tick();
    EXPECT_EQ (textColour (inspect (e).holdLabel()), juce::Colours::lightgrey);
    // Switching the bypass on dims the caption before any tick.
    set ("holdBypass", 1.0f);
    EXPECT_EQ (textColour (inspect (e).holdLabel()), Colour (0xff838383)) << "the listener applies it at once";

    // A snapping hold at its minimum is out of action too.
    set ("holdBypass", 0.0f);
    // With the note grid on, a hold of 0 dims the caption even though the bypass is off.
    set ("hold", 0.0f);
    tick();
    EXPECT_EQ (textColour (inspect (e).holdLabel()), Colour (0xff838383));
}

TEST_F (EditorFixture, KneeGlowFollowsTheProcessor)
{
    auto& e = open();
    proc().getViewOptions().kneeGlowEnabled = true;
    ProcessorInspector (proc()).setKneeGlow (0.7f);
    tick();
    // Enabled, the glow shows in mode 2 with the processor's intensity; disabled, both go to zero.
    EXPECT_EQ (inspect (e).kneeSlider().glowMode, 2);
    EXPECT_FLOAT_EQ (inspect (e).kneeSlider().glowIntensity, 0.7f);
    proc().getViewOptions().kneeGlowEnabled = false;
    tick();
    EXPECT_EQ (inspect (e).kneeSlider().glowMode, 0);
    EXPECT_FLOAT_EQ (inspect (e).kneeSlider().glowIntensity, 0.0f);
}

TEST_F (EditorFixture, SwitchesWriteTheirParameters)
{
    auto& e = open();
    tick();
    inspect (e).oversamplingButton().triggerClick();
    pump();
    // The expected value comes from the toggle state after the click, so the check does not depend
    // on the starting state: on writes 2, off writes 0.
    EXPECT_EQ (get ("oversampling"), inspect (e).oversamplingButton().getToggleState() ? 2.0f : 0.0f);

    const bool lookaheadBefore = get ("lookahead") > 0.5f;
    inspect (e).lookaheadButton().triggerClick();
    pump();
    EXPECT_NE (get ("lookahead") > 0.5f, lookaheadBefore);
    tick();
    // The lookahead colour follows the new state: cyan when on, the idle grey when off.
    EXPECT_EQ (buttonColour (inspect (e).lookaheadButton()), Colour (lookaheadBefore ? 0xff323c50 : 0xff00b4dc));

    const float syncBefore = get ("bpmSync");
    inspect (e).bpmSyncScrew().triggerClick();
    pump();
    EXPECT_EQ (get ("bpmSync"), 1.0f - syncBefore);
    // The screw flips bpmSync between 0 and 1, and its light follows the new value.
    EXPECT_EQ (inspect (e).bpmSyncScrew().lit, get ("bpmSync") >= 0.5f);

    // The dotted switch turns orange and feeds the knob's grid.
    inspect (e).attackDottedButton().triggerClick();
    pump();
    EXPECT_TRUE (inspect (e).attackDotted());
    EXPECT_TRUE (inspect (e).attackSlider().gridDotted);
    EXPECT_EQ (inspect (e).attackDottedButton().findColour (juce::TextButton::textColourOffId), juce::Colours::orange);
}

//==================================================================================================
// Notifications from other threads

// Records on which thread a component was changed.
struct ThreadProbe : juce::ComponentListener
{
    // Counts every visibility change and how many of them arrived on a thread other than the
    // message thread. Both counters are atomic, so a call from the host thread would be counted
    // without a race.
    void componentVisibilityChanged (juce::Component&) override
    {
        ++calls;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
    std::atomic<int> calls { 0 }, offMessageThread { 0 };
};

TEST_F (EditorFixture, AutomationFromAnotherThreadReachesComponentsOnTheMessageThread)
{
    set ("noteGrid", 1.0f);
    set ("bpmSync", 0.0f);
    set ("rangeOutputLink", 1.0f);
    set ("autoGain", 0.0f);
    set ("range", 6.0f);
    set ("makeupGain", 0.0f);
    auto& e = open();
    tick();
    // Shows the mode buttons so that the advanced button's colour can be checked after the host
    // switches the mode.
    inspect (e).assistButton().triggerClick();
    pump();
    // The probe watches the dotted button, whose visibility follows noteGrid.
    ThreadProbe probe;
    inspect (e).attackDottedButton().addComponentListener (&probe);

    // The host thread writes five parameters. Range 6 to 8 with the link on should bring makeup to
    // -2, but only on the message thread.
    std::thread host ([this]
                      {
                          set ("noteGrid", 0.0f);
                          set ("holdBypass", 1.0f);
                          set ("range", 8.0f);
                          set ("bpmSync", 1.0f);
                          set ("bpmSyncMode", 1.0f);
                      });
    host.join();

    // Nothing was touched on the host's thread.
    EXPECT_EQ (probe.calls.load(), 0);
    EXPECT_TRUE (inspect (e).noteGridButton().getToggleState());
    EXPECT_TRUE (inspect (e).attackDottedButton().isVisible());
    EXPECT_FALSE (inspect (e).bpmSyncScrew().lit);
    // The writes are queued for the editor, not yet applied.
    EXPECT_TRUE (inspect (e).hasPendingChanges());

    // The tick applies the queued changes, and pump lets the makeup write posted by the range link
    // arrive.
    tick();
    pump();
    EXPECT_EQ (probe.offMessageThread.load(), 0);
    EXPECT_GT (probe.calls.load(), 0);
    EXPECT_FALSE (inspect (e).noteGridButton().getToggleState());
    EXPECT_FALSE (inspect (e).attackDottedButton().isVisible());
    EXPECT_FALSE (inspect (e).releaseTripletButton().isVisible());
    EXPECT_FALSE (inspect (e).attackSlider().snapToNoteGrid);
    EXPECT_EQ (textColour (inspect (e).holdLabel()), Colour (0xff838383));
    EXPECT_TRUE (inspect (e).bpmSyncScrew().lit);
    // The advanced mode set from the host thread lights ADVANCED.
    EXPECT_EQ (buttonColour (inspect (e).advancedModeButton()), Colour (0xffe74c3c));
    EXPECT_NEAR (get ("makeupGain"), -2.0f, 0.05f);
    EXPECT_FALSE (inspect (e).hasPendingChanges());
    inspect (e).attackDottedButton().removeComponentListener (&probe);
}
} // namespace

namespace
{
// The pending name is taken by the first tick, passed to the preset manager and shown in the combo
// box, which leaves the pending slot empty.
TEST_F (EditorFixture, ARestoredPresetNameIsShownByTheFirstTick)
{
    ProcessorInspector (proc()).setPendingPresetName ("05 FAT SNARE NRM");
    auto& e = open();
    tick();
    EXPECT_TRUE (ProcessorInspector (proc()).pendingPresetName().isEmpty());
    EXPECT_EQ (proc().getPresetManager().getCurrentPresetName(), "05 FAT SNARE NRM");
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "05 FAT SNARE NRM");
}

TEST_F (EditorFixture, ARestoreOnAHostThreadHandsItsNameOverWhileTheEditorTicks)
{
    // The name arrives from the host's thread under the processor's lock; the editor must take
    // it under the same lock (ThreadSanitizer, scripts/sanitize.sh tsan, sees an unlocked read).
    auto& e = open();
    tick();
    // Each blob carries a different current preset name, so every restore hands over a new name.
    juce::MemoryBlock states[2];
    const char* names[] { "05 FAT SNARE NRM", "02 FAT KICK NRM" };
    for (int i = 0; i < 2; ++i)
    {
        proc().getPresetManager().setCurrentPresetName (names[i]);
        proc().getStateInformation (states[i]);
    }

    std::atomic<bool> done { false };
    // Restores alternate 200 times. The last one, at i = 199, uses states[1], so names[1] is the
    // final name.
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            proc().setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
        done = true;
    });
    // Ticks run while the restores are in progress, so the handover and the tick overlap.
    while (! done)
        tick();
    host.join();
    // One more tick after join takes whatever name the last restore left behind.
    tick();
    EXPECT_EQ (inspect (e).presetComboBox().getText(), names[1]) << "the last restored name";
    // Empty because the editor already took the last name.
    EXPECT_TRUE (proc().takePendingPresetName().isEmpty());
}
} // namespace

namespace
{
// While the host is stopped each tick's fresh copy moves four places towards the start, with four
// zeros at the end; while it plays the copy is shown as fetched.
TEST_F (EditorFixture, DisplayDataShiftsWhileTheHostIsStopped)
{
    set ("threshold", -40.0f);
    // One second at 48 kHz of a 0.5-amplitude sine, loud for 2400 samples and at a tenth for the
    // next 2400, so the feeds fill with varied points.
    auto loud = harness->make (48000, [] (int i) { return 0.5f * std::sin ((float) i * 0.03f) * (i % 4800 < 2400 ? 1.0f : 0.1f); });
    harness->process (loud);

    std::vector<float> wave, gain;
    // These copies are fetched before the editor opens; nothing is processed afterwards, so the
    // editor's first fetch should match them.
    proc().getWaveformData (wave, 1024);
    proc().getExpanderGainData (gain, 1024);
    ASSERT_GE (wave.size(), 1024u);
    ASSERT_GT (*std::max_element (wave.end() - 8, wave.end()), 0.0f) << "the feed must hold fresh points";

    auto& e = open();
    proc().getTempo().setHostPlaying (true);
    tick();
    // While playing, the buffer is exactly the fetched copy.
    EXPECT_EQ (inspect (e).waveformBuffer(), wave);

    proc().getTempo().setHostPlaying (false);
    tick();
    ASSERT_EQ (inspect (e).waveformBuffer().size(), wave.size());
    ASSERT_EQ (inspect (e).gainBuffer().size(), gain.size());
    // Stopped, point i holds fetched point i + 4, and the last four waveform points are zero.
    for (size_t i = 0; i + 4 < 1024; ++i)
        ASSERT_EQ (inspect (e).waveformBuffer()[i], wave[i + 4]) << i;
    for (size_t i = 1020; i < 1024; ++i)
        EXPECT_EQ (inspect (e).waveformBuffer()[i], 0.0f);
    for (size_t i = 0; i + 4 < gain.size(); ++i)
        ASSERT_EQ (inspect (e).gainBuffer()[i], gain[i + 4]) << i;
    // Only the gain buffer's final point is checked for zero.
    EXPECT_EQ (inspect (e).gainBuffer().back(), 0.0f);
}
} // namespace
