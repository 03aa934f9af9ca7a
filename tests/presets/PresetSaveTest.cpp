// Saving and deleting user presets: the file written, the refusals, the notifications.

#include "PresetTestSupport.h"

#include <cmath>

using PresetSave = PresetFolderTest;

namespace
{
// Returns the value of the first PARAM child with the given id. It returns NaN when there is none,
// which fails any EXPECT_NEAR, so a missing parameter cannot pass.
double paramValue (const juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child->getDoubleAttribute ("value");
    return std::nan ("");
}
} // namespace

TEST_F (PresetSave, AFactoryNameIsRefusedCaseSensitively)
{
    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);
    const auto before = filesUnderHome();

    // An exact factory name is refused with factoryNameConflict: no file, no event, no current
    // name, and the list stays at the 16 factory entries.
    EXPECT_EQ (lib.savePreset ("01 Default"), PresetManager::factoryNameConflict);
    EXPECT_EQ (filesUnderHome(), before);
    EXPECT_TRUE (listener.events.isEmpty());
    EXPECT_TRUE (lib.getCurrentPresetName().isEmpty());
    EXPECT_EQ (lib.presets.size(), 16);

    // A name that differs from a factory name only in case is accepted and saved as a user file.
    EXPECT_EQ (lib.savePreset ("01 default"), PresetManager::presetSaved);
    EXPECT_TRUE (userFolder().getChildFile ("01 default.svpreset").existsAsFile());
    EXPECT_EQ (userNames(), juce::StringArray ("01 default"));

    lib.removeListener (&listener);
}

TEST_F (PresetSave, WritesTheCurrentValuesInTheFileFormatAndNotifiesInOrder)
{
    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);

    // Changed through the parameter only: the tree has not caught up yet.
    setParam ("threshold", -12.3f);
    setParam ("mix", 42.0f);
    // The host and manual tempos differ, so the file shows which one savedBPM records: the host's
    // 133.5.
    processor().getTempo().setHostBpm (133.5);
    processor().getTempo().setManualBpm (90.0);

    ASSERT_EQ (lib.savePreset ("My Preset"), PresetManager::presetSaved);

    // The list-changed event arrives before the loaded event for the new name.
    EXPECT_EQ (listener.events, (juce::StringArray { "list", "loaded:My Preset" }));
    EXPECT_EQ (lib.getCurrentPresetName(), "My Preset");

    const auto file = userFolder().getChildFile ("My Preset.svpreset");
    const auto text = file.loadFileAsString();
    // The file starts with the XML declaration and a blank line, both ending in CR LF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SorvanelExpander"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')); // every line ends in CR LF

    const auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("SorvanelExpander"));

    const juce::StringArray expectedOrder { "presetName", "category", "version", "isFactory", "savedBPM" };
    // Exactly these five attributes: unlike the saved processor state, a preset file carries no
    // pluginVersion.
    ASSERT_EQ (root->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), expectedOrder[i]);

    EXPECT_EQ (root->getStringAttribute ("presetName"), "My Preset");
    EXPECT_EQ (root->getStringAttribute ("category"), "User");
    EXPECT_EQ (root->getStringAttribute ("version"), "2.8.77");
    EXPECT_EQ (root->getStringAttribute ("isFactory"), "0");
    EXPECT_EQ (root->getDoubleAttribute ("savedBPM"), 133.5);

    // The file holds one PARAM child per plugin parameter.
    EXPECT_EQ (root->getNumChildElements(), SorvanelExpanderAudioProcessor::numPluginParameters);
    // A tolerance is needed because the value passes through a float.
    EXPECT_NEAR (paramValue (*root, "threshold"), -12.3, 1e-5);
    EXPECT_NEAR (paramValue (*root, "mix"), 42.0, 1e-5);

    // The new user entry is appended after the 16 factory entries.
    ASSERT_EQ (lib.presets.size(), 17);
    const auto& entry = lib.presets.getLast();
    EXPECT_EQ (entry.name, "My Preset");
    EXPECT_EQ (entry.category, "User");
    EXPECT_FALSE (entry.isFactory);

    lib.removeListener (&listener);
}

TEST_F (PresetSave, SavingAnExistingUserNameReplacesItsFile)
{
    auto& lib = library();

    setParam ("threshold", -10.0f);
    ASSERT_EQ (lib.savePreset ("Mine"), PresetManager::presetSaved);
    setParam ("threshold", -20.0f);
    ASSERT_EQ (lib.savePreset ("Mine"), PresetManager::presetSaved);

    EXPECT_EQ (userNames(), juce::StringArray ("Mine"));
    // Saving the same name twice leaves one user entry and 17 names in all, not a duplicate.
    EXPECT_EQ (lib.getAllPresetNames().size(), 17);

    const auto files = userFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1); // no temporary file left beside it
    const auto root = juce::XmlDocument::parse (files.getFirst());
    ASSERT_NE (root, nullptr);
    EXPECT_NEAR (paramValue (*root, "threshold"), -20.0, 1e-5);
}

TEST_F (PresetSave, NamesThatLeaveTheUserFolderOrCannotBeAFileNameWriteNothing)
{
    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);
    lib.setCurrentPresetName ("Before");

    // A sibling of this test's home folder, given as an absolute path name; saving to it would
    // land outside the user folder.
    const auto outside = suiteHome.getChildFile ("escaped-" + home.getFileName());
    // One byte over the limit.
    const auto tooLong = juce::String::repeatedString ("x", (int) PresetManager::maxPresetNameBytes + 1);
    // Each repeat is a two-byte UTF-8 sequence. This name is refused while the same sequence
    // repeated maxPresetNameBytes / 2 times is accepted later, so the limit counts bytes, not
    // characters.
    const auto tooLongInBytes = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), 116);
    const juce::String unsafe[] = { "../Escape",   "..",        ".",          "sub/Name",   "../../../../Escape",
                                    outside.getFullPathName(),  "back\\slash", "tab\tname", "line\nbreak",
                                    juce::String(), tooLong,    tooLongInBytes };

    const auto before = filesUnderHome();

    for (const auto& name : unsafe)
    {
        // All three entry points must refuse each name: the name check, the file lookup (an empty
        // File) and the save (nothingWritten).
        EXPECT_FALSE (PresetManager::isSafePresetName (name)) << name;
        EXPECT_EQ (PresetManager::getUserPresetFile (name), juce::File()) << name;
        EXPECT_EQ (lib.savePreset (name), PresetManager::nothingWritten) << name;
    }

    EXPECT_EQ (filesUnderHome(), before);
    // Nothing appears beside the outside path either, with the preset extension added.
    EXPECT_FALSE (outside.withFileExtension (".svpreset").exists());
    EXPECT_TRUE (listener.events.isEmpty());
    EXPECT_EQ (lib.getCurrentPresetName(), "Before");
    EXPECT_EQ (lib.presets.size(), 16);

    lib.removeListener (&listener);
}

TEST_F (PresetSave, UnusualButSingleFileNamesAreSavedUnchanged)
{
    auto& lib = library();

    // Each name has dots, spaces, punctuation or non-ASCII text, but still names a single file
    // inside the user folder. The two long names sit exactly at the byte limit.
    const juce::String names[] = {
        "~Tilde",
        "Kick..Snare",
        "..Dots",
        " spaced ",
        "Kick #2 (tight); v1.0",
        juce::String::fromUTF8 ("\xc3\x9c" "bersteuert \xe6\x97\xa5\xe6\x9c\xac"),
        juce::String::repeatedString ("x", (int) PresetManager::maxPresetNameBytes),
        juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), (int) PresetManager::maxPresetNameBytes / 2),
    };

    for (const auto& name : names)
    {
        EXPECT_TRUE (PresetManager::isSafePresetName (name)) << name;
        ASSERT_EQ (lib.savePreset (name), PresetManager::presetSaved) << name;

        const auto file = PresetManager::getUserPresetFile (name);
        EXPECT_EQ (file.getParentDirectory(), userFolder()) << name;
        // The file name is the preset name unchanged, plus the extension.
        EXPECT_EQ (file.getFileName(), name + ".svpreset") << name;
        EXPECT_TRUE (file.existsAsFile()) << name;
        EXPECT_TRUE (lib.getAllPresetNames().contains (name)) << name;
    }

    // One file per name, so no two of these names collapse onto the same file.
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles), (int) std::size (names));
}

TEST_F (PresetSave, AMissingUserFolderIsNotRecreatedAndTheSaveFails)
{
    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);
    ASSERT_TRUE (userFolder().deleteRecursively());

    // The save fails without recreating the folder and raises no event.
    EXPECT_EQ (lib.savePreset ("Gone"), PresetManager::nothingWritten);
    EXPECT_FALSE (userFolder().exists());
    EXPECT_TRUE (listener.events.isEmpty());

    lib.removeListener (&listener);
}

TEST_F (PresetSave, DeletionRemovesOnlyAUserPresetFileInsideTheUserFolder)
{
    // Mine is an ordinary user file. Renamed carries a different presetName, Evil claims a
    // path-like name, and victim sits in the parent folder, outside the user folder.
    writeFile (userFolder(), "Mine.svpreset", presetXml ("presetName=\"Mine\""));
    writeFile (userFolder(), "Renamed.svpreset", presetXml ("presetName=\"Other Name\""));
    writeFile (userFolder(), "Evil.svpreset", presetXml ("presetName=\"../victim\""));
    const auto victim = writeFile (userFolder().getParentDirectory(), "victim.svpreset", "keep me");

    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);
    lib.setCurrentPresetName ("Mine");

    // A factory name, an unknown name and a name that climbs out of the folder are all refused.
    // The victim file and the Evil file both survive, and no event is raised.
    EXPECT_FALSE (lib.deleteUserPreset ("01 Default"));
    EXPECT_FALSE (lib.deleteUserPreset ("No Such Preset"));
    EXPECT_FALSE (lib.deleteUserPreset ("../victim"));
    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("Evil.svpreset").existsAsFile());
    EXPECT_TRUE (listener.events.isEmpty());

    // Deleting the current preset removes its file and raises one list event.
    EXPECT_TRUE (lib.deleteUserPreset ("Mine"));
    EXPECT_FALSE (userFolder().getChildFile ("Mine.svpreset").exists());
    EXPECT_EQ (listener.events, juce::StringArray ("list"));
    // The current name stays unchanged after the preset's file is gone.
    EXPECT_EQ (lib.getCurrentPresetName(), "Mine");
    EXPECT_FALSE (userNames().contains ("Mine"));

    // No file carries that name, which counts as deleted: the list is rescanned, the file stays.
    EXPECT_TRUE (lib.deleteUserPreset ("Other Name"));
    EXPECT_TRUE (userFolder().getChildFile ("Renamed.svpreset").existsAsFile());
    // The second successful delete adds a second list event.
    EXPECT_EQ (listener.events, (juce::StringArray { "list", "list" }));

    lib.removeListener (&listener);
}
