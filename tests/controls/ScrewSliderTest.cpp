/*
 * Tests ScrewSlider's value entry and its value-dependent painting. The fixture sets up a 0 to 300
 * Hz, step-1 slider at 70 x 18 and counts onValueChange calls. Entry tests open the field by
 * pressing on valueBounds, feed keys straight into valueEditor, and end the entry with Return,
 * Escape, focus loss or a press on the head. Where a key or focus change may post work to the
 * message loop, the test pumps messages before checking. The paint tests snapshot the screw and
 * sample the brightest pixel of the value text and one fixed pixel beside the head.
 */
#include "ControlTestSupport.h"
#include "controls/ScrewSlider.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{
// The HPF screw as the editor sets it up: 0 to 300 Hz in steps of 1, 70 x 18 pixels.
class ScrewSliderTest : public ::testing::Test
{
protected:
    // Bounds are set before the snapshot because the value text is placed from the size during
    // painting. Without that paint, valueBounds would not hold the text's position that openEntry
    // clicks.
    ScrewSliderTest()
    {
        screw.labelText = "HPF";
        screw.setRange (0.0, 300.0, 1.0);
        screw.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
        screw.setBounds (0, 0, 70, 18);
        // Counting notifications lets tests prove that an applied entry notifies exactly once and
        // an abandoned one never does.
        screw.onValueChange = [this] { ++valueChanges; };
        snapshot (screw); // paints once, which places the value text
    }

    void openEntry()
    {
        screw.mouseDown (mouseEvent (screw, screw.valueBounds.getCentre()));
    }

    // Each character is passed as both key code and text character, straight to the editor with no
    // message pumping, so the editor's own input filtering decides what is kept.
    void type (const juce::String& keys)
    {
        for (auto c : keys)
            screw.valueEditor.keyPressed (juce::KeyPress ((int) c, {}, c));
    }

    // After the key, messages are pumped so that anything the key posted, such as applying and
    // hiding the entry, has run before the test checks.
    void press (int keyCode)
    {
        screw.valueEditor.keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    ScrewSlider screw;
    int valueChanges = 0;
};
} // namespace

// Uses a default-built slider rather than the fixture's, so these are the constructor's own
// settings.
TEST_F (ScrewSliderTest, IsBuiltAsAnStbScrewFrom0To100)
{
    ScrewSlider fresh;
    EXPECT_EQ (fresh.labelText, "STB");
    EXPECT_EQ (fresh.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (fresh.getMinimum(), 0.0);
    EXPECT_EQ (fresh.getMaximum(), 100.0);
    EXPECT_EQ (fresh.getInterval(), 1.0);
    EXPECT_TRUE (fresh.isDoubleClickReturnEnabled());
    EXPECT_FALSE (fresh.valueEditor.isVisible());
    EXPECT_EQ (fresh.valueEditor.getParentComponent(), &fresh);
}

TEST_F (ScrewSliderTest, ValueTextIsTheClickTargetAndTheFieldCoversIt)
{
    // At 70 x 18 the text box sits flush right (42 + 28 = 70) and centred in height (3 + 12 + 3 =
    // 18); the field is given the same rectangle.
    EXPECT_EQ (screw.valueBounds, juce::Rectangle<float> (42.0f, 3.0f, 28.0f, 12.0f));
    EXPECT_EQ (screw.valueEditor.getBounds(), juce::Rectangle<int> (42, 3, 28, 12));

    screw.setBounds (0, 0, 101, 31); // the layout centres the 70-pixel drawing
    // The 70 x 18 drawing is offset by (101 - 70) / 2 = 15.5 and (31 - 18) / 2 = 6.5. The field
    // lands at 42 + 15 = 57 and 3 + 6 = 9, so both halves are rounded down.
    EXPECT_EQ (screw.valueEditor.getBounds(), juce::Rectangle<int> (57, 9, 28, 12));
}

TEST_F (ScrewSliderTest, ClickingTheValueOpensTheEntryWithAllTextSelected)
{
    screw.setValue (120.0, juce::dontSendNotification);
    openEntry();

    ASSERT_TRUE (screw.valueEditor.isVisible());
    EXPECT_EQ (screw.valueEditor.getText(), "120");
    // The whole of "120" (0 to 3) is selected, so the first typed key replaces the old value
    // instead of appending.
    EXPECT_EQ (screw.valueEditor.getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_EQ (screw.getValue(), 120.0);
}

TEST_F (ScrewSliderTest, ReturnAppliesTheEntryLimitedToTheRange)
{
    openEntry();
    type ("9999");
    press (juce::KeyPress::returnKey);

    EXPECT_FALSE (screw.valueEditor.isVisible());
    // 9999 lies above the 300 maximum and is limited to it, still counting as a single change.
    EXPECT_EQ (screw.getValue(), 300.0);
    EXPECT_EQ (valueChanges, 1);
}

TEST_F (ScrewSliderTest, TheEntryAcceptsAtMostFourDigits)
{
    openEntry();
    // The field opens with "0" selected, so "1" replaces it. The letter, point and minus are
    // dropped, and the fifth digit is refused once four are held.
    type ("1x2.3-45"); // replaces the selected "0"
    EXPECT_EQ (screw.valueEditor.getText(), "1234");
}

TEST_F (ScrewSliderTest, EscapeKeepsTheValueEvenWhenTheFieldThenLosesFocus)
{
    screw.setValue (50.0, juce::dontSendNotification);
    openEntry();
    type ("250");
    press (juce::KeyPress::escapeKey);

    EXPECT_FALSE (screw.valueEditor.isVisible());
    EXPECT_EQ (screw.getValue(), 50.0);

    // In a window, hiding the focused field takes its focus away; that late message must not
    // apply the abandoned entry.
    screw.valueEditor.focusLost (juce::Component::focusChangedDirectly);
    // Lets any work posted by the focus loss run, so a late apply would show up in the next
    // checks.
    pumpMessages();
    EXPECT_EQ (screw.getValue(), 50.0);
    EXPECT_EQ (valueChanges, 0);
}

TEST_F (ScrewSliderTest, FocusLossApplies)
{
    openEntry();
    type ("42");
    // Unlike the Escape case, a focus loss with the entry still open applies it.
    screw.valueEditor.focusLost (juce::Component::focusChangedByMouseClick);
    pumpMessages();

    EXPECT_FALSE (screw.valueEditor.isVisible());
    EXPECT_EQ (screw.getValue(), 42.0);
}

TEST_F (ScrewSliderTest, PressingTheScrewHeadAppliesAnOpenEntry)
{
    openEntry();
    type ("17");
    // (32, 9) lies left of the value text, which starts at x = 42, so this press lands on the head
    // rather than reopening the entry.
    screw.mouseDown (mouseEvent (screw, { 32.0f, 9.0f }));
    screw.mouseUp (mouseEvent (screw, { 32.0f, 9.0f }));

    EXPECT_FALSE (screw.valueEditor.isVisible());
    EXPECT_EQ (screw.getValue(), 17.0);
}

TEST_F (ScrewSliderTest, AnEmptyEntryChangesNothing)
{
    screw.setValue (33.0, juce::dontSendNotification);
    openEntry();
    // Returning an empty field closes it and leaves the previous 33 untouched.
    screw.valueEditor.clear();
    press (juce::KeyPress::returnKey);

    EXPECT_FALSE (screw.valueEditor.isVisible());
    EXPECT_EQ (screw.getValue(), 33.0);
}

//==================================================================================================
namespace
{
// The brightest pixel of the value text, and whether any halo reaches beside the screw head.
struct ScrewPicture
{
    juce::Colour brightestText;
    juce::Colour beside;
};

// Takes a fresh snapshot and scans every pixel of valueBounds rounded to whole pixels. It keeps
// the one with the highest perceived brightness, then reads the single fixed pixel beside the
// head.
ScrewPicture paintScrew (ScrewSlider& screw)
{
    const auto image = snapshot (screw);
    ScrewPicture p;
    // Starting below zero makes the first pixel win even when it is pure black, so brightestText
    // is always a pixel from the text area.
    float best = -1.0f;
    const auto text = screw.valueBounds.toNearestInt();
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getPerceivedBrightness() > best)
            {
                best = c.getPerceivedBrightness();
                p.brightestText = c;
            }
        }
    p.beside = image.getPixelAt (23, 15); // 10.8 px from the head's centre: inside the outer halo only
    return p;
}
} // namespace

TEST_F (ScrewSliderTest, AtTheMinimumTheValueIsGreyWithoutHalo)
{
    screw.setValue (0.0, juce::dontSendNotification);
    const auto p = paintScrew (screw);

    // Each channel may differ by up to 12 from the expected grey, allowing for antialiasing.
    EXPECT_LE (channelDistance (p.brightestText, juce::Colour (0xffa0a0a0)), 12);
    EXPECT_EQ (p.beside, juce::Colours::black);
}

TEST_F (ScrewSliderTest, AboveOnePercentTheHaloLightsAndTheTextTurnsLight)
{
    // 4 / 300 is just above the 1 % point, the smallest integer value that lights the halo.
    screw.setValue (4.0, juce::dontSendNotification); // 1.3 % of the range
    const auto p = paintScrew (screw);
    EXPECT_LE (channelDistance (p.brightestText, juce::Colour (0xffe0f0ff)), 16);
    EXPECT_GT (p.beside.getBlue(), 0);

    screw.setValue (30.0, juce::dontSendNotification);
    const auto tenPercent = paintScrew (screw);

    EXPECT_GT (tenPercent.beside.getBlue(), p.beside.getBlue());
    // The halo tints blue only; its red channel stays at zero even at 10 %.
    EXPECT_EQ (tenPercent.beside.getRed(), 0);

    screw.setValue (300.0, juce::dontSendNotification);
    EXPECT_GT (paintScrew (screw).beside.getBlue(), tenPercent.beside.getBlue()); // grows with the value

    // 3 / 300 is exactly 1 %, and the halo needs strictly more.
    screw.setValue (3.0, juce::dontSendNotification); // exactly 1 %: no halo yet
    EXPECT_EQ (paintScrew (screw).beside, juce::Colours::black);
}

TEST_F (ScrewSliderTest, TheValueIsNotPaintedWhileTheEntryIsOpen)
{
    screw.setValue (150.0, juce::dontSendNotification);
    openEntry();

    // A 70 x 18 image cleared to transparent, so any pixel the screw paints has nonzero alpha.
    juce::Image image (juce::Image::ARGB, 70, 18, true);
    {
        juce::Graphics g (image);
        // Calling paint directly draws only the slider itself; the child editor is not drawn, so
        // any digits found would come from the slider.
        screw.paint (g); // the screw's own painting, without the open field on top
    }

    // Right of the halo's reach, where the digits would be.
    EXPECT_EQ (countPixels (image, { 46, 0, 24, 18 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}
