#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Small drawing tools shared by the artwork: noise textures, per-pixel shading and a stroke font
// (letters drawn as paths, so the images never depend on which fonts a machine has).
namespace ArtTools
{
/** A transparent ARGB image. */
juce::Image blankImage (int width, int height);

/** Adds horizontally brushed noise to the opaque pixels of `area`; strengths are in 0..1 of full scale. */
void addBrushedNoise (juce::Image& image, juce::Rectangle<int> area, juce::int64 seed, float rowStrength,
                      float streakStrength, float grainStrength, int streakLength);

/**
    Fills each pixel of `area` with shade (x, y) sampled on a 4 x 4 grid inside the pixel and
    averaged (premultiplied), so edges that the shader draws come out antialiased.
*/
void shadePixels (juce::Image& image, juce::Rectangle<int> area,
                  const std::function<juce::Colour (float x, float y)>& shade);

/** Composites `top` over the pixel at (x, y) of an image's bitmap data. */
void blendPixel (juce::Image::BitmapData& data, int x, int y, juce::Colour top);

/** The logo's waveform from `left` to `right` around `baseline`: a sine of the given period whose
    amplitude grows from `quiet` by up to `growth` (upward expansion), sampled every `step`. */
juce::Path expandingWave (float left, float right, float baseline, float quiet, float growth, float period, float step);

/** Strokes the waveform as the logo does: a soft halo, the accent line and a bright core. */
void strokeGlowingWave (juce::Graphics& g, const juce::Path& wave, float halo, float line, float core);

/** The outline of `text` in the stroke font, letters `height` high from (x, y), stroked `weight` wide. */
juce::Path strokeText (const juce::String& text, float x, float y, float height, float weight, float tracking);

/** The width that strokeText covers for this text (without the stroke's own half width). */
float strokeTextWidth (const juce::String& text, float height, float tracking);
} // namespace ArtTools
