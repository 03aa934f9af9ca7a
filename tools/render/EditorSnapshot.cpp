#include "EditorSnapshot.h"

juce::Image snapshotEditor (juce::AudioProcessor& processor, int width, int height)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return {};

    editor->setSize (width, height);
    // A few refresh ticks: the first lays the editor out, the next ones fetch the display data.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());
    return image;
}
