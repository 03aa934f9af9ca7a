/*
 * Tests the two button-face look-and-feels by painting a 24 x 24 button into a transparent image
 * and reading its centre pixel. Each face is one solid test colour, so the colour read names the
 * face that was chosen: off, on or hover, or none. A parameterised suite covers the circular
 * look's choice between states. Further tests cover which keys each look accepts, how a button's
 * text is matched to a key, and how a face is scaled and centred.
 */
#include "ControlTestSupport.h"
#include "controls/ButtonFaceLookAndFeels.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{
const auto offColour = juce::Colour (0xffff0000);
const auto onColour = juce::Colour (0xff00ff00);
const auto hoverColour = juce::Colour (0xff0000ff);
// Fully transparent: what the centre reads when no face is drawn at all.
const auto nothing = juce::Colour (0x00000000);

// What the look-and-feel paints for a 24 x 24 button, read at its centre, over transparency.
template <typename LookAndFeel>
juce::Colour face (LookAndFeel& lf, const juce::String& text, bool toggled, bool hover, bool down)
{
    juce::TextButton button (text);
    button.setBounds (0, 0, 24, 24);
    button.setToggleState (toggled, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    {
        // The Graphics lives in its own block so that all drawing is finished before the pixel is
        // read.
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colours::orange, hover, down);
        lf.drawButtonText (g, button, hover, down);
    }
    return image.getPixelAt (12, 12);
}

void installSolidFaces (CircularButtonLookAndFeel& lf, const juce::String& key)
{
    // Circular faces are made at the button's own 24 x 24 size.
    lf.setImages (key, solidImage (24, 24, offColour), solidImage (24, 24, onColour), solidImage (24, 24, hoverColour));
}

void installSolidFaces (ToggleButtonLookAndFeel& lf, const juce::String& key)
{
    // Toggle faces are 18 x 18, smaller than the 24 x 24 button; the look scales them to fit, as
    // AFaceIsScaledToFitAndCentred shows, so the centre still reads the face colour.
    lf.setImages (key, solidImage (18, 18, offColour), solidImage (18, 18, onColour), solidImage (18, 18, hoverColour));
}

// One row of the state table: the three button flags and the ARGB value expected at the centre.
struct StateCase
{
    bool toggled, hover, down;
    juce::uint32 expected;
};

class CircularFaceChoice : public ::testing::TestWithParam<StateCase>
{
};
} // namespace

TEST_P (CircularFaceChoice, TheToggleStateWinsThenHoverAndPressingChangesNothing)
{
    CircularButtonLookAndFeel lf;
    installSolidFaces (lf, "D");
    const auto c = GetParam();
    EXPECT_EQ (face (lf, "D", c.toggled, c.hover, c.down), juce::Colour (c.expected));
}

// The expected values are offColour, hoverColour and onColour. A toggled button always shows the
// on face; otherwise hover shows the hover face, and being held down alone leaves the off face.
INSTANTIATE_TEST_SUITE_P (States, CircularFaceChoice,
                          ::testing::Values (StateCase { false, false, false, 0xffff0000 },
                                             StateCase { false, true, false, 0xff0000ff },
                                             StateCase { false, false, true, 0xffff0000 },
                                             StateCase { false, true, true, 0xff0000ff },
                                             StateCase { true, false, false, 0xff00ff00 },
                                             StateCase { true, true, false, 0xff00ff00 },
                                             StateCase { true, true, true, 0xff00ff00 }));

TEST (CircularButtonLookAndFeel, EachLetterHasItsOwnFacesAndUnknownTextsDrawNothing)
{
    CircularButtonLookAndFeel lf;
    EXPECT_EQ (face (lf, "N", false, false, false), nothing); // nothing installed yet

    lf.setImages ("N", solidImage (24, 24, juce::Colours::white), {}, {});
    lf.setImages ("X", solidImage (24, 24, offColour), {}, {}); // not a key: ignored
    // Lower-case n draws nothing below, just like X, so keys are case-sensitive.
    lf.setImages ("n", solidImage (24, 24, offColour), {}, {});

    EXPECT_EQ (face (lf, "N", false, false, false), juce::Colours::white);
    EXPECT_EQ (face (lf, "N", false, true, false), nothing); // the hover face is null
    EXPECT_EQ (face (lf, "T", false, false, false), nothing);
    EXPECT_EQ (face (lf, "X", false, false, false), nothing);
    EXPECT_EQ (face (lf, "n", false, false, false), nothing);
    EXPECT_EQ (face (lf, "N ", false, false, false), nothing); // the text must match exactly
}

TEST (ToggleButtonLookAndFeel, FacesAreInstalledWithoutSpacesAndLookedUpByTheButtonText)
{
    ToggleButtonLookAndFeel lf;
    installSolidFaces (lf, "AUTO GAIN"); // with the space: installs nothing
    EXPECT_EQ (face (lf, "AUTO GAIN", false, false, false), nothing);

    installSolidFaces (lf, "AUTOGAIN");
    installSolidFaces (lf, "NOTEGRID");
    // A button whose text is AUTO GAIN finds the face installed as AUTOGAIN.
    EXPECT_EQ (face (lf, "AUTO GAIN", true, false, false), onColour);
    EXPECT_EQ (face (lf, "NOTE GRID", false, true, false), hoverColour);
    // A button whose text is already AUTOGAIN draws nothing, so the lookup is not a plain removal
    // of spaces from the text.
    EXPECT_EQ (face (lf, "AUTOGAIN", false, false, false), nothing);
    EXPECT_EQ (face (lf, "BYPASS", false, false, false), nothing);

    installSolidFaces (lf, "BYPASS");
    installSolidFaces (lf, "OVERSAMP");
    // Held down but neither toggled nor hovered: the off face.
    EXPECT_EQ (face (lf, "BYPASS", false, false, true), offColour);
    EXPECT_EQ (face (lf, "OVERSAMP", true, false, false), onColour);
}

TEST (ToggleButtonLookAndFeel, AFaceIsScaledToFitAndCentred)
{
    ToggleButtonLookAndFeel lf;
    lf.setImages ("BYPASS", solidImage (12, 6, offColour), {}, {}); // half the button's width, 2:1

    juce::TextButton button ("BYPASS");
    button.setBounds (0, 0, 24, 24);
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, {}, false, false);
    }

    // Scaled by 2 to 24 x 12 and centred: rows 6 to 17 are covered, the rest is empty.
    // (The resampler softens the outermost pixels by a level or two.)
    EXPECT_LE (channelDistance (image.getPixelAt (0, 6), offColour), 4);
    EXPECT_LE (channelDistance (image.getPixelAt (23, 17), offColour), 4);
    // The centre lies inside the covered band of rows 6 to 17.
    EXPECT_EQ (image.getPixelAt (12, 12), offColour);
    // Rows 4 and 19 lie outside that band, so they stay transparent.
    EXPECT_EQ (image.getPixelAt (12, 4), nothing);
    EXPECT_EQ (image.getPixelAt (12, 19), nothing);
}
