#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The panel's shared palette: dark blue-grey with one accent colour. Colours that appear in a
    single drawing only stay as literals next to the shape they colour.
*/
namespace SorvanelColours
{
/** Values, focus, selection, carets and ticks. */
inline const juce::Colour accent { 0xff00a8ff };

/** Light text on readouts, value boxes and fields. */
inline const juce::Colour lightText { 0xffe0f0ff };

/** Caption text under the knobs and beside the screws. */
inline const juce::Colour captionText { 0xffc0d8f0 };

/** Readout and text-field faces run from top to bottom with this outline. */
inline const juce::Colour fieldTop { 0xff1a2535 };
inline const juce::Colour fieldBottom { 0xff2a3a50 };
inline const juce::Colour fieldOutline { 0xff4a5a70 };

/** The dark shade inside the top edge of fields and readouts. */
inline const juce::Colour fieldTopShadow { 0x40000000 };
} // namespace SorvanelColours
