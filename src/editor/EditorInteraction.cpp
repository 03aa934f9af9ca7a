#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}
void SorvanelExpanderAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}
void SorvanelExpanderAudioProcessorEditor::mouseUp (const juce::MouseEvent&) {}
void SorvanelExpanderAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent&) {}
void SorvanelExpanderAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
bool SorvanelExpanderAudioProcessorEditor::keyPressed (const juce::KeyPress&) { return false; }
void SorvanelExpanderAudioProcessorEditor::toggleWaveformFreeze() {}
