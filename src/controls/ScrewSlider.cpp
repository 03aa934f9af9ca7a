/*
 * Draws a rotary slider as a small screw, with a caption on its left and its rounded value on its
 * right, and lets the value be typed into a hidden text field laid over that value text. paint
 * records where it drew the value in valueBounds. mouseDown tests each press against that area and
 * opens the field when it falls inside. Return, escape, focus loss or a press elsewhere on the
 * control closes the field, and every one of them except escape applies the entry. While the field
 * is visible, paint leaves the value text out so that only the field shows there.
 */
#include "ScrewSlider.h"

#include "Colours.h"
#include "FontHelpers.h"

#include <cmath>

namespace
{
juce::Font screwFont()
{
    return SorvanelFonts::FontOptions (9.0f).withStyle ("Bold");
}

// Halves away from zero, like the value a user reads off the screw.
juce::String integerText (double value)
{
    return juce::String ((int) std::lround (value));
}
} // namespace

ScrewSlider::ScrewSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // There is no built-in text box: paint draws the value, and valueEditor is used to edit it.
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 100.0, 1.0);
    setValue (0.0, juce::dontSendNotification);
    // A double-click returns the screw to 0, the bottom of the default range.
    setDoubleClickReturnValue (true, 0.0);
    setWantsKeyboardFocus (true);

    valueEditor.setJustification (juce::Justification::centred);
    valueEditor.setFont (screwFont());
    valueEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff333333));
    valueEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    valueEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff666666));
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff888888));
    // The filter allows at most four digits and no sign or point, so the field can only hold a
    // non-negative whole number up to 9999; applyEditorValue then limits it to the range.
    valueEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (4, "0123456789"), true);
    valueEditor.addListener (this);
    valueEditor.setWantsKeyboardFocus (true);
    valueEditor.setSelectAllWhenFocused (true);
    // The field is added hidden; mouseDown shows it.
    addChildComponent (valueEditor);
}

ScrewSlider::~ScrewSlider()
{
    valueEditor.removeListener (this);
}

void ScrewSlider::resized()
{
    juce::Slider::resized();

    // This uses the same 70-pixel block that paint centres, whose value column starts 42 pixels
    // in. With a width of 100 the block starts at 15 and the field at 57, over the 28 by 12 area
    // of valueBounds.
    const auto x = (int) (((float) getWidth() - 70.0f) * 0.5f + 42.0f);
    const auto y = (int) ((float) getHeight() * 0.5f - 6.0f);
    valueEditor.setBounds (x, y, 28, 12);
}

void ScrewSlider::mouseDown (const juce::MouseEvent& e)
{
    // valueBounds stays empty until the first paint, so no press can open the field before then.
    if (valueBounds.contains (e.position))
    {
        valueEditor.setText (integerText (getValue()), juce::dontSendNotification);
        valueEditor.setVisible (true);
        valueEditor.grabKeyboardFocus();
        valueEditor.selectAll();
        // The repaint makes paint drop the value text under the field that is now visible.
        repaint();
        // Returning here keeps the press from reaching Slider, so opening the field does not start
        // a drag.
        return;
    }

    // A press elsewhere on the control while the field is open commits the entry before the drag
    // begins.
    if (valueEditor.isVisible())
        closeEditor (true);

    juce::Slider::mouseDown (e);
}

void ScrewSlider::applyEditorValue()
{
    const auto text = valueEditor.getText();

    if (text.isEmpty())
        return;

    // jlimit clamps the parsed number to the range, so "250" with a range of 0 to 100 becomes 100.
    // The notification is synchronous, so listeners see the change before this call returns.
    setValue (juce::jlimit (getMinimum(), getMaximum(), text.getDoubleValue()), juce::sendNotificationSync);
}

void ScrewSlider::closeEditor (bool apply)
{
    if (apply)
        applyEditorValue();

    valueEditor.setVisible (false);
    // The repaint draws the value text again now that the field is hidden.
    repaint();
}

void ScrewSlider::textEditorReturnKeyPressed (juce::TextEditor&)
{
    closeEditor (true);
}

void ScrewSlider::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    closeEditor (false);
}

void ScrewSlider::textEditorFocusLost (juce::TextEditor&)
{
    // Hiding the field takes its focus away, and the focus-loss message arrives after the field
    // was closed by escape, return or a press on the screw: only an open field applies here, or
    // escape would apply the entry after all.
    if (valueEditor.isVisible())
        closeEditor (true);
}

void ScrewSlider::paint (juce::Graphics& g)
{
    // The layout is a 70-pixel block centred in the component: the caption takes the first 22
    // pixels, the screw is centred 32 pixels in, and the value runs from 42 to 70.
    const float left = ((float) getWidth() - 70.0f) * 0.5f;
    const float cx = left + 32.0f;
    const float cy = (float) getHeight() * 0.5f;
    const auto range = getMaximum() - getMinimum();
    // p is the position within the range, from 0 to 1, and a zero range counts as 0 instead of
    // dividing by zero. With the default range of 0 to 100, a value of 25 gives 0.25.
    const float p = range > 0.0 ? (float) ((getValue() - getMinimum()) / range) : 0.0f;

    g.setFont (screwFont());

    // Caption with a dark offset copy underneath.
    g.setColour (juce::Colour (0x80000000));
    g.drawText (labelText, juce::Rectangle<float> (left + 0.5f, cy - 4.5f, 22.0f, 10.0f),
                juce::Justification::centredRight, false);
    g.setColour (SorvanelColours::captionText);
    g.drawText (labelText, juce::Rectangle<float> (left, cy - 5.0f, 22.0f, 10.0f), juce::Justification::centredRight,
                false);

    // Halo that grows with the setting.
    if (p > 0.01f)
    {
        // Both rings of the halo fade in with p; at p = 0.5 their alphas are 0.075 and 0.125.
        g.setColour (SorvanelColours::accent.withAlpha (0.15f * p));
        g.fillEllipse (cx - 12.6f, cy - 12.6f, 25.2f, 25.2f);
        g.setColour (SorvanelColours::accent.withAlpha (0.25f * p));
        g.fillEllipse (cx - 9.8f, cy - 9.8f, 19.6f, 19.6f);
    }

    // This is a shadow of the recess, offset 1 pixel right and 1.5 pixels down.
    g.setColour (juce::Colour (0x66000000));
    g.fillEllipse (cx - 6.0f, cy - 5.5f, 14.0f, 14.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a1a), cx, cy - 7.0f, juce::Colour (0xff404040), cx,
                                             cy + 7.0f, false));
    g.fillEllipse (cx - 7.0f, cy - 7.0f, 14.0f, 14.0f);

    juce::ColourGradient head (juce::Colour (0xffa0a0a0), cx - 3.6f, cy - 4.8f, juce::Colour (0xff505050), cx + 3.6f,
                               cy + 4.8f, true);
    head.addColour (0.3, juce::Colour (0xff909090));
    head.addColour (0.6, juce::Colour (0xff707070));
    g.setGradientFill (head);
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);

    juce::Path highlight;
    highlight.addCentredArc (cx, cy, 4.8f, 4.8f, 0.0f, -2.5f, -0.5f, true);
    g.setColour (juce::Colour (0x66ffffff));
    g.strokePath (highlight, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    {
        // The slot turns a quarter turn over the whole range.
        juce::Graphics::ScopedSaveState state (g);
        // At a value of 50 in 0 to 100, p = 0.5 and the slot turns by pi/4, or 45 degrees.
        // ScopedSaveState removes the rotation at the end of the block, so the rim and text drawn
        // after it stay upright.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * p * 0.5f, cx, cy));
        g.setColour (juce::Colour (0x99000000));
        g.fillRoundedRectangle (cx - 4.55f, cy - 0.46f, 9.1f, 2.52f, 1.008f);
        g.setColour (juce::Colour (0xff0a0a0a));
        g.fillRoundedRectangle (cx - 4.55f, cy - 1.26f, 9.1f, 2.52f, 1.008f);
        g.setColour (juce::Colour (0xff303030));
        g.fillRoundedRectangle (cx - 3.55f, cy + 0.252f, 7.1f, 0.756f, 0.504f);
    }

    g.setColour (juce::Colour (0xff606060));
    g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 0.5f);

    // While the field is open, valueBounds keeps the area from the last paint made with the field
    // closed.
    if (valueEditor.isVisible())
        return;

    // valueBounds is refreshed on every paint for mouseDown; resized places the field over this
    // same area.
    valueBounds = { left + 42.0f, cy - 6.0f, 28.0f, 12.0f };
    const auto text = integerText (getValue());

    if (p > 0.01f)
    {
        // The glow is two copies of the text, half a pixel left and right, whose strength grows
        // with p.
        g.setColour (SorvanelColours::accent.withAlpha (0.3f * p));
        g.drawText (text, valueBounds.translated (-0.5f, 0.0f), juce::Justification::centredLeft, false);
        g.drawText (text, valueBounds.translated (0.5f, 0.0f), juce::Justification::centredLeft, false);
    }

    g.setColour (juce::Colour (0x80000000));
    g.drawText (text, valueBounds.translated (0.5f, 0.5f), juce::Justification::centredLeft, false);
    // The text is light above the 1% threshold that also gates the halo, and grey otherwise.
    g.setColour (p > 0.01f ? SorvanelColours::lightText : juce::Colour (0xffa0a0a0));
    g.drawText (text, valueBounds, juce::Justification::centredLeft, false);
}
