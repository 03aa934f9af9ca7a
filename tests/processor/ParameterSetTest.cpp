/*
 * Pins the processor's parameter set: how many parameters there are, their order, their ranges,
 * skews, defaults and meta flags, their choice lists and their texts. The expected values sit in
 * tables that the tests loop over. The fixture makes a new processor for each test and looks
 * parameters up by ID. Adding or changing a parameter means updating the tables and creationOrder
 * together.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// min, max, interval and skew are checked against the parameter's NormalisableRange; defaultValue
// is in the parameter's own units, not 0..1.
struct FloatSpec
{
    const char* id;
    float min, max, interval, skew, defaultValue;
    bool meta;
};

// 18 float parameters. The time parameters have a skew below 1, which in JUCE gives more of the
// normalised range to their low end.
const FloatSpec floatParameters[] {
    { "threshold", -60, 0, 0.1f, 1, -20, false },      { "ratio", 1, 20, 0.1f, 1, 2, false },
    { "attack", 0.1f, 100, 0.01f, 0.5f, 10, false },   { "release", 10, 5000, 0.01f, 0.5f, 100, false },
    { "hold", 0, 300, 0.01f, 0.5f, 0, true },          { "knee", 0, 10, 0.1f, 1, 2, false },
    { "range", 0, 20, 0.1f, 1, 6, false },             { "forceMultiplier", 0.1f, 20, 0.01f, 0.35f, 1, false },
    { "damping", 1, 1000, 1, 1, 1, false },            { "tilt", -100, 100, 1, 1, 0, true },
    { "makeupGain", -20, 20, 0.1f, 1, 0, false },      { "inputGain", -20, 20, 0.1f, 1, 0, false },
    { "outputGain", -20, 20, 0.1f, 1, 0, false },      { "mix", 0, 100, 0.1f, 1, 100, false },
    { "safety", 0, 100, 1, 1, 0, false },              { "stability", 0, 100, 1, 1, 0, false },
    { "scHPF", 0, 300, 1, 1, 0, false },               { "greenCurveYOffset", -800, 800, 1, 1, 0, true },
};

struct BoolSpec
{
    const char* id;
    bool defaultValue, meta;
};

// 10 switches; with the 18 floats and the 3 choices they make up the 31 parameters counted below.
const BoolSpec boolParameters[] {
    { "holdBypass", false, false },    { "bpmSync", false, true },     { "noteGrid", true, true },
    { "bypass", false, false },        { "autoGain", false, false },   { "rangeOutputLink", false, false },
    { "clampWaveforms", true, true },  { "autoThreshold", false, false }, { "intAuto", false, false },
    { "lookahead", false, false },
};

// Every parameter ID in the order the processor creates them, the three choice parameters
// included.
const char* const creationOrder[] {
    "threshold", "ratio", "attack", "release", "hold", "holdBypass", "knee", "range", "physicsMode",
    "forceMultiplier", "damping", "bpmSync", "bpmSyncMode", "noteGrid", "bypass", "tilt", "makeupGain",
    "inputGain", "outputGain", "autoGain", "mix", "safety", "stability", "scHPF", "oversampling",
    "rangeOutputLink", "greenCurveYOffset", "clampWaveforms", "autoThreshold", "intAuto", "lookahead",
};
} // namespace

class ParameterSet : public ::testing::Test
{
protected:
    SorvanelExpanderAudioProcessor proc;

    // A missing ID throws, so googletest fails the test with that ID rather than crashing on a
    // null pointer.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = proc.getParameterTree().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("missing ") + id);
        return *p;
    }
};

TEST_F (ParameterSet, CreationOrderIsTheHostIndexOrderAndTheTreeOrder)
{
    const auto& params = proc.getParameters();
    // 31 is 18 floats, 10 switches and 3 choices.
    ASSERT_EQ (params.size(), 31);
    const auto tree = proc.getParameterTree().copyState();
    ASSERT_EQ (tree.getNumChildren(), 31);

    for (int i = 0; i < 31; ++i)
    {
        // The cast reaches paramID; a parameter without an ID fails the ASSERT here.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, creationOrder[i]) << "index " << i;
        EXPECT_EQ (withId->getVersionHint(), 0);
        // The state tree's children must come in the same order as the host's indices.
        EXPECT_EQ (tree.getChild (i).getProperty ("id").toString(), creationOrder[i]);
        EXPECT_TRUE (params[i]->isAutomatable());
        EXPECT_FALSE (params[i]->isOrientationInverted());
        EXPECT_EQ (params[i]->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (ParameterSet, FloatRangesSkewsDefaultsAndMetaFlags)
{
    for (const auto& f : floatParameters)
    {
        SCOPED_TRACE (f.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&param (f.id));
        ASSERT_NE (p, nullptr);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, f.min);
        EXPECT_FLOAT_EQ (range.end, f.max);
        EXPECT_FLOAT_EQ (range.interval, f.interval);
        EXPECT_FLOAT_EQ (range.skew, f.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (p->get(), f.defaultValue);
        // The normalised default must map back to the same real value, so the default survives the
        // trip through the range.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), f.defaultValue);
        EXPECT_EQ (p->isMetaParameter(), f.meta);
    }
}

TEST_F (ParameterSet, BoolDefaultsAndMetaFlags)
{
    for (const auto& b : boolParameters)
    {
        SCOPED_TRACE (b.id);
        auto* p = dynamic_cast<juce::AudioParameterBool*> (&param (b.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->get(), b.defaultValue);
        EXPECT_EQ (p->isMetaParameter(), b.meta);
    }
}

// Hosts set switches with normalised values; this checks the reading at and around 0.5.
TEST_F (ParameterSet, SwitchesHoldExactlyZeroOrOneWhateverAHostSends)
{
    // A host may send any value in 0..1; the switch reads back only what it means.
    const std::pair<float, float> sentAndRead[] { { 0.62f, 1.0f }, { 0.49f, 0.0f }, { 0.5f, 1.0f },
                                                  { 1.0f, 1.0f },  { 0.0f, 0.0f },  { 0.0001f, 0.0f } };
    for (const auto& b : boolParameters)
        for (const auto& [sent, read] : sentAndRead)
        {
            SCOPED_TRACE (::testing::Message() << b.id << " sent " << sent);
            auto& p = param (b.id);
            p.setValue (sent);
            EXPECT_EQ (p.getValue(), read);
            // The complement goes through setValueNotifyingHost and is read by the same rule: 0.62
            // sends 0.38, which reads 0.
            p.setValueNotifyingHost (1.0f - sent);
            EXPECT_EQ (p.getValue(), 1.0f - sent >= 0.5f ? 1.0f : 0.0f);
        }
}

TEST_F (ParameterSet, ChoicesAndTheirDefaults)
{
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&param ("physicsMode"));
    auto* sync = dynamic_cast<juce::AudioParameterChoice*> (&param ("bpmSyncMode"));
    auto* os = dynamic_cast<juce::AudioParameterChoice*> (&param ("oversampling"));
    ASSERT_TRUE (mode && sync && os);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Standard", "F=ma Light", "F=ma Medium", "F=ma Heavy" }));
    // Index 2 is "F=ma Medium".
    EXPECT_EQ (mode->getIndex(), 2);
    EXPECT_EQ (sync->choices, juce::StringArray ({ "Normal", "Advanced" }));
    EXPECT_EQ (sync->getIndex(), 0);
    EXPECT_EQ (os->choices, juce::StringArray ({ "Off", "4x", "8x" }));
    EXPECT_EQ (os->getIndex(), 0);
}

TEST_F (ParameterSet, TextsAndLabels)
{
    auto& ratio = param ("ratio");
    EXPECT_EQ (ratio.getCurrentValueAsText(), "2.0");
    EXPECT_EQ (ratio.getLabel(), ":1");
    // With an interval of 1, 37 is shown without decimals, while ratio's 0.1 step shows "2.0".
    EXPECT_EQ (param ("damping").getText (param ("damping").convertTo0to1 (37.0f), 16), "37");
    EXPECT_EQ (param ("forceMultiplier").getLabel(), "");
    EXPECT_EQ (param ("scHPF").getLabel(), "Hz");
    EXPECT_EQ (param ("greenCurveYOffset").getName (64), "Green Curve Y Offset");
    EXPECT_EQ (param ("rangeOutputLink").getName (64), "RANGE-OUTPUT Link");
    // Damping moves in whole steps.
    EXPECT_FLOAT_EQ (param ("damping").convertFrom0to1 (param ("damping").convertTo0to1 (12.4f)), 12.0f);
}
