#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::installPresetBarHandlers() {}
void SorvanelExpanderAudioProcessorEditor::updatePresetComboBox() {}
void SorvanelExpanderAudioProcessorEditor::presetLoaded (const juce::String&) {}
void SorvanelExpanderAudioProcessorEditor::presetListChanged() {}
void SorvanelExpanderAudioProcessorEditor::savePreset() {}
void SorvanelExpanderAudioProcessorEditor::deleteCurrentPreset() {}
void SorvanelExpanderAudioProcessorEditor::showFactoryNameConflictAlert (const juce::String&) {}
void SorvanelExpanderAudioProcessorEditor::updateAbStatusLabel() {}
