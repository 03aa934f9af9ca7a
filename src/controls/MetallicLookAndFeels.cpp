/*
 * Draws the metallic looks as LookAndFeel overrides that JUCE calls while painting each control.
 * Readouts draw a gradient face plus shadowed text and keep ready-drawn faces in a small cache per
 * look-and-feel. The text field hands its drawing to FieldDrawing and gives its caret the accent
 * colour. Text buttons build a three-stop gradient from the button colour and state. Combo boxes
 * draw their own face, arrow, pop-up background and rows. Only the readout look keeps state
 * between calls.
 */
#include "MetallicLookAndFeels.h"

#include "Colours.h"
#include "FieldDrawing.h"
#include "FontHelpers.h"

#include <algorithm>

using juce::Colour;

//==================================================================================================
void MetallicLabelLookAndFeel::drawFace (juce::Graphics& g, float w, float h, bool held)
{
    const auto top = held ? Colour (0xff1f2a3a) : SorvanelColours::fieldTop;
    const auto bottom = held ? Colour (0xff2f4055) : SorvanelColours::fieldBottom;
    const auto outline = held ? Colour (0xff5a6a80) : SorvanelColours::fieldOutline;

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (SorvanelColours::fieldTopShadow);
    g.drawLine (3.0f, 1.0f, w - 3.0f, 1.0f, 1.0f);
    g.setColour (Colour (0x15ffffff));
    g.drawLine (3.0f, h - 1.0f, w - 3.0f, h - 1.0f, 1.0f);

    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 3.0f, 1.0f);
}

void MetallicLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The held look is chosen only by an exact match of the outline colour; a colour that differs
    // in any bit, alpha included, gives the normal look.
    const bool held = label.findColour (juce::Label::outlineColourId).getARGB() == heldOutlineArgb;
    const auto w = (float) label.getWidth();
    const auto h = (float) label.getHeight();
    const auto text = held ? Colour (0xfff0ffff) : SorvanelColours::lightText;

    // The readouts change their text every refresh, their face never: it is drawn once per size
    // and copied (unscaled only, where a kept picture lands on the same pixels).
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && label.getWidth() > 0 && label.getHeight() > 0)
    {
        auto kept = std::find_if (faces.begin(), faces.end(),
                                  [&] (const Face& f)
                                  { return f.held == held && f.image.getWidth() == label.getWidth()
                                           && f.image.getHeight() == label.getHeight(); });
        if (kept == faces.end())
        {
            // At 16 kept faces the whole list is dropped and refilled on demand, which bounds
            // memory when readouts change size often.
            if (faces.size() >= 16)
                faces.clear();
            // The image starts cleared to transparent so the rounded corners stay see-through.
            juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
            {
                // The inner scope ends the image's Graphics before the image is stored and drawn.
                juce::Graphics fg (image);
                drawFace (fg, w, h, held);
            }
            faces.push_back ({ image, held });
            kept = faces.end() - 1;
        }
        g.setOpacity (1.0f); // an image is drawn in the opacity of the colour last set
        g.drawImageAt (kept->image, 0, 0);
    }
    else
        drawFace (g, w, h, held);

    // Text is drawn twice: a half-transparent black copy one pixel right and down as a shadow,
    // then the text colour. Both are inset two pixels on each side and end in an ellipsis when too
    // long.
    g.setFont (label.getFont());
    const auto textWidth = juce::jmax (0.0f, w - 4.0f);
    const auto textHeight = juce::jmax (0.0f, h);
    g.setColour (Colour (0x80000000));
    g.drawText (label.getText(), juce::Rectangle<float> (3.0f, 1.0f, textWidth, textHeight),
                label.getJustificationType(), true);
    g.setColour (text);
    g.drawText (label.getText(), juce::Rectangle<float> (2.0f, 0.0f, textWidth, textHeight),
                label.getJustificationType(), true);
}

//==================================================================================================
void MetallicTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                              juce::TextEditor&)
{
    FieldDrawing::fillBackground (g, width, height);
}

void MetallicTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                           juce::TextEditor& editor)
{
    FieldDrawing::drawOutline (g, width, height, editor);
}

juce::CaretComponent* MetallicTextEditorLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the new caret.
    auto* caret = new juce::CaretComponent (keyFocusOwner);
    caret->setColour (juce::CaretComponent::caretColourId, SorvanelColours::accent);
    return caret;
}

//==================================================================================================
void MetallicModeButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                          const juce::Colour& backgroundColour,
                                                          bool shouldDrawButtonAsHighlighted,
                                                          bool shouldDrawButtonAsDown)
{
    const auto c = backgroundColour;
    const float w = (float) juce::jmax (0, button.getWidth() - 1);
    const float h = (float) juce::jmax (0, button.getHeight() - 1);
    const juce::Rectangle<float> face (0.5f, 0.5f, w, h);

    struct Stops
    {
        Colour top, middle, bottom;
    };
    // A pressed state wins over hover. Pressed darkens all three stops, hover brightens the top
    // two, and the plain face runs from 20% brighter to 25% darker through the base colour at 40%.
    const auto stops = shouldDrawButtonAsDown          ? Stops { c.darker (0.3f), c.darker (0.15f), c.darker (0.4f) }
                       : shouldDrawButtonAsHighlighted ? Stops { c.brighter (0.3f), c.brighter (0.15f), c }
                                                       : Stops { c.brighter (0.2f), c, c.darker (0.25f) };

    juce::ColourGradient gradient (stops.top, 0.0f, 0.5f, stops.bottom, 0.0f, h + 0.5f, false);
    gradient.addColour (0.4, stops.middle);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (face, 4.0f);

    // The light line along the top is dimmer while pressed, so the face reads as pushed in.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 0x1a : 0x40)));
    g.drawLine (4.5f, 2.0f, w + 0.5f - 4.0f, 2.0f, 1.0f);

    g.setColour (c.darker (0.5f));
    g.drawRoundedRectangle (face, 4.0f, 1.0f);

    // The halo is drawn one pixel outside the face, and only while hovering without pressing.
    if (shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown)
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.drawRoundedRectangle (-0.5f, -0.5f, juce::jmax (0.0f, w + 2.0f), juce::jmax (0.0f, h + 2.0f), 5.0f, 2.0f);
    }
}

void MetallicModeButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool,
                                                    bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setFont (SorvanelFonts::FontOptions (11.0f).withStyle ("Bold"));
    g.setColour (Colour (0x66000000));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (1.0f, 1.0f, w, h), juce::Justification::centred, true);
    // The text sits on a one-pixel shadow and turns slightly grey while pressed.
    g.setColour (shouldDrawButtonAsDown ? Colour (0xffe7e7e7) : Colour (0xffffffff));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
}

//==================================================================================================
void MetallicComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                                int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;

    // A gradient face with a mid stop, a faint light line under the top edge and a dark outline in
    // the field-top colour.
    juce::ColourGradient face (Colour (0xff4a5a75), 0.0f, 0.0f, Colour (0xff2a3548), 0.0f, h, false);
    face.addColour (0.5, Colour (0xff3a4a60));
    g.setGradientFill (face);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setColour (Colour (0x30ffffff));
    g.drawLine (4.0f, 1.5f, w - 4.0f, 1.5f, 1.0f);

    g.setColour (SorvanelColours::fieldTop);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 4.0f, 1.0f);

    g.setColour (Colour (0x20000000));
    // A darker pad, inset 2 px, marks the arrow button's area.
    g.fillRoundedRectangle ((float) buttonX + 2.0f, (float) buttonY + 2.0f, (float) juce::jmax (0, buttonW - 4),
                            (float) juce::jmax (0, buttonH - 4), 2.0f);

    // Reducing by 8 px on every side sizes the arrow from the button: a 24x24 button gives an 8x8
    // area and a downward triangle 8 px wide, reaching from 2 px above to 4 px below its centre.
    const auto arrowArea = juce::Rectangle<float> ((float) buttonX, (float) buttonY, (float) buttonW, (float) buttonH)
                               .reduced (8.0f);
    const float cy = arrowArea.getCentreY();
    juce::Path arrow;
    arrow.addTriangle (arrowArea.getX(), cy - 2.0f, arrowArea.getRight(), cy - 2.0f, arrowArea.getCentreX(), cy + 4.0f);
    // The arrow turns to the accent colour while the button is held down.
    g.setColour (isButtonDown ? SorvanelColours::accent : Colour (0xffa0b0c0));
    g.fillPath (arrow);
}

juce::Font MetallicComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // The FontOptions converts implicitly to the returned juce::Font.
    return SorvanelFonts::FontOptions (13.0f);
}

void MetallicComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 8 px in and ends 20 px short of the right edge, keeping clear of the arrow.
    label.setBounds (8, 0, box.getWidth() - 28, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, SorvanelColours::lightText);
}

void MetallicComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A vertical gradient with a one-pixel outline drawn inside the menu's bounds.
    g.setGradientFill (
        juce::ColourGradient (Colour (0xff3a4a60), 0.0f, 0.0f, Colour (0xff252d40), 0.0f, (float) height, false));
    g.fillRect (0, 0, width, height);

    g.setColour (Colour (0xff5a6a80));
    g.drawRect (0, 0, width, height, 1);
}

void MetallicComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                                     bool isHighlighted, bool isTicked, bool,
                                                     const juce::String& text, const juce::String&,
                                                     const juce::Drawable*, const juce::Colour*)
{
    // Every row is a plain item: separators, sub-menus, shortcuts and icons are not used here.
    if (isHighlighted)
    {
        g.setColour (Colour (0xff4a6080));
        g.fillRect (area);
    }

    g.setColour (isHighlighted ? Colour (0xffffffff) : Colour (0xffc0d0e0));
    g.setFont (SorvanelFonts::FontOptions (13.0f));
    // The text is inset 10 px on both sides and ends in an ellipsis when too long.
    g.drawText (text,
                juce::Rectangle<float> ((float) area.getX() + 10.0f, (float) area.getY(),
                                        (float) juce::jmax (0, area.getWidth() - 20),
                                        (float) juce::jmax (0, area.getHeight())),
                juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // The tick is a dot in a square at the row's right end, inset 5 px: a 24 px row gives a 14
        // px dot whose left edge is 19 px from the right.
        const auto d = (float) juce::jmax (0, area.getHeight() - 10);
        g.setColour (SorvanelColours::accent);
        g.fillEllipse ((float) (area.getRight() - area.getHeight() + 5), (float) area.getY() + 5.0f, d, d);
    }
}
