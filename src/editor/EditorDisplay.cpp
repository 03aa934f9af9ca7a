#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::drawWaveform (juce::Graphics&, juce::Rectangle<float>) {}
