#include "EditorTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using juce::Colour;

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
    auto& e = open();

    EXPECT_EQ (e.makeupLabel.getText(), "WETTRIM");
    EXPECT_EQ (e.makeupSlider.getTextFromValue (0.0), "0.0 dB");
    EXPECT_FALSE (e.oversamplingButton.getToggleState());
    EXPECT_EQ (e.oversamplingCaption.getText(), "OVERSAMP 4x");
    EXPECT_EQ (e.tempoSourceButton.getButtonText(), "FREE");
    EXPECT_EQ (buttonColour (e.tempoSourceButton), Colour (0xff4caf50));
    EXPECT_FALSE (e.bpmEditor.isReadOnly());
    EXPECT_FLOAT_EQ (e.bpmEditor.getAlpha(), 1.0f);
    EXPECT_EQ (e.bpmEditor.getText(), "97");
    EXPECT_EQ (e.greenCurveOffset, 0.0f);
    EXPECT_TRUE (e.assistButton.isVisible());
    EXPECT_FALSE (e.normalModeButton.isVisible());
    EXPECT_EQ (e.physicsModeBox.getNumItems(), 4);
    EXPECT_EQ (e.physicsModeBox.getItemText (1), "F=ma Light");
}

TEST_F (EditorFixture, SyncModeShowsTheReadOnlyTempoField)
{
    set ("oversampling", 2.0f);
    auto& e = open();
    EXPECT_TRUE (e.oversamplingButton.getToggleState());
    EXPECT_EQ (e.tempoSourceButton.getButtonText(), "SYNC");
    EXPECT_EQ (buttonColour (e.tempoSourceButton), Colour (0xff2196f3));
    EXPECT_TRUE (e.bpmEditor.isReadOnly());
    EXPECT_NEAR (e.bpmEditor.getAlpha(), 0.7f, 0.01f); // alpha is stored in eight bits

    // Clicking the source button switches the processor and the appearance together.
    e.tempoSourceButton.triggerClick();
    pump();
    EXPECT_TRUE (proc().getTempo().isFreeMode());
    EXPECT_EQ (e.tempoSourceButton.getButtonText(), "FREE");
    EXPECT_FALSE (e.bpmEditor.isReadOnly());
}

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
        SCOPED_TRACE (::testing::Message() << (c.freeTempo ? "free " : "host ") << c.bpm);
        proc().getTempo().setFreeMode (c.freeTempo);
        (c.freeTempo ? proc().getTempo().setManualBpm (c.bpm) : proc().getTempo().setHostBpm (c.bpm));
        tick();
        EXPECT_EQ (e.bpmEditor.getText(), c.shown);
    }

    // An editor opened on such a free tempo starts from the same text.
    editor.reset();
    proc().getTempo().setFreeMode (true);
    proc().getTempo().setManualBpm (std::numeric_limits<double>::infinity());
    EXPECT_EQ (open().bpmEditor.getText(), "120");
}

//==================================================================================================
// Tempo suggestions and presets

struct SuggestionCase
{
    double bpm;
    float mode;
    const char* attack;
    const char* hold;
    const char* release;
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
    EXPECT_EQ (e.attackHintLabel.getText(), c.attack);
    EXPECT_EQ (e.holdHintLabel.getText(), c.hold);
    EXPECT_EQ (e.releaseHintLabel.getText(), c.release);
    for (auto* label : { &e.attackHintLabel, &e.holdHintLabel, &e.releaseHintLabel })
        EXPECT_EQ (textColour (*label), Colour (c.colour));
}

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
    setTempoOffset (proc(), &notes::Times<float>::attack, 3.0f);
    setTempoOffset (proc(), &notes::Times<float>::hold, -2.0f);
    setTempoOffset (proc(), &notes::Times<float>::release, 5.0f);
    set ("attack", 80.0f);
    set ("hold", 300.0f);
    set ("release", 900.0f);
    set ("bpmSyncMode", 1.0f);
    auto& e = open();
    tick();

    e.assistButton.triggerClick();
    pump();
    EXPECT_FALSE (e.assistButton.isVisible());
    EXPECT_TRUE (e.normalModeButton.isVisible());
    EXPECT_TRUE (e.advancedModeButton.isVisible());
    EXPECT_EQ (buttonColour (e.advancedModeButton), Colour (0xffe74c3c)) << "ADVANCED is the active mode";

    e.normalModeButton.triggerClick();
    pump();
    EXPECT_EQ (get ("bpmSyncMode"), 0.0f);
    EXPECT_NEAR (get ("attack"), 31.25f, 0.01f);
    EXPECT_NEAR (get ("hold"), 125.0f, 0.01f);
    EXPECT_NEAR (get ("release"), 250.0f, 0.01f);
    EXPECT_EQ (proc().getTempo().offsets().attack, 0.0f);
    EXPECT_EQ (proc().getTempo().offsets().hold, 0.0f);
    EXPECT_EQ (proc().getTempo().offsets().release, 0.0f);
    EXPECT_EQ (buttonColour (e.normalModeButton), Colour (0xff3498db));
    EXPECT_EQ (buttonColour (e.advancedModeButton), Colour (0xff5a4a4a));

    e.advancedModeButton.triggerClick();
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

    const std::pair<const char*, double> cases[] { { "5", 20.0 }, { "999", 999.0 }, { "", 20.0 }, { "140", 140.0 } };
    for (auto [typed, expected] : cases)
    {
        e.bpmEditor.setText (typed, false);
        ASSERT_TRUE (e.bpmEditor.onReturnKey != nullptr);
        e.bpmEditor.onReturnKey();
        EXPECT_DOUBLE_EQ (proc().getTempo().manualBpm(), expected) << "typed '" << typed << "'";
        EXPECT_EQ (e.bpmEditor.getText(), juce::String ((int) expected));
    }

    // A lost focus applies the entry too, and the free tempo drives the suggestions.
    e.bpmEditor.setText ("60", false);
    e.bpmEditor.onFocusLost();
    EXPECT_DOUBLE_EQ (proc().getTempo().manualBpm(), 60.0);
    tick();
    EXPECT_EQ (e.releaseHintLabel.getText(), "500.00 ms");
}

TEST_F (EditorFixture, TempoFieldFollowsTheHostTempoInSyncMode)
{
    auto& e = open();
    proc().getTempo().setHostBpm (133.7);
    tick();
    EXPECT_EQ (e.bpmEditor.getText(), "133");
}

//==================================================================================================
// Range-output link

TEST_F (EditorFixture, RangeMovesMakeupTheOtherWayWhileLinked)
{
    set ("rangeOutputLink", 1.0f);
    set ("autoGain", 0.0f);
    set ("range", 6.0f);
    set ("makeupGain", 2.0f);
    auto& e = open();
    tick();
    ASSERT_TRUE (e.linkToggle.isOn);

    set ("range", 9.0f); // +3 dB, the first change after opening
    pump();
    EXPECT_NEAR (get ("makeupGain"), -1.0f, 0.05f);

    set ("range", 7.0f); // -2 dB
    pump();
    EXPECT_NEAR (get ("makeupGain"), 1.0f, 0.05f);

    // Two moves before the first write has arrived both count.
    set ("range", 8.0f);
    set ("range", 10.0f);
    pump();
    EXPECT_NEAR (get ("makeupGain"), -2.0f, 0.05f);
}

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
    EXPECT_FLOAT_EQ (e.lastRangeValue, 9.0f);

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
    ASSERT_TRUE (e.rangeSlider.onDoubleClick != nullptr);

    e.rangeSlider.onDoubleClick();
    pump();
    EXPECT_NEAR (get ("range"), 6.0f, 1.0e-4f);
    EXPECT_NEAR (get ("makeupGain"), 2.0f, 1.0e-4f);

    e.linkToggle.triggerClick();
    pump();
    EXPECT_EQ (get ("rangeOutputLink"), 1.0f);
    e.rangeSlider.onDoubleClick();
    pump();
    EXPECT_NEAR (get ("makeupGain"), -6.0f, 0.05f);
    EXPECT_NEAR (get ("range"), 6.0f, 1.0e-4f);
}

//==================================================================================================
// State colours, readouts and meters

TEST_F (EditorFixture, ClipLatchesUntilCleared)
{
    auto& e = open();
    tick();
    EXPECT_EQ (e.outputSlider.findColour (juce::Slider::rotarySliderFillColourId), Colour (0xff3498db));
    EXPECT_EQ (e.outputSlider.findColour (juce::Slider::thumbColourId), Colour (0xff62afe3));

    ProcessorInspector (proc()).setClip (true);
    tick();
    ProcessorInspector (proc()).setClip (false);
    tick();
    EXPECT_TRUE (e.clipLatched);
    EXPECT_EQ (e.outputSlider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::red);
    EXPECT_EQ (e.outputSlider.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colours::red);
    EXPECT_EQ (e.outputSlider.findColour (juce::Slider::thumbColourId), juce::Colours::red.brighter (0.3f));

    e.clipLatched = false;
    tick();
    EXPECT_EQ (e.outputSlider.findColour (juce::Slider::rotarySliderFillColourId), Colour (0xff3498db));
}

TEST_F (EditorFixture, ReadoutsShowLevelsAndHoldTheirPeak)
{
    auto& e = open();
    set ("threshold", -23.44f);
    ProcessorInspector (proc()).setInputPeak (0.5f);
    tick();
    EXPECT_EQ (e.inputReadout.getText(), "-6.0 dB");
    EXPECT_EQ (e.thresholdReadout.getText(), "-23.4 dB");
    EXPECT_EQ (e.inputReadout.findColour (juce::Label::outlineColourId), Colour (0xff505050));

    ProcessorInspector (proc()).setInputPeak (0.0f); // silence reads -80
    tick();
    EXPECT_EQ (e.inputReadout.getText(), "-80.0 dB");

    e.inputHold = true;
    e.inputHoldValue = -60.0f;
    ProcessorInspector (proc()).setInputPeak (0.25f);
    tick();
    ProcessorInspector (proc()).setInputPeak (0.01f);
    tick();
    EXPECT_EQ (e.inputReadout.getText(), "-12.0 dB") << "the hold keeps the highest level";
    EXPECT_EQ (e.inputReadout.findColour (juce::Label::outlineColourId), Colour (0xff707070));
}

TEST_F (EditorFixture, MakeupKnobFollowsAutoGain)
{
    auto& e = open();
    set ("autoGain", 1.0f);
    ProcessorInspector (proc()).setEffectiveMakeup (4.5f);
    tick();
    EXPECT_FALSE (e.makeupSlider.isEnabled());
    EXPECT_FLOAT_EQ (e.makeupSlider.getAlpha(), 0.6f);
    EXPECT_NEAR (e.makeupSlider.getValue(), 4.5, 0.05);
    pump();
    EXPECT_NEAR (get ("makeupGain"), 0.0f, 1.0e-4f) << "showing the automatic makeup must not write the parameter";

    set ("autoGain", 0.0f);
    tick();
    EXPECT_TRUE (e.makeupSlider.isEnabled());
    EXPECT_FLOAT_EQ (e.makeupSlider.getAlpha(), 1.0f);
    EXPECT_NEAR (e.makeupSlider.getValue(), 0.0, 1.0e-4) << "back to manual, the knob shows the parameter again";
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

    tick();
    expectPulseOf (e.autoThresholdButton, Colour (0xff00ff64));
    expectIdle (e.intAutoButton);

    set ("intAuto", 1.0f);
    tick();
    expectPulseOf (e.intAutoButton, Colour (0xff00c8ff));
    expectIdle (e.autoThresholdButton);

    set ("autoThreshold", 0.0f);
    tick();
    expectIdle (e.intAutoButton);
    expectIdle (e.autoThresholdButton);
}

TEST_F (EditorFixture, AutoThresholdButtonsSwitchTheAnalysis)
{
    auto& e = open();
    tick();
    e.intAutoButton.triggerClick();
    pump();
    EXPECT_EQ (get ("intAuto"), 1.0f);
    EXPECT_EQ (get ("autoThreshold"), 1.0f);
    e.autoThresholdButton.triggerClick(); // any click while running stops it
    pump();
    EXPECT_EQ (get ("autoThreshold"), 0.0f);
    e.autoThresholdButton.triggerClick();
    pump();
    EXPECT_EQ (get ("intAuto"), 0.0f);
    EXPECT_EQ (get ("autoThreshold"), 1.0f);
}

TEST_F (EditorFixture, StandardModeDimsForceAndDampingWithinSixtyTicks)
{
    set ("physicsMode", 2.0f);
    auto& e = open();
    EXPECT_TRUE (e.forceSlider.isEnabled());
    set ("physicsMode", 0.0f);
    tick (60);
    for (juce::Component* c : { (juce::Component*) &e.forceSlider, (juce::Component*) &e.forceLabel,
                                (juce::Component*) &e.dampingSlider, (juce::Component*) &e.dampingLabel })
    {
        EXPECT_FALSE (c->isEnabled());
        EXPECT_FLOAT_EQ (c->getAlpha(), 0.4f);
    }
    set ("physicsMode", 3.0f);
    tick (60);
    EXPECT_TRUE (e.dampingSlider.isEnabled());
    EXPECT_FLOAT_EQ (e.dampingSlider.getAlpha(), 1.0f);
}

TEST_F (EditorFixture, MetersFallWhileTheHostIsStopped)
{
    auto& e = open();
    proc().getTempo().setHostPlaying (false);
    tick();
    e.meterGain = 10.0f;
    e.meterInputDb = -20.0f;
    e.meterPeak = 5.0f;
    e.meterPeakHold = 2;
    tick();
    EXPECT_NEAR (e.meterGain, 8.8f, 1.0e-4f);
    EXPECT_NEAR (e.meterInputDb, 20.0f * std::log10 (0.9f * 1000.0f) - 80.0f, 1.0e-3f);
    EXPECT_EQ (e.meterPeakHold, 1);
    tick (2);
    EXPECT_EQ (e.meterPeak, 0.0f);

    // Quiet input drops to the floor rather than creeping.
    e.meterInputDb = -74.5f;
    tick();
    EXPECT_EQ (e.meterInputDb, -80.0f);
    e.meterGain = 0.0011f;
    tick();
    EXPECT_EQ (e.meterGain, 0.0f);
}

TEST_F (EditorFixture, MeterPeakHoldsForTheHoldTimeWhilePlaying)
{
    set ("hold", 100.0f);
    auto& e = open();
    proc().getTempo().setHostPlaying (true);
    ASSERT_FALSE (proc().expanders.empty());
    proc().expanders[0]->currentGainDb = -4.0f;
    tick();
    EXPECT_FLOAT_EQ (e.meterGain, 4.0f);
    EXPECT_FLOAT_EQ (e.meterPeak, 4.0f);
    EXPECT_EQ (e.meterPeakHold, (int) (e.holdSlider.getValue() * 0.06));
}

TEST_F (EditorFixture, HoldCaptionDimsWhileHoldIsOutOfAction)
{
    set ("noteGrid", 1.0f);
    set ("hold", 100.0f);
    auto& e = open();
    set ("holdBypass", 0.0f);
    tick();
    EXPECT_EQ (textColour (e.holdLabel), juce::Colours::lightgrey);
    set ("holdBypass", 1.0f);
    EXPECT_EQ (textColour (e.holdLabel), Colour (0xff838383)) << "the listener applies it at once";

    // A snapping hold at its minimum is out of action too.
    set ("holdBypass", 0.0f);
    set ("hold", 0.0f);
    tick();
    EXPECT_EQ (textColour (e.holdLabel), Colour (0xff838383));
}

TEST_F (EditorFixture, KneeGlowFollowsTheProcessor)
{
    auto& e = open();
    proc().getViewOptions().kneeGlowEnabled = true;
    ProcessorInspector (proc()).setKneeGlow (0.7f);
    tick();
    EXPECT_EQ (e.kneeSlider.glowMode, 2);
    EXPECT_FLOAT_EQ (e.kneeSlider.glowIntensity, 0.7f);
    proc().getViewOptions().kneeGlowEnabled = false;
    tick();
    EXPECT_EQ (e.kneeSlider.glowMode, 0);
    EXPECT_FLOAT_EQ (e.kneeSlider.glowIntensity, 0.0f);
}

TEST_F (EditorFixture, SwitchesWriteTheirParameters)
{
    auto& e = open();
    tick();
    e.oversamplingButton.triggerClick();
    pump();
    EXPECT_EQ (get ("oversampling"), e.oversamplingButton.getToggleState() ? 2.0f : 0.0f);

    const bool lookaheadBefore = get ("lookahead") > 0.5f;
    e.lookaheadButton.triggerClick();
    pump();
    EXPECT_NE (get ("lookahead") > 0.5f, lookaheadBefore);
    tick();
    EXPECT_EQ (buttonColour (e.lookaheadButton), Colour (lookaheadBefore ? 0xff323c50 : 0xff00b4dc));

    const float syncBefore = get ("bpmSync");
    e.bpmSyncScrew.triggerClick();
    pump();
    EXPECT_EQ (get ("bpmSync"), 1.0f - syncBefore);
    EXPECT_EQ (e.bpmSyncScrew.lit, get ("bpmSync") >= 0.5f);

    // The dotted switch turns orange and feeds the knob's grid.
    e.attackDottedButton.triggerClick();
    pump();
    EXPECT_TRUE (e.attackDotted);
    EXPECT_TRUE (e.attackSlider.gridDotted);
    EXPECT_EQ (e.attackDottedButton.findColour (juce::TextButton::textColourOffId), juce::Colours::orange);
}

//==================================================================================================
// Notifications from other threads

// Records on which thread a component was changed.
struct ThreadProbe : juce::ComponentListener
{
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
    e.assistButton.triggerClick();
    pump();
    ThreadProbe probe;
    e.attackDottedButton.addComponentListener (&probe);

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
    EXPECT_TRUE (e.noteGridButton.getToggleState());
    EXPECT_TRUE (e.attackDottedButton.isVisible());
    EXPECT_FALSE (e.bpmSyncScrew.lit);
    EXPECT_TRUE (EditorInspector::hasPendingChanges (e));

    tick();
    pump();
    EXPECT_EQ (probe.offMessageThread.load(), 0);
    EXPECT_GT (probe.calls.load(), 0);
    EXPECT_FALSE (e.noteGridButton.getToggleState());
    EXPECT_FALSE (e.attackDottedButton.isVisible());
    EXPECT_FALSE (e.releaseTripletButton.isVisible());
    EXPECT_FALSE (e.attackSlider.snapToNoteGrid);
    EXPECT_EQ (textColour (e.holdLabel), Colour (0xff838383));
    EXPECT_TRUE (e.bpmSyncScrew.lit);
    EXPECT_EQ (buttonColour (e.advancedModeButton), Colour (0xffe74c3c));
    EXPECT_NEAR (get ("makeupGain"), -2.0f, 0.05f);
    EXPECT_FALSE (EditorInspector::hasPendingChanges (e));
    e.attackDottedButton.removeComponentListener (&probe);
}
} // namespace

namespace
{
TEST_F (EditorFixture, ARestoredPresetNameIsShownByTheFirstTick)
{
    proc().pendingPresetName = "05 FAT SNARE NRM";
    auto& e = open();
    tick();
    EXPECT_TRUE (proc().pendingPresetName.isEmpty());
    EXPECT_EQ (proc().getPresetManager().getCurrentPresetName(), "05 FAT SNARE NRM");
    EXPECT_EQ (e.presetComboBox.getText(), "05 FAT SNARE NRM");
}

TEST_F (EditorFixture, ARestoreOnAHostThreadHandsItsNameOverWhileTheEditorTicks)
{
    // The name arrives from the host's thread under the processor's lock; the editor must take
    // it under the same lock (ThreadSanitizer, scripts/sanitize.sh tsan, sees an unlocked read).
    auto& e = open();
    tick();
    juce::MemoryBlock states[2];
    const char* names[] { "05 FAT SNARE NRM", "02 FAT KICK NRM" };
    for (int i = 0; i < 2; ++i)
    {
        proc().getPresetManager().setCurrentPresetName (names[i]);
        proc().getStateInformation (states[i]);
    }

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            proc().setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
        done = true;
    });
    while (! done)
        tick();
    host.join();
    tick();
    EXPECT_EQ (e.presetComboBox.getText(), names[1]) << "the last restored name";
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
    auto loud = harness->make (48000, [] (int i) { return 0.5f * std::sin ((float) i * 0.03f) * (i % 4800 < 2400 ? 1.0f : 0.1f); });
    harness->process (loud);

    std::vector<float> wave, gain;
    proc().getWaveformData (wave, 1024);
    proc().getExpanderGainData (gain, 1024);
    ASSERT_GE (wave.size(), 1024u);
    ASSERT_GT (*std::max_element (wave.end() - 8, wave.end()), 0.0f) << "the feed must hold fresh points";

    auto& e = open();
    proc().getTempo().setHostPlaying (true);
    tick();
    EXPECT_EQ (e.waveformBuffer, wave);

    proc().getTempo().setHostPlaying (false);
    tick();
    ASSERT_EQ (e.waveformBuffer.size(), wave.size());
    ASSERT_EQ (e.gainBuffer.size(), gain.size());
    for (size_t i = 0; i + 4 < 1024; ++i)
        ASSERT_EQ (e.waveformBuffer[i], wave[i + 4]) << i;
    for (size_t i = 1020; i < 1024; ++i)
        EXPECT_EQ (e.waveformBuffer[i], 0.0f);
    for (size_t i = 0; i + 4 < gain.size(); ++i)
        ASSERT_EQ (e.gainBuffer[i], gain[i + 4]) << i;
    EXPECT_EQ (e.gainBuffer.back(), 0.0f);
}
} // namespace
