/*
 * Drives the editor's mouse and wheel handlers directly and checks what each gesture leaves in the
 * editor's state, the processor's parameters and the view options. Each test opens an editor, runs
 * one tick and paints once, so the painted toggles have click areas. It then feeds synthesized
 * events at fixed pixel positions and reads the results through inspect and the fixture's get.
 * Presses in the display either start a threshold drag or toggle the freeze. The wheel and a
 * double-click set the output curve's offset. Presses on the painted toggles write parameters and
 * view options. Presses on knobs and readouts clear the clip latch or switch the readout holds. A
 * press elsewhere closes the note popup.
 */
#include "EditorPaintSupport.h"
#include "editor/NoteValueSelector.h"

#include <vector>

namespace
{
using juce::Colour;
using R = juce::Rectangle<int>;
using P = juce::Point<float>;

// An editor laid out and painted once, so the painted toggles have their click areas. Events are
// handed to the editor's handlers as JUCE would: positions in the originating component's pixels.
class InteractionTest : public EditorFixture
{
protected:
    // Runs the tick before the paint, so the first refresh has happened by the time the painted
    // click areas are laid out.
    Editor& openPainted()
    {
        auto& e = open();
        tick();
        paintOnce();
        return e;
    }

    void paintOnce()
    {
        // Paints the whole editor into a black image of its own size by calling paint directly,
        // with no window involved.
        ControlTest::render (editor->getWidth(), editor->getHeight(), juce::Colours::black,
                             [this] (juce::Graphics& g) { editor->paint (g); });
    }

    // Positions are in the editor's pixels with the left button held. The click count lets a test
    // build the 1, 1, 2, 2 sequence that a double-click produces.
    juce::MouseEvent at (float x, float y, int clicks = 1)
    {
        return ControlTest::mouseEvent (*editor, {x, y}, juce::ModifierKeys::leftButtonModifier, {}, clicks);
    }
    // Positions here are in the pixels of component c. For example, {10, 8} lands inside a readout
    // no matter where the readout sits in the editor.
    juce::MouseEvent at (juce::Component& c, P p) { return ControlTest::mouseEvent (c, p); }

    // A full press, down then up at one point. In the display each press toggles the freeze once.
    void press (float x, float y)
    {
        editor->mouseDown (at (x, y));
        editor->mouseUp (at (x, y));
    }

    // A painted area that was never laid out is empty, and its centre would press at the origin.
    // ASSERT in this helper returns only from the helper: the failure is recorded, but the test
    // goes on.
    void pressCentre (R area)
    {
        ASSERT_FALSE (area.isEmpty());
        press ((float) area.getCentreX(), (float) area.getCentreY());
    }

    // Only deltaY is set. The other wheel details stay zero from the value initialisation.
    void wheel (float x, float y, float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        editor->mouseWheelMove (at (x, y), details);
    }
};

// The line sits at about y 201.33. Rows 194 to 209, roughly seven pixels either side of it, start
// a drag without freezing. Rows 190, 193 and 210, just outside that band, freeze the display
// instead.
TEST_F (InteractionTest, PressesNearTheThresholdLineDragElsewhereTheyFreeze)
{
    auto& e = openPainted();
    ASSERT_EQ (inspect (e).displayArea(), R (110, 70, 735, 400));
    set ("threshold", -20.0f); // line at 468 - 400 * 2/3 = 201.33

    for (int y = 194; y <= 209; ++y)
    {
        e.mouseDown (at (400.0f, (float) y));
        EXPECT_TRUE (inspect (e).draggingThreshold()) << "y " << y;
        EXPECT_FALSE (inspect (e).waveformFrozen()) << "y " << y;
        e.mouseUp (at (400.0f, (float) y));
        EXPECT_FALSE (inspect (e).draggingThreshold());
    }
    for (int y : {190, 193, 210})
    {
        e.mouseDown (at (400.0f, (float) y));
        EXPECT_FALSE (inspect (e).draggingThreshold()) << "y " << y;
        EXPECT_TRUE (inspect (e).waveformFrozen()) << "y " << y;
        e.mouseUp (at (400.0f, (float) y));
        // The second press unfreezes the display, so each following row starts from a running
        // display.
        press (400.0f, (float) y); // and running again
        EXPECT_FALSE (inspect (e).waveformFrozen());
    }
}

// Dragging maps y linearly from the display's top at 70 (0 dB) to its bottom at 470 (-60 dB),
// clamped at both ends. For example, 270 is halfway and gives -30, and 170 gives -15. The values
// 700 and 20 fall outside and clamp to -60 and 0.
TEST_F (InteractionTest, DraggingMapsTheDisplayHeightToZeroToMinusSixty)
{
    auto& e = openPainted();
    set ("threshold", -20.0f);
    e.mouseDown (at (400.0f, 201.0f));
    ASSERT_TRUE (inspect (e).draggingThreshold());

    const std::pair<float, float> drags[]{{70.0f, 0.0f},    {270.0f, -30.0f}, {470.0f, -60.0f},
                                          {700.0f, -60.0f}, {20.0f, 0.0f},    {170.0f, -15.0f}};
    for (auto [y, expected] : drags)
    {
        // x 900 lies right of the display's edge at 845, yet the drag still follows y.
        e.mouseDrag (at (900.0f, y)); // far right of the display: the drag goes on
        pump();
        EXPECT_NEAR (inspect (e).thresholdFader().getValue(), expected, 0.051) << "y " << y;
        EXPECT_NEAR (get ("threshold"), expected, 0.051) << "y " << y;
    }
    e.mouseUp (at (900.0f, 170.0f));
    // A drag after the release, down at y 470, would give -60 if it still counted, so a threshold
    // still at -15 shows the drag ended.
    e.mouseDrag (at (400.0f, 470.0f));
    pump();
    EXPECT_NEAR (get ("threshold"), -15.0f, 0.051); // no drag after the release
}

// The strip covers x 100 to 112 along the display's full height. A press at y 420 would map to
// -52.5, but the press alone leaves -20. Only the later drag to 170 moves the threshold, to -15.
TEST_F (InteractionTest, GrabStripStartsADragWithoutMovingTheThreshold)
{
    auto& e = openPainted();
    ASSERT_EQ (inspect (e).thresholdGrabArea(), R (100, 70, 12, 400));
    set ("threshold", -20.0f);

    e.mouseDown (at (104.0f, 420.0f));
    EXPECT_TRUE (inspect (e).draggingThreshold());
    EXPECT_FALSE (inspect (e).waveformFrozen());
    pump();
    EXPECT_NEAR (get ("threshold"), -20.0f, 0.001);

    e.mouseDrag (at (104.0f, 170.0f));
    pump();
    EXPECT_NEAR (get ("threshold"), -15.0f, 0.051);
    e.mouseUp (at (104.0f, 170.0f));
}

// Each unit of deltaY moves the offset 50 px: 0.5 gives 25, 2.0 gives 100 and 1.0 gives 50.
// Forty-one steps up would reach 1025 but stop at 800. Eighty steps down from 800 would reach
// -1200 but stop at -800.
TEST_F (InteractionTest, WheelMovesTheOutputCurveInStepsOfTwentyFivePixelsWithinLimits)
{
    auto& e = openPainted();
    wheel (400.0f, 300.0f, 0.5f);
    EXPECT_FLOAT_EQ (inspect (e).greenCurveOffset(), 25.0f);
    EXPECT_NEAR (get ("greenCurveYOffset"), 25.0f, 0.5f);

    for (int i = 0; i < 40; ++i)
        wheel (400.0f, 300.0f, 0.5f);
    EXPECT_FLOAT_EQ (inspect (e).greenCurveOffset(), 800.0f);
    EXPECT_NEAR (get ("greenCurveYOffset"), 800.0f, 0.5f);

    for (int i = 0; i < 80; ++i)
        wheel (400.0f, 300.0f, -0.5f);
    EXPECT_FLOAT_EQ (inspect (e).greenCurveOffset(), -800.0f);
    EXPECT_NEAR (get ("greenCurveYOffset"), -800.0f, 0.5f);

    // Outside the display the wheel does nothing.
    wheel (50.0f, 300.0f, 0.5f);
    // x 50 lies left of the display and y 600 lies below its bottom at 470, so neither wheel move
    // counts.
    wheel (400.0f, 600.0f, 0.5f);
    EXPECT_FLOAT_EQ (inspect (e).greenCurveOffset(), -800.0f);
}

// The two presses inside a double-click each toggle the freeze, so a running display ends up
// running. The double-click itself resets the offset from 100 to 0.
TEST_F (InteractionTest, DoubleClickResetsTheOffsetAndItsPressesToggleTheFreezeTwice)
{
    auto& e = openPainted();
    auto doubleClick = [this] (float x, float y)
    {
        editor->mouseDown (at (x, y, 1));
        editor->mouseUp (at (x, y, 1));
        editor->mouseDown (at (x, y, 2));
        editor->mouseUp (at (x, y, 2));
        editor->mouseDoubleClick (at (x, y, 2));
    };

    wheel (400.0f, 300.0f, 2.0f);
    ASSERT_FLOAT_EQ (inspect (e).greenCurveOffset(), 100.0f);
    doubleClick (400.0f, 300.0f);
    EXPECT_FLOAT_EQ (inspect (e).greenCurveOffset(), 0.0f);
    EXPECT_NEAR (get ("greenCurveYOffset"), 0.0f, 0.5f);
    EXPECT_FALSE (inspect (e).waveformFrozen()); // running, frozen, running

    // A frozen display ends up frozen, with copies taken afresh from the processor.
    press (400.0f, 300.0f);
    ASSERT_TRUE (inspect (e).waveformFrozen());
    // Marker values that only a fresh copy would replace. The presses unfreeze the display, which
    // drops the old copies, then freeze it again, which takes 1024 new values from the processor.
    inspect (e).frozenWaveform().assign (1024, 0.7f);
    inspect (e).frozenGain().assign (1024, 7.0f);
    inspect (e).waveformBuffer().assign (1024, 0.3f);
    doubleClick (400.0f, 300.0f);
    EXPECT_TRUE (inspect (e).waveformFrozen());
    std::vector<float> fromProcessor, gainFromProcessor;
    proc().getWaveformData (fromProcessor, 1024);
    proc().getExpanderGainData (gainFromProcessor, 1024);
    EXPECT_EQ (inspect (e).frozenWaveform(), fromProcessor);
    EXPECT_EQ (inspect (e).frozenGain(), gainFromProcessor);

    // Elsewhere a double-click changes nothing.
    wheel (400.0f, 300.0f, 1.0f);
    e.mouseDoubleClick (at (50.0f, 600.0f, 2));
    // The offset is 50 from the 1.0 wheel step, and the double-click outside the display leaves it
    // there.
    EXPECT_FLOAT_EQ (inspect (e).greenCurveOffset(), 50.0f);
}

// Freezing takes 1024-value copies, and while frozen a tick leaves the marked live buffer alone.
// Unfreezing empties both copies, and the next tick replaces the marker.
TEST_F (InteractionTest, FreezeShowsTheSnapshotAndStopsTheRefresh)
{
    auto& e = openPainted();
    press (400.0f, 300.0f);
    ASSERT_TRUE (inspect (e).waveformFrozen());
    EXPECT_EQ (inspect (e).frozenWaveform().size(), 1024u);
    inspect (e).waveformBuffer().assign (1024, 0.25f);
    tick(); // a frozen display fetches nothing
    EXPECT_EQ (inspect (e).waveformBuffer(), std::vector<float> (1024, 0.25f));

    press (400.0f, 300.0f);
    EXPECT_FALSE (inspect (e).waveformFrozen());
    EXPECT_TRUE (inspect (e).frozenWaveform().empty());
    EXPECT_TRUE (inspect (e).frozenGain().empty());
    tick();
    EXPECT_NE (inspect (e).waveformBuffer(), std::vector<float> (1024, 0.25f));
}

// Records each parameter change the processor reports to its listeners, as index and value, so a
// test sees what a host would see. Whole-processor changes are ignored.
struct HostSpy : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({index, value});
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> changes;
};

TEST_F (InteractionTest, ClampToggleWritesTheParameterTheHostSees)
{
    auto& e = openPainted();
    ASSERT_TRUE (inspect (e).clampWaveformsFlag());
    HostSpy host;
    proc().addListener (&host);
    // The index is looked up from the parameter tree rather than fixed, so the check follows the
    // parameter's actual place in the processor.
    const int clampIndex = proc().getParameterTree().getParameter ("clampWaveforms")->getParameterIndex();

    pressCentre (inspect (e).clampToggleArea());
    EXPECT_FALSE (inspect (e).clampWaveformsFlag());
    EXPECT_EQ (get ("clampWaveforms"), 0.0f);
    ASSERT_FALSE (host.changes.empty());
    EXPECT_EQ (host.changes.back(), std::make_pair (clampIndex, 0.0f));

    pressCentre (inspect (e).clampToggleArea());
    EXPECT_TRUE (inspect (e).clampWaveformsFlag());
    EXPECT_EQ (get ("clampWaveforms"), 1.0f);
    EXPECT_EQ (host.changes.back(), std::make_pair (clampIndex, 1.0f));
    // host is a local that dies at the end of the test while the processor lives on in the
    // fixture, so it must be removed first.
    proc().removeListener (&host);
}

// Eco mode switches the refresh from a 16 ms to a 50 ms interval on the same press, with the timer
// left running.
TEST_F (InteractionTest, EcoSwitchesTheRefreshIntervalAtOnce)
{
    auto& e = openPainted();
    ASSERT_FALSE (proc().getViewOptions().ecoMode);
    pressCentre (inspect (e).ecoToggleArea());
    EXPECT_TRUE (proc().getViewOptions().ecoMode);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 50);
    pressCentre (inspect (e).ecoToggleArea());
    EXPECT_FALSE (proc().getViewOptions().ecoMode);
    EXPECT_EQ (e.getTimerInterval(), 16);
    e.stopTimer();
}

TEST_F (InteractionTest, ViewTogglesFlipTheEditorCopyAndTheProcessorOption)
{
    auto& e = openPainted();
    auto& p = proc().getViewOptions();
    // Holds references to the editor's copy of a flag and the processor's stored option, so one
    // press can be checked on both sides.
    struct Toggle
    {
        const char* name;
        R area;
        bool& copy;
        const RelaxedAtomic<bool>& stored;
    };
    const Toggle toggles[]{{"EXP", inspect (e).expCurveToggleArea(), inspect (e).showExpCurveFlag(), p.showExpCurve},
                           {"OUT", inspect (e).outCurveToggleArea(), inspect (e).showOutCurveFlag(), p.showOutCurve},
                           {"WAVE", inspect (e).barsToggleArea(), inspect (e).showWaveformBarsFlag(), p.showWaveformBars},
                           {"GLOW", inspect (e).glowToggleArea(), inspect (e).glowEnabledFlag(), p.glowEnabled},
                           {"WELL-USED", inspect (e).dirtToggleArea(), inspect (e).showDirtEffectFlag(), p.showDirtEffect}};
    for (const auto& t : toggles)
    {
        const bool before = t.copy;
        // Both sides must agree before the press, or the later comparisons would not show that the
        // press flipped each one.
        ASSERT_EQ (before, t.stored.load()) << t.name;
        pressCentre (t.area);
        EXPECT_EQ (t.copy, ! before) << t.name;
        EXPECT_EQ (t.stored.load(), ! before) << t.name;
        EXPECT_FALSE (inspect (e).waveformFrozen()) << t.name; // a toggle is not a freeze
        pressCentre (t.area);
        EXPECT_EQ (t.copy, before) << t.name;
        EXPECT_EQ (t.stored.load(), before) << t.name;
    }

    // The dirt switch also reaches the knobs' look.
    ASSERT_TRUE (inspect (e).modernSliderLookAndFeel().isDirtEffectEnabled());
    pressCentre (inspect (e).dirtToggleArea());
    EXPECT_FALSE (inspect (e).modernSliderLookAndFeel().isDirtEffectEnabled());
}

TEST_F (InteractionTest, ClickingTheOutputKnobClearsALatchedClip)
{
    auto& e = openPainted();
    // A latched clip at a nonzero time. The tick lets the editor pick up the latch and paint the
    // knob red.
    ProcessorInspector (proc()).setClip (true, 1234);
    tick();
    ASSERT_TRUE (inspect (e).clipLatched());
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::red);

    // The press is in the output knob's own pixels. It clears the latch in the editor and also in
    // the processor's feeds, where the clip time drops to 0.
    e.mouseDown (at (inspect (e).outputSlider(), {30.0f, 30.0f}));
    EXPECT_FALSE (inspect (e).clipLatched());
    EXPECT_FALSE (proc().getDisplayFeeds().clipDetected());
    EXPECT_EQ (proc().getDisplayFeeds().clipTimeMs(), 0);
    tick();
    EXPECT_EQ (inspect (e).outputSlider().findColour (juce::Slider::rotarySliderFillColourId), Colour (0xff3498db));

    // Without a latch the press on the knob changes nothing of the editor's.
    e.mouseDown (at (inspect (e).outputSlider(), {30.0f, 30.0f}));
    EXPECT_FALSE (inspect (e).clipLatched());
    EXPECT_FALSE (inspect (e).waveformFrozen());
}

TEST_F (InteractionTest, ReadoutsHoldTheirMaximumFromTheClickOn)
{
    auto& e = openPainted();
    // 20·log10(0.5) ≈ -6.02 dB, taken as the held value at switch-on.
    ProcessorInspector (proc()).setInputPeak (0.5f); // -6.02 dB
    e.mouseDown (at (inspect (e).inputReadout(), {10.0f, 8.0f}));
    ASSERT_TRUE (inspect (e).inputHold());
    EXPECT_NEAR (inspect (e).inputHoldValue(), -6.02f, 0.01f);

    // A lower peak, -20 dB, leaves the held -6.0 on the readout, while a peak of 1.0 (0 dB) raises
    // the hold to 0.0.
    ProcessorInspector (proc()).setInputPeak (0.1f); // -20 dB: the readout keeps the maximum
    tick();
    EXPECT_EQ (inspect (e).inputReadout().getText(), "-6.0 dB");
    ProcessorInspector (proc()).setInputPeak (1.0f);
    tick();
    EXPECT_EQ (inspect (e).inputReadout().getText(), "0.0 dB");

    // A second click shows the live value again; a click inside its bounds counts too.
    ProcessorInspector (proc()).setInputPeak (0.1f);
    // A press in editor pixels at the readout's centre also releases the hold, after which the
    // tick shows the live -20.0.
    press ((float) inspect (e).inputReadout().getBounds().getCentreX(), (float) inspect (e).inputReadout().getBounds().getCentreY());
    EXPECT_FALSE (inspect (e).inputHold());
    tick();
    EXPECT_EQ (inspect (e).inputReadout().getText(), "-20.0 dB");

    proc().getDisplayFeeds().publishGain (4.5f); // as the audio thread does after a block
    e.mouseDown (at (inspect (e).gainReadout(), {10.0f, 8.0f}));
    EXPECT_TRUE (inspect (e).gainHold());
    EXPECT_FLOAT_EQ (inspect (e).gainHoldValue(), 4.5f);
    e.mouseDown (at (inspect (e).gainReadout(), {10.0f, 8.0f}));
    EXPECT_FALSE (inspect (e).gainHold());
}

// The popup spans x 300 to 420 and y 480 to 630. A press inside it keeps it open. A press in the
// display freezes and keeps it open. A press on the panel at (600, 640) removes it, clears the
// anchor and brings the child count back to where it was.
TEST_F (InteractionTest, PressElsewhereClosesTheNotePopupUnlessItHitsTheDisplay)
{
    auto& e = openPainted();
    auto openPopup = [&e]
    {
        inspect (e).noteSelectorPopup() = std::make_unique<NoteValueSelector> ([] (float) {});
        e.addAndMakeVisible (*inspect (e).noteSelectorPopup());
        inspect (e).noteSelectorPopup()->setBounds (300, 480, 120, 150);
        inspect (e).noteSelectorAnchor() = &inspect (e).holdNoteButton();
    };

    const int childrenBefore = e.getNumChildComponents();
    openPopup();
    press (350.0f, 500.0f); // inside the popup
    EXPECT_NE (inspect (e).noteSelectorPopup(), nullptr);

    press (400.0f, 300.0f); // the display takes precedence: a freeze
    EXPECT_TRUE (inspect (e).waveformFrozen());
    EXPECT_NE (inspect (e).noteSelectorPopup(), nullptr);

    press (600.0f, 640.0f); // the panel
    EXPECT_EQ (inspect (e).noteSelectorPopup(), nullptr);
    EXPECT_EQ (inspect (e).noteSelectorAnchor().getComponent(), nullptr);
    EXPECT_EQ (e.getNumChildComponents(), childrenBefore);
}
} // namespace
