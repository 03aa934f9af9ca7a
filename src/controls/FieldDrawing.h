#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The metallic text-field look shared by the knobs' value-box editors and the tempo field. */
namespace FieldDrawing
{
/** The 0xff1a2535 to 0xff2a3a50 rounded face with a dark line inside its top edge. */
void fillBackground (juce::Graphics& g, int width, int height);

/** An accent outline while the field (or a child) has the keyboard focus, a grey-blue one otherwise. */
void drawOutline (juce::Graphics& g, int width, int height, const juce::Component& field);
} // namespace FieldDrawing
