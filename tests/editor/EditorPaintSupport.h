#pragma once

#include "EditorTestSupport.h"
#include "controls/ControlTestSupport.h"

#include <functional>

// Pixel classes for the display's and meters' colours drawn over their dark backgrounds.
namespace PaintProbe
{
inline bool orange (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 70 && c.getGreen() < 190 && c.getBlue() < 90;
}
inline bool green (juce::Colour c)
{
    return c.getGreen() > 120 && c.getGreen() - c.getRed() > 40 && c.getGreen() - c.getBlue() > 40;
}
inline bool red (juce::Colour c)
{
    return c.getRed() > 120 && c.getGreen() < 80 && c.getBlue() < 80;
}
inline bool yellow (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() < 100;
}
inline bool blue (juce::Colour c)
{
    return c.getBlue() > 120 && c.getBlue() - c.getRed() > 60;
}
inline bool cyan (juce::Colour c)
{
    return c.getGreen() > 120 && c.getBlue() > 120 && c.getRed() < 90;
}
inline bool bright (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150;
}

/** An image of the given size, transparent, with `draw` painted into it. */
inline juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    return ControlTest::render (width, height, juce::Colours::transparentBlack, paint);
}

inline int count (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    return ControlTest::countPixels (image, area, [test] (juce::Colour c) { return test (c); });
}
} // namespace PaintProbe
