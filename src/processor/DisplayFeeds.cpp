#include "PluginProcessor.h"

void SorvanelExpanderAudioProcessor::writeDisplayPoints (const juce::AudioBuffer<float>&) {}

void SorvanelExpanderAudioProcessor::getWaveformData (std::vector<float>& destination, int)
{
    destination.assign (1024, 0.0f);
}

void SorvanelExpanderAudioProcessor::getExpanderGainData (std::vector<float>& destination, int)
{
    destination.assign (1024, 0.0f);
}

void SorvanelExpanderAudioProcessor::updateKneeGlow() {}
