#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::drawExpansionCurve (juce::Graphics&, juce::Rectangle<float>) {}
float SorvanelExpanderAudioProcessorEditor::calculateKneeExpansion (float inputDb, float, float, float, float) const { return inputDb; }
void SorvanelExpanderAudioProcessorEditor::drawInputMeter (juce::Graphics&, juce::Rectangle<float>) {}
void SorvanelExpanderAudioProcessorEditor::drawMeter (juce::Graphics&, juce::Rectangle<float>, float) {}
