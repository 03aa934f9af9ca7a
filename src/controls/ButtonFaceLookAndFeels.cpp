/*
 * Paints buttons from images instead of drawn shapes and text. ButtonFaces keeps entries that tie
 * an install key to the button text they serve and to off, on and hover images. Each look-and-feel
 * owns one, registers its keys in its constructor, forwards setImages to it and hands every
 * background paint to draw, while its own text drawing paints nothing. An entry must be added
 * before setImages can fill it, and draw finds it by the button's current text.
 */
#include "ButtonFaceLookAndFeels.h"

void ButtonFaces::addKey (const juce::String& installKey, const juce::String& buttonText)
{
    // Faces start empty, so draw paints nothing for this entry until setImages supplies them.
    entries.push_back ({ installKey, buttonText, {} });
}

void ButtonFaces::setImages (const juce::String& installKey, const juce::Image& off, const juce::Image& on,
                             const juce::Image& hover)
{
    // Every entry with the key is updated; an unknown key changes nothing.
    for (auto& entry : entries)
        if (entry.installKey == installKey)
            entry.faces = { off, on, hover };
}

void ButtonFaces::draw (juce::Graphics& g, juce::Button& button, bool shouldDrawButtonAsHighlighted) const
{
    const auto text = button.getButtonText();

    for (const auto& entry : entries)
    {
        if (entry.buttonText != text)
            continue;

        const auto& set = entry.faces;
        // The toggled-on face wins over hover; an invalid face ends the draw without trying later
        // entries, and a button whose text matches no entry gets nothing.
        const auto& face = button.getToggleState() ? set.on : (shouldDrawButtonAsHighlighted ? set.hover : set.off);

        if (! face.isValid())
            return;

        const auto w = (float) button.getWidth();
        const auto h = (float) button.getHeight();
        const auto iw = (float) face.getWidth();
        const auto ih = (float) face.getHeight();
        // Scaled to fit whole and then centred: a 100 x 40 button and a 200 x 100 image give s =
        // min (0.5, 0.4) = 0.4, an 80 x 40 image placed 10 pixels in from the left.
        const float s = juce::jmin (w / iw, h / ih);

        g.setOpacity (1.0f);
        g.drawImageTransformed (face,
                                juce::AffineTransform::scale (s).translated ((w - iw * s) / 2.0f, (h - ih * s) / 2.0f));
        return;
    }
}

//==================================================================================================
CircularButtonLookAndFeel::CircularButtonLookAndFeel()
{
    for (const auto* key : { "N", "T", "D" })
        faces.addKey (key, key);
}

void CircularButtonLookAndFeel::setImages (const juce::String& key, const juce::Image& off, const juce::Image& on,
                                           const juce::Image& hover)
{
    faces.setImages (key, off, on, hover);
}

void CircularButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                      bool shouldDrawButtonAsHighlighted, bool)
{
    faces.draw (g, button, shouldDrawButtonAsHighlighted);
}

void CircularButtonLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The face carries the letter.
}

//==================================================================================================
ToggleButtonLookAndFeel::ToggleButtonLookAndFeel()
{
    faces.addKey ("BYPASS", "BYPASS");
    // Install key and text differ here: images set for AUTOGAIN appear on the button reading AUTO
    // GAIN.
    faces.addKey ("AUTOGAIN", "AUTO GAIN");
    faces.addKey ("NOTEGRID", "NOTE GRID");
    faces.addKey ("OVERSAMP", "OVERSAMP");
}

void ToggleButtonLookAndFeel::setImages (const juce::String& key, const juce::Image& off, const juce::Image& on,
                                         const juce::Image& hover)
{
    faces.setImages (key, off, on, hover);
}

void ToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool)
{
    faces.draw (g, button, shouldDrawButtonAsHighlighted);
}

void ToggleButtonLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The face carries the symbol; the caption label beside the switch names it.
}
