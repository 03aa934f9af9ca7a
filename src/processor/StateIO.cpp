#include "PluginProcessor.h"
#include "InputGuard.h"

void SorvanelExpanderAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SorvanelExpanderAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! inputguard::isSafeToParseBinary (data, sizeInBytes))
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (inputguard::withoutNonFiniteValues (juce::ValueTree::fromXml (*xml)));
}
