#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SorvanelExpanderAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit SorvanelExpanderAudioProcessorEditor (SorvanelExpanderAudioProcessor&);
    ~SorvanelExpanderAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    SorvanelExpanderAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvanelExpanderAudioProcessorEditor)
};
