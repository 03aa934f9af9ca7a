#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Levels over a render, one point per analysis window, for the --plot picture.
struct RenderTrace
{
    double secondsPerPoint = 0.01;
    std::vector<float> inputDb, gainDb, outputDb;
};

/** Draws input level, expander gain and output level over time. */
juce::Image drawRenderPlot (const RenderTrace& trace, int width, int height);
