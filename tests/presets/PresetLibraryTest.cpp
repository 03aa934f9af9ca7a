// The preset list: construction, folder scanning, name order and the move from the old folders.

#include "PresetTestSupport.h"
#include "support/TestPlayHead.h"

using PresetLibrary = PresetFolderTest;

TEST_F (PresetLibrary, EmptyUserFolderHoldsExactlyTheSixteenFactoryPresets)
{
    auto& lib = library();

    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_TRUE (PresetManager::getFactoryPresetFolder().isDirectory());

    ASSERT_EQ (lib.presets.size(), 16);
    for (const auto& p : lib.presets)
    {
        EXPECT_EQ (p.category, "Factory") << p.name;
        EXPECT_TRUE (p.isFactory) << p.name;
        EXPECT_TRUE (p.state.hasType ("SorvanelExpander")) << p.name;
    }

    EXPECT_EQ (lib.getAllPresetNames(), factoryNamesInTableOrder());
    EXPECT_EQ (lib.presets.getFirst().name, "01 Default");
    EXPECT_EQ (lib.presets.getLast().name, "16 FORCE for BUS and MASTER ADV");
    EXPECT_TRUE (lib.getCurrentPresetName().isEmpty());
    EXPECT_FALSE (lib.abTestState.active || lib.abTestState.hasSlotA || lib.abTestState.hasSlotB);
}

TEST_F (PresetLibrary, UserPresetsComeFirstAfterConstructionAndLastAfterARescan)
{
    writeFile (userFolder(), "b.svpreset", presetXml ("presetName=\"beta\""));
    writeFile (userFolder(), "a.svpreset", presetXml ("presetName=\"Alpha\""));
    writeFile (userFolder(), "c.svpreset", presetXml ("presetName=\"charlie\""));

    auto& lib = library();
    ASSERT_EQ (lib.presets.size(), 19);

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (lib.presets[i].isFactory) << i;
    EXPECT_EQ (lib.presets[3].name, "01 Default");

    // Names: factory in list order, then users sorted ignoring case, whatever the list order.
    auto expected = factoryNamesInTableOrder();
    expected.addArray (juce::StringArray { "Alpha", "beta", "charlie" });
    EXPECT_EQ (lib.getAllPresetNames(), expected);

    lib.scanForPresets();
    ASSERT_EQ (lib.presets.size(), 19);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (lib.presets[i].name, expected[i]);
    for (int i = 16; i < 19; ++i)
        EXPECT_FALSE (lib.presets[i].isFactory) << i;
    EXPECT_EQ (lib.getAllPresetNames(), expected);
}

TEST_F (PresetLibrary, ScanListsOnlyOurOwnParseableDocuments)
{
    writeFile (userFolder(), "Plain Name.svpreset", presetXml (""));
    writeFile (userFolder(), "claims.svpreset",
               presetXml ("presetName=\"Claims Factory\" category=\"Drums\" isFactory=\"1\""));
    writeFile (userFolder(), "Broken.svpreset", "<SorvanelExpander presetName=\"Broken\"><PARAM");
    writeFile (userFolder(), "Empty.svpreset", "");
    writeFile (userFolder(), "Foreign.svpreset", presetXml ("presetName=\"Foreign\"", -12.0f, "OtherPlugin"));
    writeFile (userFolder(), "Notes.txt", presetXml ("presetName=\"Notes\""));
    writeFile (userFolder().getChildFile ("Sub"), "Nested.svpreset", presetXml ("presetName=\"Nested\""));

    auto& lib = library();

    juce::StringArray names;
    for (const auto& p : lib.presets)
        if (! p.isFactory)
            names.add (p.name + "|" + p.category);
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "Claims Factory|Drums", "Plain Name|User" }));

    // "isFactory" in a file does not make a factory preset: it sorts with the user names.
    EXPECT_EQ (lib.getAllPresetNames()[16], "Claims Factory");
}

TEST_F (PresetLibrary, AScanReadsFilesAndLeavesTheTempoAndTheTimesAlone)
{
    // Tempo sync on at the host's 120 BPM, with a user offset on the attack.
    TestPlayHead host;
    processor().setPlayHead (&host);
    setParam ("bpmSync", 1.0f);
    setParam ("attack", param ("attack") + 3.0f);
    auto block = harness.make (256, [] (int) { return 0.0f; });
    harness.process (block);
    const float attack = param ("attack"), hold = param ("hold"), release = param ("release");
    const float offset = processor().getTempo().offsets().attack;

    // Whatever tempo a file carries, usable or not, the preset is listed and nothing else moves.
    auto& lib = library();
    const auto file = userFolder().getChildFile ("Tempo.svpreset");
    for (const auto* text : { "98.5", "0", "-90", "abc", "", "inf", "nan", "1e999" })
    {
        ASSERT_TRUE (file.replaceWithText (presetXml ("savedBPM=\"" + juce::String (text) + "\"")));
        lib.scanForPresets();
        EXPECT_EQ (processor().getTempo().hostBpm(), 120.0) << "savedBPM=\"" << text << "\"";
        harness.process (block); // a tempo taken from the file would look like a change here
        EXPECT_EQ (processor().getTempo().offsets().attack, offset) << text;
        EXPECT_EQ (param ("attack"), attack) << text;
        EXPECT_EQ (param ("hold"), hold) << text;
        EXPECT_EQ (param ("release"), release) << text;
        EXPECT_TRUE (lib.presets.getLast().name == "Tempo") << text; // the preset itself is listed
    }
    processor().setPlayHead (nullptr);
}

TEST_F (PresetLibrary, LegacyFilesAreCopiedOnceWithoutOverwritingOrRemovingAnything)
{
    const auto legacyUser = PresetManager::getLegacyUserPresetFolder();
    const auto legacyFactory = PresetManager::getLegacyFactoryPresetFolder();

    const auto oldText = presetXml ("presetName=\"Old\"", -11.0f);
    const auto legacyBothText = presetXml ("presetName=\"Both\"", -22.0f);
    const auto currentBothText = presetXml ("presetName=\"Both\"", -33.0f);

    writeFile (legacyUser, "Old.svpreset", oldText);
    writeFile (legacyUser, "Both.svpreset", legacyBothText);
    writeFile (legacyUser, "readme.txt", "not a preset");
    writeFile (legacyFactory, "Legacy Factory.svpreset", presetXml ("presetName=\"Legacy Factory\""));
    writeFile (userFolder(), "Both.svpreset", currentBothText);

    library();

    EXPECT_EQ (userFolder().getChildFile ("Old.svpreset").loadFileAsString(), oldText);
    EXPECT_EQ (userFolder().getChildFile ("Both.svpreset").loadFileAsString(), currentBothText);
    EXPECT_FALSE (userFolder().getChildFile ("readme.txt").exists());
    EXPECT_TRUE (PresetManager::getFactoryPresetFolder().getChildFile ("Legacy Factory.svpreset").existsAsFile());

    // The legacy folders are left exactly as they were.
    EXPECT_EQ (legacyUser.getChildFile ("Old.svpreset").loadFileAsString(), oldText);
    EXPECT_EQ (legacyUser.getChildFile ("Both.svpreset").loadFileAsString(), legacyBothText);
    EXPECT_EQ (legacyUser.getNumberOfChildFiles (juce::File::findFiles), 3);
    EXPECT_EQ (legacyFactory.getNumberOfChildFiles (juce::File::findFiles), 1);

    // The Factory folder is never scanned; no temporary files are left behind.
    auto names = userNames();
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "Both", "Old" }));
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (PresetLibrary, MigrationRunsAtConstructionNotAtRescan)
{
    writeFile (PresetManager::getLegacyUserPresetFolder(), "Old.svpreset", presetXml ("presetName=\"Old\""));

    ASSERT_TRUE (library().deleteUserPreset ("Old"));
    EXPECT_FALSE (userFolder().getChildFile ("Old.svpreset").exists());

    // A second library (another plug-in instance) copies it again: migration runs per construction.
    SorvanelExpanderAudioProcessor other;
    other.getPresetManager();
    EXPECT_TRUE (userFolder().getChildFile ("Old.svpreset").existsAsFile());
}

// Factory names are reserved and every name is listed once: a user file whose name is taken is
// listed under its file name, or left out with the reason when that is taken too (a file named
// after a factory preset replaced it for loadPreset, and the list showed the name twice).
TEST_F (PresetLibrary, EveryNameIsListedOnceAndFactoryNamesStayFactory)
{
    struct File
    {
        const char* fileName; // without the extension
        const char* carries;
        float threshold;
    };
    struct Case
    {
        const char* what;
        std::vector<File> files;
        std::vector<std::pair<const char*, float>> listed; // user name, the threshold it loads
        std::vector<std::pair<const char*, const char*>> refused; // file name, part of the reason
    };
    const Case cases[] {
        { "a factory name in a file of another name", { { "Mine", "01 Default", -31.0f } }, { { "Mine", -31.0f } }, {} },
        { "a factory name in a file of that name", { { "01 Default", "01 Default", -31.0f } }, {},
          { { "01 Default", "which a factory preset has, and its file name is that name too" } } },
        { "a factory name in a file named after another factory preset",
          { { "02 FAT KICK NRM", "01 Default", -31.0f } }, {}, { { "02 FAT KICK NRM", "is held by a factory preset" } } },
        { "a file named after what it carries keeps it",
          { { "a", "b", -31.0f }, { "b", "b", -32.0f } }, { { "a", -31.0f }, { "b", -32.0f } }, {} },
        { "otherwise the first file in name order keeps it",
          { { "c", "Same", -33.0f }, { "a", "Same", -31.0f }, { "d", "c", -34.0f } },
          { { "Same", -31.0f }, { "c", -33.0f }, { "d", -34.0f } }, {} },
        { "a taken name in a file whose name is taken",
          { { "a", "c", -31.0f }, { "b", "Same", -32.0f }, { "c", "Same", -33.0f } }, { { "Same", -32.0f }, { "c", -31.0f } },
          { { "c", "which the user preset file b.svpreset has, and its file name \"c\" is held by the user preset file a.svpreset" } } },
    };

    auto& lib = library();
    const auto factoryNames = factoryNamesInTableOrder();
    ASSERT_TRUE (factoryNames.contains ("02 FAT KICK NRM"));
    ASSERT_STREQ (PresetManager::factoryPresetParameterIds[0], "threshold");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (userFolder().deleteRecursively());
        for (const auto& f : c.files)
            writeFile (userFolder(), juce::String (f.fileName) + ".svpreset",
                       presetXml ("presetName=\"" + juce::String (f.carries) + "\"", f.threshold));
        lib.scanForPresets();

        // No name twice, the factory part whole and in its order.
        const auto names = lib.getAllPresetNames();
        auto unique = names;
        unique.removeDuplicates (false);
        EXPECT_EQ (unique, names);
        EXPECT_EQ (juce::StringArray (names.begin(), factoryNames.size()), factoryNames);

        juce::StringArray expectedUsers, refused;
        for (const auto& [name, threshold] : c.listed)
        {
            expectedUsers.add (name);
            setParam ("threshold", -60.0f);
            ASSERT_TRUE (lib.loadPreset (name)) << name;
            EXPECT_EQ (param ("threshold"), legalValue ("threshold", threshold)) << name;
        }
        auto users = userNames();
        users.sort (false);
        expectedUsers.sort (false);
        EXPECT_EQ (users, expectedUsers);

        // Each refused file once, with the reason.
        for (const auto& r : lib.getRefusedFiles())
            refused.add (r.file.getFileNameWithoutExtension() + ": " + r.reason);
        ASSERT_EQ (refused.size(), (int) c.refused.size()) << refused.joinIntoString ("\n");
        for (const auto& expected : c.refused)
        {
            const auto& file = expected.first;
            const juce::String reason (expected.second); // a lambda cannot capture a structured binding before C++20
            const auto prefix = juce::String (file) + ": carries the name \"";
            EXPECT_TRUE (std::any_of (refused.begin(), refused.end(),
                                      [&] (const juce::String& r) { return r.startsWith (prefix) && r.contains (reason); }))
                << file << "\n" << refused.joinIntoString ("\n");
        }

        // The factory presets load as compiled in, whatever the files carry.
        for (int i = 0; i < PresetManager::numEmbeddedFactoryPresets; ++i)
        {
            const auto& record = PresetManager::embeddedFactoryPresets[i];
            setParam ("threshold", -60.0f);
            ASSERT_TRUE (lib.loadPreset (record.name)) << record.name;
            EXPECT_EQ (param ("threshold"), legalValue ("threshold", record.values[0])) << record.name;
        }
    }
}
