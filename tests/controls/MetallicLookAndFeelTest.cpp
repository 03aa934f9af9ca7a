/*
 * Paints each metallic look into small off-screen pictures and checks sampled pixels against
 * expected colours. Most checks allow a few levels of channel distance, so rounding in gradients
 * and antialiasing does not fail them. Helpers build a component, paint it through the look over
 * black, and then probe faces, outlines, the brightest text pixel and any reddish pixel. The
 * components are given red colours on purpose. A red pixel anywhere would therefore show that the
 * look read the component's own colours instead of its fixed palette.
 */
#include "ControlTestSupport.h"
#include "controls/MetallicLookAndFeels.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{
// Draws a 48 x 16 label through the look. The outline colour is the only label colour the tests
// vary, and they use it to pick between the normal and the held palette.
juce::Image drawReadout (MetallicLabelLookAndFeel& lf, juce::uint32 outline, const juce::String& text = "-12.0")
{
    juce::Label label;
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::outlineColourId, juce::Colour (outline));
    label.setColour (juce::Label::textColourId, juce::Colours::red);       // not used by this look
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red); // nor this
    label.setBounds (0, 0, 48, 16);
    return render (48, 16, juce::Colours::black, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
}

// Keeps the pixel with the highest perceived brightness. On these dark faces that is the core of
// the text glyphs, so the result stands for the text colour.
juce::Colour brightest (const juce::Image& image)
{
    juce::Colour best;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);
    return best;
}

// Red must beat both other channels by more than 40 levels. The blue-grey palette never counts,
// but the red set on the components would.
bool reddish (juce::Colour c) { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; }
} // namespace

// The held look is chosen by exact equality. One level more in blue (0xff707071) must draw exactly
// like the normal look.
TEST (MetallicLabelLookAndFeel, TheHeldLookIsChosenExactlyByTheOutline0xff707070)
{
    MetallicLabelLookAndFeel lf;
    const auto normal = drawReadout (lf, 0xff505050);
    const auto held = drawReadout (lf, 0xff707070);
    const auto almost = drawReadout (lf, 0xff707071);

    // Expected face colour at row y of the 16 px face is a linear blend from the top colour to the
    // bottom colour. A pixel's centre is sampled, so y = 4.5 is 4.5 / 16 ≈ 0.28 of the way down.
    const auto faceAt = [] (juce::uint32 top, juce::uint32 bottom, float y)
    { return juce::Colour (top).interpolatedWith (juce::Colour (bottom), y / 16.0f); };

    // Face gradient (away from the text), outline and the brightest text pixel of each look.
    EXPECT_LE (channelDistance (pixel (normal, 4, 4), faceAt (0xff1a2535, 0xff2a3a50, 4.5f)), 2);
    EXPECT_LE (channelDistance (pixel (held, 4, 4), faceAt (0xff1f2a3a, 0xff2f4055, 4.5f)), 2);
    // Row 0 in the middle of the width lies on the outline, clear of the text.
    EXPECT_LE (channelDistance (pixel (normal, 24, 0), juce::Colour (0xff4a5a70)), 2);
    EXPECT_LE (channelDistance (pixel (held, 24, 0), juce::Colour (0xff5a6a80)), 2);
    EXPECT_LE (channelDistance (brightest (normal), juce::Colour (0xffe0f0ff)), 8);
    EXPECT_LE (channelDistance (brightest (held), juce::Colour (0xfff0ffff)), 8);

    EXPECT_TRUE (sameImage (almost, normal));
    EXPECT_EQ (countPixels (held, held.getBounds(), reddish), 0); // the label's own colours are unused
}

TEST (MetallicLabelLookAndFeel, HasADarkLineAtTheTopAndALightOneAtTheBottom)
{
    MetallicLabelLookAndFeel lf;
    // An empty text leaves the face and its edge lines free to sample.
    const auto image = drawReadout (lf, 0xff505050, {});
    const auto faceAt = [] (float y)
    { return juce::Colour (0xff1a2535).interpolatedWith (juce::Colour (0xff2a3a50), y / 16.0f); };

    // Row 1 must be darker than the gradient alone would be there, and row 14 lighter. This is the
    // effect of a dark top line and a light bottom line laid over the face.
    EXPECT_LT (pixel (image, 24, 1).getBrightness(), faceAt (1.5f).getBrightness());
    EXPECT_GT (pixel (image, 24, 14).getBrightness(), faceAt (14.5f).getBrightness());
}

//==================================================================================================
TEST (MetallicTextEditorLookAndFeel, DrawsTheMetallicFieldAndAnAccentCaret)
{
    MetallicTextEditorLookAndFeel lf;
    juce::TextEditor editor;
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red); // not what the user sees
    editor.setBounds (0, 0, 40, 20);

    const auto image = render (40, 20, juce::Colours::black, [&] (juce::Graphics& g)
    {
        // Background first, then outline, so the outline lands on top of the face.
        lf.fillTextEditorBackground (g, 40, 20, editor);
        lf.drawTextEditorOutline (g, 40, 20, editor);
    });
    // At the middle of a 20 px high field the face is 10.5 / 20 of the way through its gradient.
    EXPECT_LE (channelDistance (pixel (image, 20, 10),
                                juce::Colour (0xff1a2535).interpolatedWith (juce::Colour (0xff2a3a50), 10.5f / 20.0f)),
               2);
    // The bottom row carries the same outline colour as a label's normal outline.
    EXPECT_LE (channelDistance (pixel (image, 20, 19), juce::Colour (0xff4a5a70)), 2);

    // The caret is owned here and must take the accent colour whatever colours the editor has.
    std::unique_ptr<juce::CaretComponent> caret (lf.createCaretComponent (&editor));
    ASSERT_NE (caret, nullptr);
    EXPECT_EQ (caret->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xff00a8ff));
}

//==================================================================================================
namespace
{
// A mode button drawn with 3 px of room around it, so the hover halo shows.
juce::Image drawModeButton (MetallicModeButtonLookAndFeel& lf, bool hover, bool down)
{
    juce::TextButton button ("AUTO");
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red); // not used by this look
    button.setBounds (0, 0, 60, 20);
    // The 66 x 26 picture with its origin moved by 3 leaves a 3 px black margin around the 60 x 20
    // button. Anything drawn at x < 3 is therefore outside the button.
    return render (66, 26, juce::Colours::black, [&] (juce::Graphics& g)
    {
        g.setOrigin (3, 3);
        // The colour passed in is fixed, so the three states differ only in the hover and down
        // flags.
        lf.drawButtonBackground (g, button, juce::Colour (0xff2d374b), hover, down);
        lf.drawButtonText (g, button, hover, down);
    });
}
} // namespace

TEST (MetallicModeButtonLookAndFeel, PressedIsDarkerWithAFainterLineAndHoverAloneHasAHalo)
{
    MetallicModeButtonLookAndFeel lf;
    const auto normal = drawModeButton (lf, false, false);
    const auto hover = drawModeButton (lf, true, false);
    const auto down = drawModeButton (lf, true, true);

    // Sample points are offsets from the button's corner plus the 3 px margin. (9, 17) sits low on
    // the body, (33, 5) on the top line, and (2, 13) one pixel left of the button, where only a
    // halo could reach.
    const auto body = [] (const juce::Image& i) { return pixel (i, 3 + 6, 3 + 14).getBrightness(); };
    EXPECT_LT (body (down), body (normal));
    EXPECT_GT (body (hover), body (normal));

    const auto topLine = [] (const juce::Image& i) { return pixel (i, 3 + 30, 3 + 2).getBrightness(); };
    // Pressing must lower the contrast between the top line and the body, not just darken the
    // body.
    EXPECT_LT (topLine (down) - body (down), topLine (normal) - body (normal));

    const auto halo = [] (const juce::Image& i) { return pixel (i, 3 - 1, 3 + 10); };
    // Exact black means the normal and pressed states paint nothing outside the button.
    EXPECT_EQ (halo (normal), juce::Colours::black);
    EXPECT_EQ (halo (down), juce::Colours::black);
    EXPECT_GT (halo (hover).getBlue(), 0);

    EXPECT_LE (channelDistance (brightest (normal), juce::Colours::white), 4);
    EXPECT_LE (channelDistance (brightest (down), juce::Colour (0xffe7e7e7)), 4);
    EXPECT_EQ (countPixels (normal, normal.getBounds(), reddish), 0);
}

//==================================================================================================
TEST (MetallicComboBoxLookAndFeel, TheArrowLightsWhileTheBoxIsDown)
{
    MetallicComboBoxLookAndFeel lf;
    juce::ComboBox box;
    box.setBounds (0, 0, 125, 24);

    // The button area passed in starts at x = 95 and is 30 wide, the right 30 px of 125. The
    // sampled point (110, 12) is the centre of that area.
    const auto arrow = [&] (bool down)
    {
        // The button area as LookAndFeel_V4 lays it out: the right 30 px.
        return render (125, 24, juce::Colours::black,
                       [&] (juce::Graphics& g) { lf.drawComboBox (g, 125, 24, down, 95, 0, 30, 24, box); })
            .getPixelAt (110, 12);
    };

    EXPECT_LE (channelDistance (arrow (false), juce::Colour (0xffa0b0c0)), 2);
    EXPECT_LE (channelDistance (arrow (true), juce::Colour (0xff00a8ff)), 2);
}

TEST (MetallicComboBoxLookAndFeel, TextSitsLeftInLightBlueAt13Points)
{
    MetallicComboBoxLookAndFeel lf;
    juce::ComboBox box;
    box.setBounds (0, 0, 125, 24);
    juce::Label label;
    // positionComboBoxText sets the label's bounds, font and colour itself. The expected bounds
    // start 8 px in and end at x = 105.
    lf.positionComboBoxText (box, label);

    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 0, 97, 24));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 13.0f);
    EXPECT_FALSE (label.getFont().isBold());
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffe0f0ff));
}

TEST (MetallicComboBoxLookAndFeel, AHighlightedTickedRowShowsTheBarWhiteTextAndTheBlueDot)
{
    MetallicComboBoxLookAndFeel lf;
    const juce::Rectangle<int> row (0, 0, 160, 22);

    // Each row is drawn as an active item that is not a separator and has no submenu, shortcut,
    // icon or colour. Only highlight and tick vary.
    const auto draw = [&] (bool highlighted, bool ticked)
    {
        return render (160, 22, juce::Colours::black, [&] (juce::Graphics& g)
        {
            lf.drawPopupMenuItem (g, row, false, true, highlighted, ticked, false, "F=ma Heavy", {}, nullptr,
                                  nullptr);
        });
    };

    const auto both = draw (true, true);
    EXPECT_EQ (pixel (both, 4, 11), juce::Colour (0xff4a6080)); // the bar
    EXPECT_LE (channelDistance (brightest (both), juce::Colours::white), 4);
    // The tick dot is expected at x = 160 - 22 + 5 + 6 = 149, at mid-height. An unticked row
    // leaves that point black.
    EXPECT_LE (channelDistance (pixel (both, 160 - 22 + 5 + 6, 11), juce::Colour (0xff00a8ff)), 2); // the dot

    const auto plain = draw (false, false);
    EXPECT_EQ (pixel (plain, 4, 11), juce::Colours::black);
    // Unhighlighted text is a light blue-grey rather than white.
    EXPECT_LE (channelDistance (brightest (plain), juce::Colour (0xffc0d0e0)), 8);
    EXPECT_EQ (pixel (plain, 160 - 22 + 5 + 6, 11), juce::Colours::black);
}

TEST (MetallicComboBoxLookAndFeel, PopUpBackgroundIsAGradientWithAnOutline)
{
    MetallicComboBoxLookAndFeel lf;
    const auto image =
        render (100, 80, juce::Colours::black, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 100, 80); });

    // Column 0 is the outline. Samples at rows 2 and 77 show the gradient going from the lighter
    // top to the darker bottom.
    EXPECT_EQ (pixel (image, 0, 40), juce::Colour (0xff5a6a80));
    EXPECT_LE (channelDistance (pixel (image, 50, 2), juce::Colour (0xff3a4a60)), 3);
    EXPECT_LE (channelDistance (pixel (image, 50, 77), juce::Colour (0xff252d40)), 3);
}
