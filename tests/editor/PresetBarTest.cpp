#include "PresetBarTestSupport.h"

namespace
{
//==================================================================================================
// The combo box

TEST_F (PresetBarFixture, BoxListsCategoriesInCodePointOrderFactoryFirstThenUserNamesIgnoringCase)
{
    writePresetFile ("zeta.svpreset", "presetName=\"zeta\"", -10.0f);
    writePresetFile ("Alpha.svpreset", "presetName=\"Alpha\"", -11.0f);
    writePresetFile ("beta.svpreset", "presetName=\"beta\"", -12.0f);
    writePresetFile ("Kick.svpreset", "presetName=\"Kick\" category=\"Drums\"", -13.0f);
    writePresetFile ("Low.svpreset", "presetName=\"Low\" category=\"bass\"", -14.0f);
    auto& e = openWithLibrary();

    const auto entries = comboEntries (inspect (e).presetComboBox());

    // "Drums" < "Factory" < "User" < "bass": plain, case-sensitive ordering of the categories.
    juce::StringArray expected { "# Drums", "Kick", "# Factory" };
    for (const auto& record : PresetManager::embeddedFactoryPresets)
        expected.add (record.name);
    expected.addArray ({ "# User", "Alpha", "beta", "zeta", "# bass", "Low" });
    EXPECT_EQ (entries, expected);

    // Ids run on across the categories, from 1.
    EXPECT_EQ (inspect (e).presetComboBox().getItemId (0), 1);
    EXPECT_EQ (inspect (e).presetComboBox().getItemText (1), "01 Default");
    EXPECT_EQ (inspect (e).presetComboBox().getItemId (1), 2);
    EXPECT_EQ (inspect (e).presetComboBox().getNumItems(), 21);
    EXPECT_EQ (inspect (e).presetComboBox().getItemId (20), 21);

    // Nothing loaded yet: the box shows its placeholder.
    EXPECT_EQ (inspect (e).presetComboBox().getSelectedId(), 0);
    EXPECT_EQ (inspect (e).presetComboBox().getTextWhenNothingSelected(), "Select Preset...");
}

TEST_F (PresetBarFixture, ChoosingAnItemLoadsItAndANameWithoutItemShowsAsPlainText)
{
    writePresetFile ("Snare.svpreset", "presetName=\"Snare\"", -33.0f);
    auto& e = openWithLibrary();

    const auto entries = comboEntries (inspect (e).presetComboBox());
    ASSERT_TRUE (entries.contains ("Snare"));
    int snareId = 0;
    for (int i = 0; i < inspect (e).presetComboBox().getNumItems(); ++i)
        if (inspect (e).presetComboBox().getItemText (i) == "Snare")
            snareId = inspect (e).presetComboBox().getItemId (i);

    inspect (e).presetComboBox().setSelectedId (snareId, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get ("threshold"), -33.0f);
    EXPECT_EQ (library().getCurrentPresetName(), "Snare");
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Snare");

    // A name that no item carries (an A/B slot) is shown with no item selected.
    e.presetLoaded ("Slot B");
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Slot B");
    EXPECT_EQ (inspect (e).presetComboBox().getSelectedId(), 0);
}

TEST_F (PresetBarFixture, RefillShowsTheLibrarysCurrentName)
{
    auto& e = openWithLibrary();
    library().setCurrentPresetName ("03 TIGHT KICK ADV");
    e.presetListChanged();
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "03 TIGHT KICK ADV");
    EXPECT_EQ (inspect (e).presetComboBox().getSelectedId(), 3); // ids count items, not the heading
    EXPECT_EQ (inspect (e).presetComboBox().getNumItems(), 16);
}

//==================================================================================================
// "<" and ">"

TEST_F (PresetBarFixture, StepButtonsFollowTheLibraryListOrderBeforeAndAfterARescan)
{
    writePresetFile ("Mine.svpreset", "presetName=\"Mine\"", -21.0f);
    auto& e = openWithLibrary();
    auto& lib = library();
    ASSERT_EQ (lib.presets.size(), 17);

    // Right after construction the user preset comes first, so ">" with nothing loaded loads it.
    ASSERT_FALSE (lib.presets.getReference (0).isFactory);
    inspect (e).nextPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), "Mine");
    EXPECT_FLOAT_EQ (get ("threshold"), -21.0f);
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Mine");

    // "<" with nothing loaded loads the next-to-last entry, the fifteenth factory preset.
    lib.setCurrentPresetName ({});
    inspect (e).previousPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), PresetManager::embeddedFactoryPresets[14].name);

    // From the first entry "<" wraps to the last.
    lib.setCurrentPresetName ("Mine");
    inspect (e).previousPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), PresetManager::embeddedFactoryPresets[15].name);

    // After a rescan the factory presets come first: ">" now starts at "01 Default", and the
    // user preset follows the last factory one.
    lib.scanForPresets();
    ASSERT_TRUE (lib.presets.getReference (0).isFactory);
    lib.setCurrentPresetName ({});
    inspect (e).nextPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), "01 Default");

    lib.setCurrentPresetName (PresetManager::embeddedFactoryPresets[15].name);
    inspect (e).nextPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), "Mine");
    EXPECT_FLOAT_EQ (get ("threshold"), -21.0f);

    // And "<" with nothing loaded is now the last factory preset (next-to-last entry).
    lib.setCurrentPresetName ({});
    inspect (e).previousPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), PresetManager::embeddedFactoryPresets[15].name);
}

TEST_F (PresetBarFixture, StepButtonsWithASingleEntryAndWithAnEmptyList)
{
    auto& e = openWithLibrary();
    auto& lib = library();

    // Only one entry: "<" with nothing loaded picks that entry.
    lib.presets.removeRange (1, lib.presets.size() - 1);
    inspect (e).previousPresetButton().triggerClick();
    pump();
    EXPECT_EQ (lib.getCurrentPresetName(), "01 Default");

    // An empty list: nothing happens.
    lib.presets.clear();
    lib.setCurrentPresetName ({});
    set ("threshold", -40.0f);
    inspect (e).nextPresetButton().triggerClick();
    inspect (e).previousPresetButton().triggerClick();
    pump();
    EXPECT_TRUE (lib.getCurrentPresetName().isEmpty());
    EXPECT_FLOAT_EQ (get ("threshold"), -40.0f);
}
} // namespace
