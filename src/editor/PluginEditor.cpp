#include "PluginEditor.h"

SorvanelExpanderAudioProcessorEditor::SorvanelExpanderAudioProcessorEditor (SorvanelExpanderAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setResizable (true, true);
    setResizeLimits (900, 720, 1350, 1080);
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio (1.25);
    setSize (900, 720);
}

SorvanelExpanderAudioProcessorEditor::~SorvanelExpanderAudioProcessorEditor() = default;

void SorvanelExpanderAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a2535));
    g.setColour (juce::Colour (0xffe0f0ff));
    g.drawFittedText (processorRef.getName(), getLocalBounds(), juce::Justification::centred, 1);
}

void SorvanelExpanderAudioProcessorEditor::resized() {}
