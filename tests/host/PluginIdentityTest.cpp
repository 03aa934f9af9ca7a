/*
 * Loads the built VST3 through JUCE's hosting and checks what a host sees of it: the name, vendor
 * and version, the stereo buses, and the parameter list with its default texts and labels. It also
 * checks the program list, the bypass parameter, and that audio passes through after preparation.
 * SetUp gives each test a fresh instance, and the test stops there if the bundle fails to load.
 * The expectations are written as literal tables and values, so any change to a parameter's name,
 * order, default or label has to be mirrored here.
 */
#include "LoadedPlugin.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

namespace
{
// Each row is one parameter, in the index order the host reports. The id serves only to label
// failures.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // This is compared with getCurrentValueAsText straight after loading, so it is the
    // host-formatted text of the default, with its decimals, as in "10.00" for attack.
    const char* defaultText;
    // An empty label means the parameter shows no unit text.
    const char* label;
};

// Creation order, default value texts and labels as the host shows them.
const ExpectedParameter expectedParameters[] {
    { "threshold", "Threshold", "-20.0", "dB" },
    { "ratio", "Ratio", "2.0", ":1" },
    { "attack", "Attack", "10.00", "ms" },
    { "release", "Release", "100.00", "ms" },
    { "hold", "Hold", "0.00", "ms" },
    { "holdBypass", "Hold Bypass", "Off", "" },
    { "knee", "Knee", "2.0", "dB" },
    { "range", "Range", "6.0", "dB" },
    { "physicsMode", "Physics Mode", "F=ma Medium", "" },
    { "forceMultiplier", "Force", "1.00", "" },
    { "damping", "Damping", "1", "" },
    { "bpmSync", "BPM Sync", "Off", "" },
    { "bpmSyncMode", "BPM Sync Mode", "Normal", "" },
    { "noteGrid", "Note Grid", "On", "" },
    { "bypass", "Bypass", "Off", "" },
    { "tilt", "Tilt", "0", "%" },
    { "makeupGain", "Makeup Gain", "0.0", "dB" },
    { "inputGain", "Input Gain", "0.0", "dB" },
    { "outputGain", "Output Gain", "0.0", "dB" },
    { "autoGain", "Auto Gain", "Off", "" },
    { "mix", "Mix", "100.0", "%" },
    { "safety", "Safety", "0", "%" },
    { "stability", "Stability", "0", "%" },
    { "scHPF", "SC HPF", "0", "Hz" },
    { "oversampling", "Oversampling", "Off", "" },
    { "rangeOutputLink", "RANGE-OUTPUT Link", "Off", "" },
    { "greenCurveYOffset", "Green Curve Y Offset", "0", "px" },
    { "clampWaveforms", "Clamp Waveforms", "On", "" },
    { "autoThreshold", "Auto Threshold", "Off", "" },
    { "intAuto", "Intelligent Auto", "Off", "" },
    { "lookahead", "Lookahead", "Off", "" },
};
} // namespace

class PluginIdentity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // load returns an empty pointer when the bundle yields no plug-in type.
        plugin = LoadedPlugin::load();
        ASSERT_NE (plugin, nullptr) << "could not load " << SORVANEL_VST3_BUNDLE;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (PluginIdentity, ReportsNameBusesAndTail)
{
    // A VST3 host sees the factory's class name and version; the processor's own getName()
    // ("Sorvanel Expander v3.4.0") does not travel through the VST3 interfaces.
    EXPECT_EQ (plugin->getName(), "Sorvanel Expander");

    // The description carries the factory's vendor and version. Joining the name, " v" and the
    // version has to give the processor's full name.
    juce::PluginDescription description;
    plugin->fillInPluginDescription (description);
    EXPECT_EQ (description.manufacturerName, "SORVANEL PROJECT");
    EXPECT_EQ (description.version, "3.4.0");
    EXPECT_EQ (description.name + " v" + description.version, "Sorvanel Expander v3.4.0");
    EXPECT_FALSE (description.isInstrument);

    // These ASSERTs ensure the getBus (…, 0) calls below never meet a missing bus.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 0.0);
}

TEST_F (PluginIdentity, ExposesTheParametersInCreationOrderWithDefaults)
{
    const auto& params = plugin->getParameters();
    // Asserting the count keeps the index into expectedParameters in range in the loop below.
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size(); ++i)
    {
        SCOPED_TRACE (expectedParameters[i].id);
        auto* param = params[i];
        const auto& expected = expectedParameters[i];

        EXPECT_EQ (param->getName (64), expected.name);
        EXPECT_EQ (param->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (param->getLabel(), expected.label);
        EXPECT_TRUE (param->isAutomatable());
        // The normalised value must match the default within 1e-6, so a matching text cannot hide
        // a value that has drifted.
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1.0e-6);
    }
}

TEST_F (PluginIdentity, ListsItsSingleProgramByName)
{
    // The program list as a VST3 host reads it from the component (JUCE's hosting shows no
    // programs without a program-change parameter); an unnamed entry shows as a blank line.
    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        // The visitor only receives a VST3 client when the instance was loaded as a VST3.
        // Otherwise component stays null, and the ASSERT below stops the test.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // queryInterface adds a reference to units, which the release() after the name check balances.
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    // getProgramName addresses the program by the list's id, not by its index.
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // String128 holds UTF-16, so the name is converted through CharPointer_UTF16 before the
    // comparison.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "Default");
    units->release();
}

TEST_F (PluginIdentity, NamesBypassAsItsBypassParameter)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (64), "Bypass");
    // Index 14 is Bypass's row in expectedParameters. The bypass parameter is therefore the same
    // object as the listed parameter, not a separate one.
    EXPECT_EQ (plugin->getParameters().indexOf (bypass), 14);
}

TEST_F (PluginIdentity, ProcessesStereoAudioAfterPreparation)
{
    // Prepared at 48 kHz with 256-sample blocks, unlike the 44.1 kHz and 512 samples used at load.
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 50; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin ((float) (block * 256 + i) * 0.05f));
        plugin->processBlock (buffer, midi);
    }
    // After the 20 ms fade-in the plug-in passes a loud signal with expansion gain applied.
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.3f);
    EXPECT_LT (buffer.getMagnitude (0, 256), 10.0f);
    plugin->releaseResources();
}
