// Loading presets into the processor's parameters, and the compiled-in factory table.

#include "PresetTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

using PresetLoad = PresetFolderTest;

namespace
{
// Looks the name up in the compiled-in table by exact, case-sensitive comparison. An unknown name
// throws instead of returning a reference, so gtest reports the test as failed at the call.
const PresetManager::EmbeddedFactoryPreset& factoryRecord (const juce::String& name)
{
    for (const auto& record : PresetManager::embeddedFactoryPresets)
        if (name == record.name)
            return record;
    throw std::runtime_error ("no factory preset " + name.toStdString());
}

// Copies the float's bit pattern through memcpy rather than a pointer cast. Two values can then be
// compared bit for bit, which a float == cannot do: it treats +0 and -0 as equal.
juce::uint32 bitsOf (float f)
{
    juce::uint32 bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}
} // namespace

// A factory name loads the factory preset, at construction and after a rescan alike, whatever
// name a user file carries; that file is loaded by its own file name.
TEST_F (PresetLoad, AFactoryNameLoadsTheFactoryPresetEvenWhenAUserFileCarriesIt)
{
    // The file's own name differs from the factory name its presetName attribute claims. The
    // threshold of -5 tells its values apart from the factory preset's.
    writeFile (userFolder(), "Impostor.svpreset", presetXml ("presetName=\"01 Default\"", -5.0f));

    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);

    // The rescan at the end of the first pass means the second pass repeats every check on a
    // freshly scanned list. A rescan must not let the user file shadow the factory entry.
    for (int pass = 0; pass < 2; ++pass) // right after construction, then after a rescan
    {
        SCOPED_TRACE (pass);
        listener.events.clear();
        ASSERT_TRUE (lib.loadPreset ("01 Default"));
        // The factory value goes through the parameter's range and step, so the expected value is
        // what the parameter would actually hold.
        EXPECT_FLOAT_EQ (param ("threshold"), legalValue ("threshold", -30.1f));
        // A load by name raises exactly one notification, "loaded", and no list-changed event.
        EXPECT_EQ (listener.events, juce::StringArray ("loaded:01 Default"));
        EXPECT_EQ (lib.getCurrentPresetName(), "01 Default");

        // The impostor file is still reachable, under its file name "Impostor" rather than the
        // factory name it carries.
        ASSERT_TRUE (lib.loadPreset ("Impostor"));
        EXPECT_FLOAT_EQ (param ("threshold"), -5.0f);
        lib.scanForPresets();
    }

    lib.removeListener (&listener);
}

TEST_F (PresetLoad, AnUnknownNameChangesNothing)
{
    auto& lib = library();
    RecordingListener listener;
    lib.addListener (&listener);
    setParam ("threshold", -7.0f);
    lib.setCurrentPresetName ("Kept");

    // "01 DEFAULT" differs from a factory name only in case, so it shows that lookup is
    // case-sensitive. The empty name is refused too.
    for (const auto* name : { "01 DEFAULT", "", "No Such Preset" })
        EXPECT_FALSE (lib.loadPreset (name)) << name;

    // A refused load leaves the parameters, the current name and the listeners untouched.
    EXPECT_FLOAT_EQ (param ("threshold"), -7.0f);
    EXPECT_EQ (lib.getCurrentPresetName(), "Kept");
    EXPECT_TRUE (listener.events.isEmpty());

    lib.removeListener (&listener);
}

TEST_F (PresetLoad, LaterParameterChangesDoNotAlterTheListedPreset)
{
    writeFile (userFolder(), "Mine.svpreset", presetXml ("presetName=\"Mine\"", -5.0f));
    auto& lib = library();

    ASSERT_TRUE (lib.loadPreset ("Mine"));
    setParam ("threshold", -40.0f);
    processor().getParameterTree().copyState(); // pushes the change into the live tree

    // Loading again must bring back -5 even though the live tree now holds -40. The listed entry
    // therefore keeps its own state rather than sharing the live one.
    ASSERT_TRUE (lib.loadPreset ("Mine"));
    EXPECT_FLOAT_EQ (param ("threshold"), -5.0f);
}

TEST_F (PresetLoad, AFactoryPresetLeavesTheOtherFiveParametersAlone)
{
    auto& lib = library();
    // These five are set away from their defaults before the load. A factory preset writes only
    // its 26 values, so all five must survive.
    setParam ("rangeOutputLink", 1.0f);
    setParam ("greenCurveYOffset", 123.0f);
    setParam ("clampWaveforms", 0.0f);
    setParam ("intAuto", 1.0f);
    setParam ("autoThreshold", 1.0f);

    ASSERT_TRUE (lib.loadPreset ("16 FORCE for BUS and MASTER ADV"));

    // Exact comparisons are used because these stored values are whole numbers.
    EXPECT_EQ (param ("oversampling"), 2.0f);
    EXPECT_EQ (param ("lookahead"), 1.0f);
    EXPECT_EQ (param ("scHPF"), 150.0f);

    EXPECT_EQ (param ("rangeOutputLink"), 1.0f);
    EXPECT_EQ (param ("greenCurveYOffset"), 123.0f);
    EXPECT_EQ (param ("clampWaveforms"), 0.0f);
    EXPECT_EQ (param ("intAuto"), 1.0f);
    EXPECT_EQ (param ("autoThreshold"), 1.0f);
}

TEST_F (PresetLoad, EveryFactoryPresetSetsItsTwentySixValues)
{
    auto& lib = library();

    for (const auto& record : PresetManager::embeddedFactoryPresets)
    {
        // Every table entry must be loadable by its name.
        ASSERT_TRUE (lib.loadPreset (record.name)) << record.name;

        for (int i = 0; i < PresetManager::numFactoryPresetValues; ++i)
        {
            const juce::String id = PresetManager::factoryPresetParameterIds[i];
            // Each value is compared after the same clamping and snapping the parameter applies,
            // so out-of-range or off-step table values still match.
            EXPECT_FLOAT_EQ (param (id), legalValue (id, record.values[i])) << record.name << " " << id;
        }
    }

    // The listed trees hold exactly the 26 values, in the fixed order, as 64-bit copies of the floats.
    for (const auto& preset : lib.presets)
    {
        // The user folder starts empty, so every listed preset here is a factory one, and
        // factoryRecord fails the test for any that is not in the table.
        const auto& record = factoryRecord (preset.name);
        ASSERT_EQ (preset.state.getNumChildren(), PresetManager::numFactoryPresetValues) << preset.name;

        for (int i = 0; i < PresetManager::numFactoryPresetValues; ++i)
        {
            const auto child = preset.state.getChild (i);
            EXPECT_TRUE (child.hasType ("PARAM"));
            EXPECT_EQ (child["id"].toString(), PresetManager::factoryPresetParameterIds[i]);
            ASSERT_TRUE (child["value"].isDouble());
            // The expected value is the table's float widened to double, not the decimal re-parsed
            // as a double. A stored 64-bit copy of the float therefore matches exactly.
            EXPECT_EQ ((double) child["value"], static_cast<double> (record.values[i])) << preset.name << " " << i;
        }
    }
}

TEST_F (PresetLoad, FactoryValuesAreTheFloatsNearestTheirShortestDecimals)
{
    auto& lib = library();
    const auto& tightKick = factoryRecord ("03 TIGHT KICK ADV");

    // The two decimals parse to distinct floats, which the assertion below guarantees, so the test
    // can tell which of them the table holds.
    const float nearest = std::strtof ("-33.399998", nullptr);
    const float roundFigure = std::strtof ("-33.4", nullptr);
    ASSERT_NE (nearest, roundFigure);

    // The table holds the float nearest the decimal -33.399998, not the float that -33.4 parses
    // to.
    EXPECT_EQ (tightKick.values[0], nearest);
    EXPECT_NE (tightKick.values[0], roundFigure);

    // The third listed entry is this preset, so the list follows the table's order.
    const auto& entry = lib.presets.getReference (2);
    ASSERT_EQ (entry.name, "03 TIGHT KICK ADV");
    EXPECT_EQ ((double) entry.state.getChild (0)["value"], static_cast<double> (nearest));

    // A few more of the values that sit next to their round figure.
    EXPECT_EQ (factoryRecord ("02 FAT KICK NRM").values[9], std::strtof ("0.97999996", nullptr));
    // The same check as above, this time made directly against the 11.9f literal.
    EXPECT_EQ (factoryRecord ("04 SUPER TIGHT KICK ADV").values[6], std::strtof ("11.900001", nullptr));
    EXPECT_NE (factoryRecord ("04 SUPER TIGHT KICK ADV").values[6], 11.9f);
    EXPECT_EQ (factoryRecord ("13 DYNAMIC PIANO ADV").values[0], std::strtof ("-19.599998", nullptr));

    for (const auto& record : PresetManager::embeddedFactoryPresets)
    {
        EXPECT_STREQ (record.category, "Factory");
        // Both gain slots are compared bit for bit against one fixed pattern in every record.
        EXPECT_EQ (bitsOf (record.values[12]), 0x34A00000u) << record.name; // inputGain
        EXPECT_EQ (bitsOf (record.values[13]), 0x34A00000u) << record.name; // outputGain
    }
}

TEST_F (PresetLoad, ASavedStateCarriesTheLoadedPresetsAttributesAheadOfThePluginVersion)
{
    // The file carries all five preset attributes, including its own savedBPM of 100.
    writeFile (userFolder(), "Stateful.svpreset",
               presetXml ("presetName=\"Stateful\" category=\"Drums\" version=\"2.8.77\" isFactory=\"0\" "
                          "savedBPM=\"100.0\""));
    auto& lib = library();
    ASSERT_TRUE (lib.loadPreset ("Stateful"));

    juce::MemoryBlock blob;
    // The saved state is read back with getXmlFromBinary; a null result would mean the blob could
    // not be read back as XML.
    processor().getStateInformation (blob);
    const auto root = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (root, nullptr);

    // The preset's five attributes must come first and in this order, followed by pluginVersion.
    const juce::StringArray leading { "presetName", "category", "version", "isFactory", "savedBPM", "pluginVersion" };
    ASSERT_GE (root->getNumAttributes(), leading.size());
    for (int i = 0; i < leading.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), leading[i]) << i;

    EXPECT_EQ (root->getStringAttribute ("category"), "Drums");
    // The tempo is the processor's own (the host's last), not the one the preset file carries.
    EXPECT_EQ (root->getDoubleAttribute ("savedBPM"), processor().getTempo().hostBpm());
    // The host tempo in the test processor is 120, so savedBPM is 120 and not the file's 100.
    EXPECT_EQ (processor().getTempo().hostBpm(), 120.0);
    // The state also records the name of the loaded preset.
    EXPECT_EQ (root->getStringAttribute ("currentPresetName"), "Stateful");
}

TEST_F (PresetLoad, APresetSoundsAndShowsExactlyTheTimesItStores)
{
    // Manual timing, with a tilt set before the load: the preset's own times come back.
    setParam ("tilt", 50.0f);
    ASSERT_TRUE (library().loadPreset ("05 FAT SNARE NRM"));
    // The factory preset's times come back exactly, and its tilt of 0 replaces the 50 set
    // beforehand.
    EXPECT_FLOAT_EQ (param ("attack"), 18.75f);
    EXPECT_FLOAT_EQ (param ("hold"), 75.0f);
    EXPECT_FLOAT_EQ (param ("release"), 300.0f);
    EXPECT_EQ (param ("tilt"), 0.0f);

    // A tempo-synced preset: the knobs show the stored times and the engines use them.
    writeFile (userFolder(), "Synced.svpreset",
               "<SorvanelExpander presetName=\"Synced\"><PARAM id=\"bpmSync\" value=\"1\"/><PARAM id=\"attack\" value=\"40\"/>"
               "<PARAM id=\"hold\" value=\"100\"/><PARAM id=\"release\" value=\"300\"/><PARAM id=\"tilt\" value=\"0\"/>"
               "<PARAM id=\"noteGrid\" value=\"0\"/></SorvanelExpander>");
    // The rescan makes the newly written file loadable by name.
    library().scanForPresets();
    ASSERT_TRUE (library().loadPreset ("Synced"));
    EXPECT_FLOAT_EQ (param ("attack"), 40.0f);
    EXPECT_FLOAT_EQ (param ("hold"), 100.0f);
    EXPECT_FLOAT_EQ (param ("release"), 300.0f);
    // Engine 0's effective times must match the stored knob times within 1e-3 ms, so tempo sync
    // must not recompute them from the note grid.
    const auto& engine = ProcessorInspector (processor()).engine (0);
    EXPECT_NEAR (engine.effectiveAttackMs.load(), 40.0f, 1.0e-3f);
    EXPECT_NEAR (engine.effectiveHoldMs.load(), 100.0f, 1.0e-3f);
    EXPECT_NEAR (engine.effectiveReleaseMs.load(), 300.0f, 1.0e-3f);
}

TEST_F (PresetLoad, APresetFileLoadsExactlyAsTheSamePresetLoadedByName)
{
    // A tempo-synced preset saved with a tilt: its stored times are off the note values, and the
    // timing reactions would recompute them from the tilt if the load did not hold them back.
    writeFile (userFolder(), "Tilted.svpreset",
               "<SorvanelExpander presetName=\"Tilted\"><PARAM id=\"bpmSync\" value=\"1\"/><PARAM id=\"tilt\" value=\"40\"/>"
               "<PARAM id=\"attack\" value=\"22.37\"/><PARAM id=\"hold\" value=\"77.32\"/><PARAM id=\"release\" value=\"174.23\"/>"
               "<PARAM id=\"threshold\" value=\"-30\"/></SorvanelExpander>");
    library().scanForPresets();

    // Holds the knob values and engine 0's effective times, read together after a load.
    struct Loaded
    {
        float attack, hold, release, engineAttack, engineHold, engineRelease;
    };
    auto loaded = [this]
    {
        const auto& engine = ProcessorInspector (processor()).engine (0);
        return Loaded { param ("attack"), param ("hold"), param ("release"), engine.effectiveAttackMs.load(),
                        engine.effectiveHoldMs.load(), engine.effectiveReleaseMs.load() };
    };

    ASSERT_TRUE (library().loadPreset ("Tilted"));
    const auto byName = loaded();

    // Loading the default first means the file load starts from different values, so a match
    // cannot be leftover state.
    ASSERT_TRUE (library().loadPreset ("01 Default"));
    juce::StringArray notes;
    // An empty returned string means success; messages, if any, go into notes.
    ASSERT_EQ (library().loadPresetFile (userFolder().getChildFile ("Tilted.svpreset"), notes), juce::String());
    const auto fromFile = loaded();

    EXPECT_NEAR (byName.attack, 22.37f, 1.0e-4f);
    EXPECT_NEAR (byName.hold, 77.32f, 1.0e-4f);
    EXPECT_NEAR (byName.release, 174.23f, 1.0e-4f);
    // For each of the six values, the by-file result must equal the by-name result exactly, and
    // both must be within 1e-3 of the stored time.
    for (auto [name, file, stored] : { std::tuple { byName.attack, fromFile.attack, 22.37f },
                                       std::tuple { byName.hold, fromFile.hold, 77.32f },
                                       std::tuple { byName.release, fromFile.release, 174.23f },
                                       std::tuple { byName.engineAttack, fromFile.engineAttack, 22.37f },
                                       std::tuple { byName.engineHold, fromFile.engineHold, 77.32f },
                                       std::tuple { byName.engineRelease, fromFile.engineRelease, 174.23f } })
    {
        EXPECT_EQ (file, name);
        EXPECT_NEAR (file, stored, 1.0e-3f);
    }
}
