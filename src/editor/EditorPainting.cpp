#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff232d48));
}
