/*
 * Resolves each parameter id once into a pointer to the parameter object and a pointer to its raw
 * value. ParameterHandles builds one such handle per id it lists, in the members' declaration
 * order. Of the ids in paramids, greenCurveYOffset and clampWaveforms get no handle here.
 */
#include "ParameterHandles.h"

// The tree must already hold every id when this runs; the check is a debug assertion only.
ParameterHandle::ParameterHandle (juce::AudioProcessorValueTreeState& tree, const char* id)
    : param (tree.getParameter (id)), value (tree.getRawParameterValue (id))
{
    // Every id names a parameter of the layout; a typo here is a programming error.
    jassert (param != nullptr && value != nullptr);
}

void ParameterHandle::set (float valueInRange) const
{
    // set takes a value in the parameter's own range, while setValueNotifyingHost takes 0 to 1, so
    // the value is normalised first.
    param->setValueNotifyingHost (param->convertTo0to1 (valueInRange));
}

ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& tree)
    : threshold (tree, paramids::threshold),
      ratio (tree, paramids::ratio),
      attack (tree, paramids::attack),
      release (tree, paramids::release),
      hold (tree, paramids::hold),
      holdBypass (tree, paramids::holdBypass),
      knee (tree, paramids::knee),
      range (tree, paramids::range),
      physicsMode (tree, paramids::physicsMode),
      forceMultiplier (tree, paramids::forceMultiplier),
      damping (tree, paramids::damping),
      bpmSync (tree, paramids::bpmSync),
      bpmSyncMode (tree, paramids::bpmSyncMode),
      noteGrid (tree, paramids::noteGrid),
      bypass (tree, paramids::bypass),
      tilt (tree, paramids::tilt),
      makeupGain (tree, paramids::makeupGain),
      inputGain (tree, paramids::inputGain),
      outputGain (tree, paramids::outputGain),
      autoGain (tree, paramids::autoGain),
      mix (tree, paramids::mix),
      safety (tree, paramids::safety),
      stability (tree, paramids::stability),
      scHPF (tree, paramids::scHPF),
      oversampling (tree, paramids::oversampling),
      rangeOutputLink (tree, paramids::rangeOutputLink),
      autoThreshold (tree, paramids::autoThreshold),
      intAuto (tree, paramids::intAuto),
      lookahead (tree, paramids::lookahead)
{
}
