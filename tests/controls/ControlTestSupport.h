#pragma once

// Helpers for the control and look-and-feel tests: synthetic mouse events, rendering into images,
// pixel probes and the golden images under tests/controls/golden.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace ControlTest
{
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    juce::Point<float> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, downPosition.isOrigin() ? position : downPosition, now, clicks,
                             position != downPosition && ! downPosition.isOrigin());
}

/** Runs the message loop briefly, so posted messages (text editor key and focus events) arrive. */
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** An opaque image filled with `background`, drawn into by `draw`. */
inline juce::Image render (int width, int height, juce::Colour background,
                           const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

/** The component's painting (with its children) over `background`. */
inline juce::Image snapshot (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    return render (c.getWidth(), c.getHeight(), background,
                   [&c] (juce::Graphics& g) { c.paintEntireComponent (g, false); });
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline juce::Colour pixel (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

/** The point at `radius` from `centre` in the direction `angle` (radians clockwise from twelve o'clock). */
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

/** The largest difference of any channel between two colours. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** How many pixels of `area` satisfy `test`. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** A filmstrip of `frames` solid frames, frame i coloured by `colourOf (i)`. */
inline juce::Image solidFilmstrip (int frames, int frameSize, const std::function<juce::Colour (int)>& colourOf)
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour (colourOf (i));
        g.fillRect (0, i * frameSize, frameSize, frameSize);
    }
    return strip;
}

/** A solid image of one colour, for button faces. */
inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (colour);
    return image;
}

/**
    Compares `actual` with tests/controls/golden/<name>: at most `allowedFraction` of the pixels
    may differ by more than `levels` in a channel (pictures with text allow for other font
    rasterisers; pictures without text are held tight). With
    SORVANEL_UPDATE_GOLDEN=1 in the environment it (re)writes the golden file instead. On a mismatch
    the actual picture is written to the temporary folder and its path is part of the returned
    message; an empty message means the images match within the tolerance.
*/
juce::String compareWithGolden (const juce::Image& actual, const juce::String& name, int levels = 24,
                                float allowedFraction = 0.005f);
} // namespace ControlTest
