/*
 * Connects the editor's preset bar to the preset library reached through bridge.presets(). The
 * handlers set in installPresetBarHandlers turn combo box choices, previous/next steps, save,
 * delete and A/B presses into library calls. updatePresetComboBox rebuilds the list from the
 * library, and presetLoaded and presetListChanged keep it in step when the library reports
 * changes. Every dialog goes through showPresetDialog, which keeps it alive until its callback has
 * run, so saving can chain an overwrite confirmation and a factory-name alert. A/B mode keeps the
 * slot the editor shows in currentAbSlot and mirrors it in the status label.
 */
#include "PluginEditor.h"

namespace
{
const juce::Colour abOnColour { 0xff4a9eff }, abOffColour { 0xff555555 };
const juce::Colour slotAColour { 0xff00ff00 }, slotBColour { 0xffffff00 };

juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

void saveUnderName (PresetManager& library, SorvanelExpanderAudioProcessorEditor& editor, const juce::String& name)
{
    // A failed write (2) stays silent; a factory name is refused with an explanation.
    if (library.savePreset (name) == PresetManager::factoryNameConflict)
        editor.showFactoryNameConflictAlert (name);
}
} // namespace

void SorvanelExpanderAudioProcessorEditor::installPresetBarHandlers()
{
    // Presets are loaded by the text shown, not by item id. Empty text, as after a clear, loads
    // nothing.
    presetComboBox.onChange = [this]
    {
        const auto name = presetComboBox.getText();
        if (name.isNotEmpty())
            bridge.presets().loadPreset (name);
    };
    previousPresetButton.onClick = [this] { stepPreset (false); };
    nextPresetButton.onClick = [this] { stepPreset (true); };
    savePresetButton.onClick = [this] { savePreset(); };
    deletePresetButton.onClick = [this] { deleteCurrentPreset(); };
    abCompareButton.onClick = [this] { toggleAbMode(); };
    abSwapButton.onClick = [this] { swapAbSlots(); };
}

//==================================================================================================
void SorvanelExpanderAudioProcessorEditor::updatePresetComboBox()
{
    auto& library = bridge.presets();
    // Cleared without notification so that rebuilding the list does not fire onChange and reload a
    // preset.
    presetComboBox.clear (juce::dontSendNotification);

    juce::StringArray categories;
    for (const auto& preset : library.presets)
        categories.addIfNotAlreadyThere (preset.category, false);
    categories.sort (false); // plain code-point order: "Factory" before "User"

    // Ids start at 1 because a ComboBox treats id 0 as no item. They keep counting across
    // categories.
    int nextId = 1;
    for (const auto& category : categories)
    {
        // Factory names keep the library's order and come first, then user names sorted without
        // regard to case. For example, factory "Zed", "Alpha" and user "b", "a" list as Zed,
        // Alpha, a, b.
        juce::StringArray names, userNames;
        for (const auto& preset : library.presets)
            if (preset.category == category && preset.name.isNotEmpty())
                (preset.isFactory ? names : userNames).add (preset.name);

        userNames.sort (true);
        names.addArray (userNames);
        // A category whose presets all have empty names gets no heading.
        if (names.isEmpty())
            continue;

        presetComboBox.addSectionHeading (category);
        for (const auto& name : names)
            presetComboBox.addItem (name, nextId++);
    }

    const auto current = library.getCurrentPresetName();
    // Shown without notification so that displaying the current name does not load it again.
    if (current.isNotEmpty())
        presetComboBox.setText (current, juce::dontSendNotification);
}

void SorvanelExpanderAudioProcessorEditor::presetLoaded (const juce::String& presetName)
{
    presetComboBox.setText (presetName, juce::dontSendNotification);
}

void SorvanelExpanderAudioProcessorEditor::presetListChanged() { updatePresetComboBox(); }

void SorvanelExpanderAudioProcessorEditor::stepPreset (bool forward)
{
    // The library's own list order, not the combo box's.
    auto& library = bridge.presets();
    const int size = library.presets.size();
    if (size == 0)
        return;

    const auto current = library.getCurrentPresetName();
    int index = -1;
    // If names repeat, the first match in the list wins.
    for (int i = 0; i < size && index < 0; ++i)
        if (library.presets.getReference (i).name == current)
            index = i;

    int target = 0;
    if (forward)
        target = index < 0 ? 0 : (index + 1) % size;
    else
        target = index < 0 ? ((size - 2) % size + size) % size : (index - 1 + size) % size;

    const auto name = library.presets.getReference (target).name; // a copy: loading may rebuild the list
    library.loadPreset (name);
}

//==================================================================================================
void SorvanelExpanderAudioProcessorEditor::showPresetDialog (std::unique_ptr<juce::AlertWindow> dialog,
                                                             std::function<void (int, juce::AlertWindow&)> onResult)
{
    // presetDialogs takes ownership of the released window. For this reason enterModalState is
    // told not to delete it when dismissed (its last argument is false).
    auto* window = presetDialogs.add (dialog.release());

    // The callback runs after the dialog has left its modal state; the editor may have closed in
    // the meantime, which destroys the dialog and leaves nothing to do.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [editor = juce::Component::SafePointer<SorvanelExpanderAudioProcessorEditor> (this),
             safeWindow = juce::Component::SafePointer<juce::AlertWindow> (window),
             onResult = std::move (onResult)] (int result)
            {
                if (editor == nullptr || safeWindow == nullptr)
                    return;

                onResult (result, *safeWindow);

                // onResult can run any code, such as opening a second dialog, so both pointers are
                // checked again. Only then is the window removed from presetDialogs, which deletes
                // it.
                if (editor != nullptr && safeWindow != nullptr)
                    editor->presetDialogs.removeObject (safeWindow.getComponent());
            }),
        false);
}

void SorvanelExpanderAudioProcessorEditor::savePreset()
{
    auto dialog = std::make_unique<juce::AlertWindow> ("Save Preset", "Enter preset name:",
                                                       juce::MessageBoxIconType::NoIcon, this);
    // The field starts with the current preset's name, so saving without editing leads to the
    // overwrite question.
    dialog->addTextEditor ("name", bridge.presets().getCurrentPresetName(), juce::String());
    dialog->addButton ("Save", 1);
    dialog->addButton ("Cancel", 0);

    showPresetDialog (std::move (dialog),
                      [this] (int result, juce::AlertWindow& window)
                      {
                          if (result != 1)
                              return;

                          const auto name = window.getTextEditorContents ("name");
                          // An empty name closes the dialog without saving or any message.
                          if (name.isEmpty())
                              return;

                          // The library is read again: it may have changed while the dialog was open.
                          if (! bridge.presets().getAllPresetNames().contains (name))
                          {
                              saveUnderName (bridge.presets(), *this, name);
                              return;
                          }

                          // A factory name also reaches this question. Confirming it then gets
                          // factoryNameConflict from savePreset and shows the alert.
                          auto confirm = std::make_unique<juce::AlertWindow> (
                              "Overwrite Preset",
                              "Preset " + quoted (name) + " already exists.\nDo you want to overwrite it?",
                              juce::MessageBoxIconType::WarningIcon, this);
                          confirm->addButton ("Overwrite", 1);
                          confirm->addButton ("Cancel", 0);
                          showPresetDialog (std::move (confirm),
                                            [this, name] (int answer, juce::AlertWindow&)
                                            {
                                                if (answer == 1)
                                                    saveUnderName (bridge.presets(), *this, name);
                                            });
                      });
}

void SorvanelExpanderAudioProcessorEditor::showFactoryNameConflictAlert (const juce::String& name)
{
    auto dialog = std::make_unique<juce::AlertWindow> (
        "Cannot Save Preset",
        "Cannot save preset with name " + quoted (name)
            + " because it conflicts with a factory preset name.\n\nPlease choose a different name.",
        juce::MessageBoxIconType::WarningIcon, this);
    dialog->addButton ("OK", 1);
    // The callback does nothing: pressing OK only needs showPresetDialog to remove the window.
    showPresetDialog (std::move (dialog), [] (int, juce::AlertWindow&) {});
}

void SorvanelExpanderAudioProcessorEditor::deleteCurrentPreset()
{
    const auto name = bridge.presets().getCurrentPresetName();
    // With no current preset, no dialog opens.
    if (name.isEmpty())
        return;

    auto dialog = std::make_unique<juce::AlertWindow> ("Delete Preset",
                                                       "Are you sure you want to delete " + quoted (name) + "?",
                                                       juce::MessageBoxIconType::WarningIcon, this);
    dialog->addButton ("Delete", 1);
    dialog->addButton ("Cancel", 0);

    showPresetDialog (std::move (dialog),
                      [this, name] (int result, juce::AlertWindow&)
                      {
                          // Factory presets, unknown names and names that would address a file
                          // outside the User folder delete nothing; a deletion rescans and notifies.
                          if (result == 1)
                              bridge.presets().deleteUserPreset (name);
                      });
}

//==================================================================================================
void SorvanelExpanderAudioProcessorEditor::toggleAbMode()
{
    // The editor's own flag chooses the branch. The library's A/B state is not consulted here.
    abModeEnabled = ! abModeEnabled;
    auto& library = bridge.presets();

    if (abModeEnabled)
    {
        library.beginAbComparison();

        abCompareButton.setToggleState (true, juce::dontSendNotification);
        abCompareButton.setColour (juce::TextButton::buttonColourId, abOnColour);
        // A toggled-on button is drawn with its "on" colour, so the blue goes there as well.
        abCompareButton.setColour (juce::TextButton::buttonOnColourId, abOnColour);
        abSwapButton.setVisible (true);
        abStatusLabel.setVisible (true);
        // A new comparison always starts by showing slot 0, labelled A.
        currentAbSlot = 0;
        updateAbStatusLabel();
    }
    else
    {
        library.endAbComparison();

        abCompareButton.setToggleState (false, juce::dontSendNotification);
        abCompareButton.setColour (juce::TextButton::buttonColourId, abOffColour);
        abSwapButton.setVisible (false);
        abStatusLabel.setVisible (false);
    }

    resized(); // the swap button and status label take their places only in A/B mode
}

void SorvanelExpanderAudioProcessorEditor::swapAbSlots()
{
    auto& library = bridge.presets();
    if (! library.getAbState().active)
        return;

    // The library returns the slot it now shows, and that value becomes currentAbSlot for the
    // label and the next swap.
    currentAbSlot = library.swapAbSlots (currentAbSlot);
    updateAbStatusLabel();
}

void SorvanelExpanderAudioProcessorEditor::updateAbStatusLabel()
{
    const auto& ab = bridge.presets().getAbState();
    // While the library reports no active comparison, the label keeps its previous text.
    if (! ab.active)
        return;

    // Any nonzero slot is shown as B.
    const bool showingB = currentAbSlot != 0;
    abStatusLabel.setText (showingB ? "B: " + ab.slotBName : "A: " + ab.slotAName, juce::dontSendNotification);
    abStatusLabel.setColour (juce::Label::textColourId, showingB ? slotBColour : slotAColour);
}
