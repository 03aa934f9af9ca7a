/*
 * Drives CustomSlider with synthetic mouse events while it is attached to a real processor
 * parameter, and checks both the knob value and the parameter that the attachment writes. The
 * tests cover the alt-click value, snapping of drags and re-snaps to a tempo note grid with its
 * dotted and triplet switches, and double-click routing. That routing runs a toggle parameter
 * first, then a centre, ring or general action chosen by distance from the dial centre, and
 * otherwise the slider's own reset.
 */
#include "ControlTestSupport.h"
#include "controls/CustomSlider.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using ControlTest::mouseEvent;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A knob set up as the editor does it and attached to the real parameter.
struct AttachedKnob
{
    // The text box below takes 16 px from the 75 px height, which leaves a 59 px dial whose centre
    // is at y 29.5, the centre ZoneCase measures from.
    AttachedKnob (ProcessorHarness& h, const juce::String& name, const juce::String& parameterId)
    {
        knob.setName (name);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
        knob.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
        knob.setBounds (0, 0, 75, 75);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (h.proc->getParameterTree(),
                                                                                            parameterId, knob);
    }

    // A real drag: press in the middle, move vertically until the value reaches `target`, release.
    void dragTo (double target)
    {
        const juce::Point<float> down (37.0f, 30.0f);
        const auto from = knob.valueToProportionOfLength (knob.getValue());
        const auto to = knob.valueToProportionOfLength (target);
        // Assumes 250 px of vertical drag covers the full range: for example, from 0.2 to 0.6 of
        // the length moves the mouse up 100 px, to y -70.
        const juce::Point<float> at (down.x, down.y - (float) ((to - from) * 250.0)); // 250 px for the full range

        // The handlers are called directly, without the desktop's mouse dispatch.
        knob.mouseDown (mouseEvent (knob, down));
        knob.mouseDrag (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, down));
        // Released with empty modifiers, as no button is held any more.
        knob.mouseUp (mouseEvent (knob, at, {}, down));
    }

    CustomSlider knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

class CustomSliderTest : public ::testing::Test
{
protected:
    ProcessorHarness harness;
};
} // namespace

//==================================================================================================
TEST_F (CustomSliderTest, AltClickSetsTheAltValueEvenWithSnappingOnAndStartsNoDrag)
{
    AttachedKnob attack (harness, "ATTACK", "attack");
    attack.knob.altClickValue = 15.63f;
    attack.knob.altClickEnabled = true;
    attack.knob.snapToNoteGrid = true;

    // Shift is held as well, and snapToNoteGrid is on, yet the alt value must be set exactly.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier
                                         | juce::ModifierKeys::shiftModifier);
    attack.knob.mouseDown (mouseEvent (attack.knob, { 37.0f, 30.0f }, alt));

    EXPECT_NEAR (attack.knob.getValue(), 15.63, 1e-6);
    // Checks that the attachment passed the value on to the processor parameter, within float
    // precision.
    EXPECT_NEAR (harness.get ("attack"), 15.63f, 1e-4f);

    // No drag began: moving the mouse now changes nothing.
    attack.knob.mouseDrag (mouseEvent (attack.knob, { 37.0f, -40.0f }, alt, { 37.0f, 30.0f }));
    EXPECT_NEAR (attack.knob.getValue(), 15.63, 1e-6);
}

TEST_F (CustomSliderTest, AltClickWithoutAnAltValueReturnsToTheParameterDefault)
{
    AttachedKnob range (harness, "RANGE", "range");
    // 15 differs from the default, so a return to the default is visible.
    range.knob.setValue (15.0, juce::sendNotificationSync);

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    range.knob.mouseDown (mouseEvent (range.knob, { 37.0f, 30.0f }, alt));

    // With no altClickValue set, alt-click falls back to the parameter's default of 6 rather than
    // keeping 15.
    EXPECT_NEAR (range.knob.getValue(), 6.0, 1e-6); // the default that the attachment installed
}

//==================================================================================================
struct SnapCase
{
    // Tempo in BPM; the last two rows show that zero or a negative tempo leaves the dragged value
    // unsnapped.
    double tempo;
    bool dotted, triplet;
    double draggedTo, expected;
};

class CustomSliderSnapping : public CustomSliderTest, public ::testing::WithParamInterface<SnapCase>
{
};

TEST_P (CustomSliderSnapping, DraggedReleaseLandsOnTheNoteLength)
{
    const auto c = GetParam();
    AttachedKnob release (harness, "RELEASE", "release");
    release.knob.snapToNoteGrid = true;
    release.knob.gridTempo = c.tempo;
    release.knob.gridDotted = c.dotted;
    release.knob.gridTriplet = c.triplet;

    release.dragTo (c.draggedTo);

    EXPECT_NEAR (release.knob.getValue(), c.expected, 0.006);
    EXPECT_NEAR (harness.get ("release"), (float) c.expected, 0.006f);
}

// At 120 BPM a beat is 500 ms, so 480 ms snaps to one beat (500) and two beats are 1000 ms. The
// triplet of two beats is 1000 x 2/3 = 666.67 ms, and a dotted two beats is 1.5 x 1000 = 1500 ms.
// At 90 BPM a beat is 666.67 ms, and four beats are 2666.67 ms.
INSTANTIATE_TEST_SUITE_P (
    NoteGrid, CustomSliderSnapping,
    ::testing::Values (
        // 600 ms is nearest to the triplet of two beats (666.7 ms): its plain length is set.
        SnapCase { 120.0, false, false, 600.0, 1000.0 },
        SnapCase { 120.0, false, true, 600.0, 666.67 },
        SnapCase { 120.0, true, false, 600.0, 1500.0 },
        SnapCase { 120.0, true, true, 600.0, 1000.0 }, // both switches: a plain length
        SnapCase { 120.0, false, false, 480.0, 500.0 },
        SnapCase { 90.0, false, false, 2600.0, 2666.67 }, // four beats at 90 BPM
        SnapCase { 0.0, false, false, 600.0, 600.0 },     // no tempo: the value stays
        SnapCase { -5.0, true, false, 733.0, 733.0 }));

TEST_F (CustomSliderTest, WithoutTheNoteGridADragIsFree)
{
    AttachedKnob release (harness, "RELEASE", "release");
    release.knob.gridTempo = 120.0;
    // gridTempo is set but snapToNoteGrid stays off, so the drag lands wherever the mouse puts it.
    release.dragTo (600.0);
    EXPECT_NEAR (release.knob.getValue(), 600.0, 0.006);
}

TEST_F (CustomSliderTest, DraggingHoldToItsBottomSetsExactlyTheMinimumAndReSnapMovesItToTheShortestNote)
{
    AttachedKnob hold (harness, "HOLD", "hold");
    hold.knob.snapToNoteGrid = true;
    hold.knob.gridTempo = 120.0;
    hold.knob.setValue (40.0, juce::sendNotificationSync);

    hold.dragTo (0.05);
    // Exact equality, not a tolerance: the minimum must come out exactly, not as a snapped length.
    EXPECT_EQ (hold.knob.getValue(), 0.0);
    EXPECT_EQ (harness.get ("hold"), 0.0f);

    // No minimum rule here: 0.0078125 beats of 500 ms, limited to the knob's 0.01 ms steps.
    hold.knob.reSnapToGrid();
    EXPECT_NEAR (hold.knob.getValue(), 3.90625, 0.006);
}

TEST_F (CustomSliderTest, ReSnapFollowsTheDottedAndTripletSwitchesAndIsOffWithoutTheGrid)
{
    AttachedKnob release (harness, "RELEASE", "release");
    release.knob.gridTempo = 120.0;
    release.knob.setValue (1000.0, juce::sendNotificationSync);

    release.knob.gridDotted = true;
    release.knob.reSnapToGrid(); // grid off: nothing happens
    EXPECT_NEAR (release.knob.getValue(), 1000.0, 1e-9);

    release.knob.snapToNoteGrid = true;
    release.knob.reSnapToGrid();
    // 1000 ms is two beats at 120 BPM; the dotted switch makes it 1.5 x 1000 = 1500 ms.
    EXPECT_NEAR (release.knob.getValue(), 1500.0, 0.006);

    release.knob.gridTempo = 0.0;
    // With no tempo the re-snap keeps 1500 ms.
    release.knob.reSnapToGrid();
    EXPECT_NEAR (release.knob.getValue(), 1500.0, 0.006);
}

//==================================================================================================
TEST_F (CustomSliderTest, DoubleClickOnHoldFlipsHoldBypassAndLeavesTheHoldAlone)
{
    AttachedKnob hold (harness, "HOLD", "hold");
    auto* holdBypass = harness.proc->getParameterTree().getParameter ("holdBypass");
    // The double-click flips this parameter; the general action set below must not run as well.
    hold.knob.toggleParameter = dynamic_cast<juce::AudioParameterBool*> (holdBypass);
    ASSERT_NE (hold.knob.toggleParameter, nullptr);
    int generalActions = 0;
    hold.knob.onDoubleClick = [&] { ++generalActions; };
    hold.knob.setValue (80.0, juce::sendNotificationSync);

    // Clicked at the dial centre; the toggle parameter takes the double-click ahead of both the
    // general action and the slider's reset, as the unchanged 80 and the zero count show.
    hold.knob.mouseDoubleClick (mouseEvent (hold.knob, { 37.0f, 29.5f }, {}, {}, 2));
    EXPECT_EQ (harness.get ("holdBypass"), 1.0f);
    hold.knob.mouseDoubleClick (mouseEvent (hold.knob, { 37.0f, 29.5f }, {}, {}, 2));
    EXPECT_EQ (harness.get ("holdBypass"), 0.0f);

    EXPECT_NEAR (hold.knob.getValue(), 80.0, 1e-9);
    EXPECT_EQ (generalActions, 0);
}

struct ZoneCase
{
    float distance; // from the dial centre (37.5, 29.5) of a 75 x 75 knob: R = 37.5, centre zone 7.5, ring 13.125
    bool centreSet, ringSet, generalSet;
    const char* expected; // "centre", "ring", "general" or "default"
};

class CustomSliderZones : public CustomSliderTest, public ::testing::WithParamInterface<ZoneCase>
{
};

TEST_P (CustomSliderZones, DoubleClickRunsTheActionOfItsZone)
{
    const auto c = GetParam();
    AttachedKnob knee (harness, "KNEE", "knee");
    // 7 dB differs from the 2 dB default, so a reset shows in the value.
    knee.knob.setValue (7.0, juce::sendNotificationSync);

    juce::String ran = "default";
    if (c.centreSet)
        knee.knob.onCentreDoubleClick = [&] { ran = "centre"; };
    if (c.ringSet)
        knee.knob.onRingDoubleClick = [&] { ran = "ring"; };
    if (c.generalSet)
        knee.knob.onDoubleClick = [&] { ran = "general"; };

    // Along a diagonal, so both coordinates count.
    const auto at = juce::Point<float> (37.5f, 29.5f) + juce::Point<float> (0.6f, 0.8f) * c.distance;
    knee.knob.mouseDoubleClick (mouseEvent (knee.knob, at, {}, {}, 2));

    EXPECT_EQ (ran, juce::String (c.expected));
    // Only the slider's own double-click returns the knob to its default (2 dB).
    EXPECT_NEAR (knee.knob.getValue(), ran == "default" ? 2.0 : 7.0, 1e-6);
}

// By the figures in ZoneCase, 7.4 lies inside the 7.5 centre zone and 7.7 lies outside it, while
// 13.0 and 13.3 fall on either side of the 13.125 ring edge.
INSTANTIATE_TEST_SUITE_P (
    KneeKnob, CustomSliderZones,
    ::testing::Values (ZoneCase { 0.0f, true, true, true, "centre" },
                       ZoneCase { 7.4f, true, true, true, "centre" },
                       ZoneCase { 7.7f, true, true, true, "ring" },
                       ZoneCase { 13.0f, true, true, true, "ring" },
                       ZoneCase { 13.3f, true, true, true, "general" },
                       ZoneCase { 13.3f, true, true, false, "default" },
                       // Unset zone actions fall back to the general action, then to the default.
                       ZoneCase { 3.0f, false, true, true, "general" },
                       ZoneCase { 3.0f, false, true, false, "default" },
                       ZoneCase { 10.0f, true, false, true, "general" },
                       ZoneCase { 10.0f, true, false, false, "default" },
                       ZoneCase { 25.0f, false, false, true, "general" }));

TEST_F (CustomSliderTest, ZonesScaleWithTheKnobSize)
{
    AttachedKnob knee (harness, "KNEE", "knee");
    knee.knob.setBounds (0, 0, 120, 60); // R = 30: centre zone 6.6, ring up to 10.5, centre at (60, 22)
    juce::String ran;
    knee.knob.onCentreDoubleClick = [&] { ran = "centre"; };
    knee.knob.onRingDoubleClick = [&] { ran = "ring"; };

    // 28.4 is 6.4 below the centre at y 22 (the 44 px dial left by the text box), inside the 6.6
    // centre zone; the next click, at 6.8, falls in the ring.
    knee.knob.mouseDoubleClick (mouseEvent (knee.knob, { 60.0f, 28.4f }, {}, {}, 2));
    EXPECT_EQ (ran, "centre");
    knee.knob.mouseDoubleClick (mouseEvent (knee.knob, { 60.0f, 28.8f }, {}, {}, 2));
    EXPECT_EQ (ran, "ring");
}
