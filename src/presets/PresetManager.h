#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SorvanelExpanderAudioProcessor;

/**
    The preset library: the sixteen compiled-in factory presets and the user presets stored as
    ".svpreset" files in the user's application-data folder. It loads presets into the processor's
    parameter tree, saves the tree as user preset files, moves presets of the old folder layout
    over, remembers the current preset name, tells listeners (the editor) about changes and keeps
    the A/B comparison record the editor drives.

    Everything here runs on the message thread, except that a host may read the current preset
    name from its own thread while saving the plug-in state.
*/
class PresetManager
{
public:
    /** One entry of the list. */
    struct Preset
    {
        juce::String name;     // display name and lookup key
        juce::String category; // "Factory", "User" or a file's own category
        juce::ValueTree state; // a complete parameter tree of type SorvanelExpander
        bool isFactory = false;
        juce::StringArray clampedValues; // values the file held outside their parameter's range, or not as numbers
        juce::File file;                 // a user preset's file; none for a factory preset
        juce::String nameInFile;         // the name the file carries, when it is listed under its file name instead
    };

    /** A file in the User folder that the last scan left out, and why. */
    struct RefusedFile
    {
        juce::File file;
        juce::String reason;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetLoaded (const juce::String& presetName) = 0;
        virtual void presetListChanged() = 0;
    };

    /** The A/B comparison record; never saved anywhere. */
    struct AbTestState
    {
        juce::ValueTree slotAState;
        juce::ValueTree slotBState;
        juce::String slotAName;
        juce::String slotBName;
        bool hasSlotA = false;
        bool hasSlotB = false;
        bool active = false;
        int currentSlot = 0; // 0 = A, 1 = B
    };

    static constexpr int numFactoryPresetValues = 26;
    static constexpr int numEmbeddedFactoryPresets = 16;

    /** One compiled-in factory preset; values follow factoryPresetParameterIds. */
    struct EmbeddedFactoryPreset
    {
        const char* name;
        const char* category;
        float values[numFactoryPresetValues];
    };

    static const EmbeddedFactoryPreset embeddedFactoryPresets[numEmbeddedFactoryPresets];
    static const char* const factoryPresetParameterIds[numFactoryPresetValues];

    /** Results of savePreset. */
    enum SaveResult
    {
        presetSaved = 0,
        factoryNameConflict = 1,
        nothingWritten = 2
    };

    static constexpr const char* presetFileExtension = ".svpreset";

    /** The longest name (in UTF-8 bytes) whose file, and the temporary file written beside it
        ("<name>_temp<8 hex digits>.svpreset" plus a counter), fit the usual 255-byte file-name
        limit. */
    static constexpr size_t maxPresetNameBytes = 255 - 9 - 5 - 8 - 3;

    static constexpr const char* userCategory = "User";
    static constexpr const char* factoryCategory = "Factory";
    static constexpr const char* presetFormatVersion = "2.8.77";

    //==============================================================================================
    /** Creates the folders, copies legacy presets over, scans the User folder and adds the
        factory presets (user presets first in the list, then the factory ones). */
    PresetManager (juce::AudioProcessorValueTreeState& parameters, SorvanelExpanderAudioProcessor& processor);
    ~PresetManager();

    /** Rebuilds the user part of the list from the User folder; factory entries move to the front.

        Every name is listed once. Factory names are reserved, and a user file takes the name it
        carries only while that name is free: files whose name is their own file name claim it
        first (saving under a name writes that file), the others follow in file-name order. A
        file whose name is taken is listed under its file name (nameInFile keeps the one it
        carries) when that is free, and refused with the reason otherwise. */
    void scanForPresets();

    /** Appends one factory preset built from a compiled-in record. */
    void addEmbeddedFactoryPreset (const EmbeddedFactoryPreset& preset);

    /** Writes the current parameter values as a user preset file. Returns presetSaved (0),
        factoryNameConflict (1: nothing written) or nothingWritten (2: unsafe name or the
        write failed). On success the list is rescanned, the name becomes current and listeners
        hear presetListChanged() then presetLoaded (name). */
    int savePreset (const juce::String& name);

    /** Installs a copy of the first preset of that exact name; parameters the preset has no value
        for keep their current values. False (and no change) when there is no such preset. */
    bool loadPreset (const juce::String& name);

    /** Reads a preset file from anywhere (links followed) with the checks the library's own files
        get, and installs it as loadPreset does; the list is left as it is. Returns why the file
        was refused, or an empty string when it was loaded; `notes` receives what a loaded file's
        values needed (the Preset's clampedValues). */
    juce::String loadPresetFile (const juce::File& file, juce::StringArray& notes);

    /** Deletes the file of the first user preset of that exact name. Refuses (false) factory
        presets, unknown names and names that do not address a file inside the User folder. When
        the deletion succeeds (a missing file counts as deleted) the list is rescanned and
        listeners hear presetListChanged(). The current preset name is left as it is. */
    bool deleteUserPreset (const juce::String& name);

    /** The files the last scan left out: not regular files, too large, not a preset document,
        shaped in ways the XML reader cannot take safely, or carrying a name that is taken and
        named as a file after a name that is taken too. */
    const juce::Array<RefusedFile>& getRefusedFiles() const noexcept { return refusedFiles; }

    /** Factory names in list order, then user names sorted ignoring case. */
    juce::StringArray getAllPresetNames() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** For the editor's A/B switch, which installs slots itself. */
    void notifyPresetLoaded (const juce::String& presetName);
    void notifyPresetListChanged();

    /** The name of the preset last loaded or saved; safe to call from any thread. */
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& newName);

    //==============================================================================================
    static juce::File getUserPresetFolder();
    static juce::File getFactoryPresetFolder();
    static juce::File getLegacyUserPresetFolder();
    static juce::File getLegacyFactoryPresetFolder();

    /** The folder holding the User and Factory folders; links in them may point only inside it. */
    static juce::File getPresetRootFolder();

    /** True when name + ".svpreset" is one file name this platform can hold, so that the file
        stays inside the User folder (no separators, no "." or "..", no control characters, at
        most maxPresetNameBytes). */
    static bool isSafePresetName (const juce::String& name);

    /** The user preset file for a name, or an invalid File when the name is not safe. */
    static juce::File getUserPresetFile (const juce::String& name);

    //==============================================================================================
    juce::AudioProcessorValueTreeState& parameters;
    juce::Array<Preset> presets;
    AbTestState abTestState;

    //==============================================================================================
    // A/B comparison (message thread).

    /** Slot A takes the current settings, under the current preset's name; slot B is empty. */
    void beginAbComparison();

    /** Both slots are forgotten; the settings stay as they are. */
    void endAbComparison();

    /** Shows the other slot than `shownSlot` (0 A, 1 B) and returns the slot shown now. The first
        move to B stores the current settings in B. A slot's own tree becomes the live one, so
        later changes stay in it. */
    int swapAbSlots (int shownSlot);

    const AbTestState& getAbState() const noexcept { return abTestState; }

private:
    void activateAbSlot (int slot);
    void migrateLegacyFolder (const juce::File& legacyFolder, const juce::File& targetFolder);
    juce::String readPresetFile (const juce::File& file, Preset& preset, bool fromAnywhere = false);
    int findPreset (const juce::String& name, bool userOnly) const;
    juce::ValueTree withUnsetParametersKept (const juce::ValueTree& presetState);

    SorvanelExpanderAudioProcessor& processor;

    // The host's state save reads the name from its own thread while the editor may change it.
    juce::SpinLock currentPresetNameLock;
    juce::String currentPresetName;

    juce::Array<RefusedFile> refusedFiles;

    juce::ListenerList<Listener> listeners;
    juce::CriticalSection presetLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
