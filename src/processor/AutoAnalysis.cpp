#include "PluginProcessor.h"

float SorvanelExpanderAudioProcessor::updateAutoMakeup (double, double)
{
    const float makeup = readParam (makeupGainParam, 0.0f);
    effectiveMakeupDb = makeup;
    return makeup;
}

void SorvanelExpanderAudioProcessor::runThresholdAnalysis (double) {}

void SorvanelExpanderAudioProcessor::startOrCancelThresholdAnalysis (bool) {}
