#include "support/ProcessorHarness.h"

#include "presets/PresetManager.h"
#include "processor/regressions/StateFuzzInputs.h"
#include "support/HostileInputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
juce::MemoryBlock saveState (SorvanelExpanderAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void restoreState (SorvanelExpanderAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock encode (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

std::map<juce::String, float> parameterValues (SorvanelExpanderAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = p.parameters.getRawParameterValue (ranged->paramID)->load();
    return values;
}

// Everything outside the parameters that the state carries.
struct Extras
{
    double savedBPM, manualBPM;
    bool bpmFreeMode;
    float attackOffset, holdOffset, releaseOffset;
    bool showExpCurve, showOutCurve, showDirtEffect, glowEnabled, kneeGlowEnabled, showWaveformBars, ecoMode;

    static Extras of (const SorvanelExpanderAudioProcessor& p)
    {
        return { p.savedBPM, p.manualBPM, p.bpmFreeMode,
                 p.bpmSyncAttackOffset, p.bpmSyncHoldOffset, p.bpmSyncReleaseOffset,
                 p.showExpCurve, p.showOutCurve, p.showDirtEffect, p.glowEnabled, p.kneeGlowEnabled.load(),
                 p.showWaveformBars, p.ecoMode };
    }

    bool operator== (const Extras& o) const
    {
        return savedBPM == o.savedBPM && manualBPM == o.manualBPM && bpmFreeMode == o.bpmFreeMode
               && attackOffset == o.attackOffset && holdOffset == o.holdOffset && releaseOffset == o.releaseOffset
               && showExpCurve == o.showExpCurve && showOutCurve == o.showOutCurve && showDirtEffect == o.showDirtEffect
               && glowEnabled == o.glowEnabled && kneeGlowEnabled == o.kneeGlowEnabled
               && showWaveformBars == o.showWaveformBars && ecoMode == o.ecoMode;
    }
};

// A processor with every parameter, tempo value, offset and display option away from its default.
void setEverything (ProcessorHarness& h)
{
    const std::pair<const char*, float> values[] {
        { "threshold", -31.7f }, { "ratio", 3.3f }, { "knee", 4.5f }, { "range", 11.2f }, { "physicsMode", 1.0f },
        { "forceMultiplier", 2.5f }, { "damping", 37.0f }, { "holdBypass", 1.0f }, { "noteGrid", 0.0f },
        { "makeupGain", -4.2f }, { "inputGain", 1.7f }, { "outputGain", -2.3f }, { "autoGain", 1.0f },
        { "mix", 83.5f }, { "safety", 12.0f }, { "stability", 44.0f }, { "scHPF", 120.0f }, { "oversampling", 2.0f },
        { "rangeOutputLink", 1.0f }, { "greenCurveYOffset", -120.0f }, { "clampWaveforms", 0.0f },
        { "lookahead", 1.0f }, { "bypass", 1.0f },
        // Tempo sync with a sync mode and a tilt: the time parameters are derived values here.
        { "bpmSyncMode", 1.0f }, { "bpmSync", 1.0f }, { "tilt", 35.0f },
        { "attack", 22.5f }, { "hold", 80.0f }, { "release", 640.0f },
    };
    for (auto [id, value] : values)
        h.set (id, value);

    auto& p = *h.proc;
    p.savedBPM = 133.25;
    p.manualBPM = 97.5;
    p.bpmFreeMode = true;
    p.bpmSyncAttackOffset = 1.25f;
    p.bpmSyncHoldOffset = -2.5f;
    p.bpmSyncReleaseOffset = 12.7f;
    p.showExpCurve = false;
    p.showOutCurve = false;
    p.showDirtEffect = false;
    p.glowEnabled = true;
    p.kneeGlowEnabled = false;
    p.showWaveformBars = false;
    p.ecoMode = true;
}

// A blob made from a processor's state with one root attribute changed (or removed when null).
juce::MemoryBlock withAttribute (const juce::MemoryBlock& blob, const char* name, const char* value)
{
    auto xml = decode (blob);
    if (value == nullptr)
        xml->removeAttribute (name);
    else
        xml->setAttribute (name, value);
    return encode (*xml);
}

juce::MemoryBlock withParamValue (const juce::MemoryBlock& blob, const juce::String& id, const juce::String& value)
{
    auto xml = decode (blob);
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == id)
            child->setAttribute ("value", value);
    return encode (*xml);
}

// A source state: threshold -33, manual tempo 88, expansion curve hidden.
juce::MemoryBlock sourceBlob()
{
    ProcessorHarness source;
    source.set ("threshold", -33.0f);
    source.proc->manualBPM = 88.0;
    source.proc->showExpCurve = false;
    return saveState (*source.proc);
}

struct ParameterChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool sawChange (int index, float value) const
    {
        return std::find (changes.begin(), changes.end(), std::pair<int, float> { index, value }) != changes.end();
    }

    std::vector<std::pair<int, float>> changes;
};

int parameterIndex (SorvanelExpanderAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getParameter (id)->getParameterIndex();
}
} // namespace

//==================================================================================================
TEST (PluginState, ARoundTripIntoANewInstanceRestoresEverything)
{
    ProcessorHarness source;
    setEverything (source);
    source.proc->getPresetManager().setCurrentPresetName ("Night Drive");
    const auto expectedValues = parameterValues (*source.proc);
    const auto expectedExtras = Extras::of (*source.proc);
    const auto blob = saveState (*source.proc);

    ProcessorHarness target;
    restoreState (*target.proc, blob);

    auto restored = parameterValues (*target.proc);
    for (auto& [id, value] : expectedValues)
    {
        if (id != "autoThreshold" && id != "intAuto")
        {
            EXPECT_EQ (restored[id], value) << id;
        }
    }
    EXPECT_TRUE (Extras::of (*target.proc) == expectedExtras);
    EXPECT_EQ (target.proc->takePendingPresetName(), "Night Drive");
    EXPECT_EQ (target.proc->takePendingPresetName(), ""); // handed over once

    // The engines work with what was restored.
    for (auto& engine : target.proc->expanders)
    {
        EXPECT_TRUE (engine->bpmSync.load());
        EXPECT_EQ (engine->attackOffsetMs.load(), 1.25f);
        EXPECT_EQ (engine->holdOffsetMs.load(), 0.0f); // hold bypass
        EXPECT_EQ (engine->releaseOffsetMs.load(), 12.7f);
        EXPECT_DOUBLE_EQ (engine->tempoFactor.load(), 97.5 / 120.0);
    }

    // Editing a time after the restore measures the offset against the restored base.
    target.set ("attack", restored["attack"] + 2.0f);
    EXPECT_NEAR (target.proc->bpmSyncAttackOffset, 3.25f, 0.02f);
}

TEST (PluginState, SaveRestoreSaveGivesIdenticalBlobs)
{
    ProcessorHarness source;
    setEverything (source);
    source.proc->getPresetManager().setCurrentPresetName ("Night Drive");
    const auto first = saveState (*source.proc);

    ProcessorHarness other;
    restoreState (*other.proc, first);
    EXPECT_EQ (saveState (*other.proc), first) << "into another instance";

    restoreState (*source.proc, first);
    EXPECT_EQ (saveState (*source.proc), first) << "into the same instance";

    ProcessorHarness fresh;
    const auto freshBlob = saveState (*fresh.proc);
    restoreState (*fresh.proc, freshBlob);
    EXPECT_EQ (saveState (*fresh.proc), freshBlob) << "a fresh instance";
}

TEST (PluginState, TheBlobIsTheXmlWrapperWithTheAttributesInOrder)
{
    ProcessorHarness h;
    const auto blob = saveState (*h.proc);
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = decode (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SorvanelExpander");
    const juce::StringArray expected { "pluginVersion", "pluginVersionCode", "savedBPM", "manualBPM", "bpmFreeMode",
                                       "bpmSyncAttackOffset", "bpmSyncHoldOffset", "bpmSyncReleaseOffset",
                                       "showExpCurve", "showOutCurve", "showDirtEffect", "glowEnabled",
                                       "kneeGlowEnabled", "showWaveformBars", "ecoMode" };
    ASSERT_EQ (xml->getNumAttributes(), expected.size()); // no preset library, no preset name
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "3.4.0");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersionCode"), "197632");
    EXPECT_EQ (xml->getStringAttribute ("savedBPM"), "120.0");
    EXPECT_EQ (xml->getStringAttribute ("kneeGlowEnabled"), "1");
    EXPECT_EQ (xml->getNumChildElements(), SorvanelExpanderAudioProcessor::numPluginParameters);
}

TEST (PluginState, TheVersionRuleDecidesWhetherParametersAreTakenOver)
{
    const auto source = sourceBlob();
    struct Case
    {
        const char* version; // nullptr: attribute absent
        bool restoresParameters;
    };
    const Case cases[] {
        { nullptr, true }, { "", true },     { "3.4.0", true }, { "3.4", true },   { "3.4.7", true },
        { "3", true },     { "3.1.2", true }, { "3.", true },   { "2.9", true },   { "2.95", true },
        { "2.8.0", false }, { "2.8.5", false }, { "4.0", false }, { "30.1", false }, { "1.0", false },
        { "4", false },     { "abc", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version == nullptr ? "absent" : c.version);
        ProcessorHarness target;
        restoreState (*target.proc, withAttribute (source, "pluginVersion", c.version));
        EXPECT_NEAR (target.get ("threshold"), c.restoresParameters ? -33.0f : -20.0f, 1e-4f);
        EXPECT_EQ (target.proc->manualBPM.load(), 88.0); // applied either way
        EXPECT_FALSE (target.proc->showExpCurve);
    }
}

TEST (PluginState, AutomaticThresholdIsOffAfterEveryRestoreAndTheHostHearsIt)
{
    ProcessorHarness source;
    source.set ("threshold", -25.0f);
    auto blob = saveState (*source.proc);
    blob = withParamValue (blob, "autoThreshold", "1.0");
    blob = withParamValue (blob, "intAuto", "1.0");

    for (const bool versionRestores : { true, false })
    {
        SCOPED_TRACE (versionRestores ? "parameters taken over" : "parameters kept");
        ProcessorHarness target;
        target.set ("intAuto", 1.0f);
        target.set ("autoThreshold", 1.0f);
        ASSERT_EQ (target.proc->autoThresholdState.load(), 2);

        ParameterChangeRecorder recorder;
        target.proc->addListener (&recorder);
        restoreState (*target.proc, versionRestores ? blob : withAttribute (blob, "pluginVersion", "2.8.0"));
        target.proc->removeListener (&recorder);

        EXPECT_EQ (target.get ("autoThreshold"), 0.0f);
        EXPECT_EQ (target.get ("intAuto"), 0.0f);
        EXPECT_TRUE (recorder.sawChange (parameterIndex (*target.proc, "autoThreshold"), 0.0f));
        EXPECT_TRUE (recorder.sawChange (parameterIndex (*target.proc, "intAuto"), 0.0f));
        EXPECT_EQ (target.proc->autoThresholdState.load(), 0);
        EXPECT_FALSE (target.proc->autoThresholdRunning);

        // A taken-over state wins over the running analysis; otherwise the analysis is
        // cancelled and puts back what it had saved (-20).
        EXPECT_NEAR (target.get ("threshold"), versionRestores ? -25.0f : -20.0f, 1e-4f);
    }
}

TEST (PluginState, AStateWithTheAnalysisOnNeitherStartsItNorLosesTheRange)
{
    ProcessorHarness source;
    source.set ("range", 0.0f);
    source.set ("threshold", -41.0f);
    auto blob = saveState (*source.proc);
    blob = withParamValue (blob, "autoThreshold", "1");
    blob = withParamValue (blob, "intAuto", "1");

    ProcessorHarness target;
    target.set ("intAuto", 1.0f); // an analysis started mid-restore would be the intelligent one
    restoreState (*target.proc, blob);

    EXPECT_NEAR (target.get ("range"), 0.0f, 1e-4f);
    EXPECT_NEAR (target.get ("threshold"), -41.0f, 1e-4f);
    EXPECT_NEAR (target.get ("makeupGain"), 0.0f, 1e-4f);
    EXPECT_EQ (target.proc->autoThresholdState.load(), 0);
}

TEST (PluginState, AbsentAttributesTakeTheirDefaults)
{
    ProcessorHarness source;
    source.proc->bpmFreeMode = true;
    source.proc->bpmSyncAttackOffset = 5.0f;
    source.proc->showExpCurve = false;
    source.proc->glowEnabled = true;
    source.proc->kneeGlowEnabled = false;
    source.proc->ecoMode = true;
    auto xml = decode (saveState (*source.proc));
    for (auto* name : { "savedBPM", "manualBPM", "bpmFreeMode", "bpmSyncAttackOffset", "showExpCurve", "glowEnabled",
                        "kneeGlowEnabled", "ecoMode" })
        xml->removeAttribute (name);
    xml->setAttribute ("currentPresetName", "Gone Soon");

    ProcessorHarness target;
    target.proc->savedBPM = 140.0;
    target.proc->manualBPM = 90.0;
    target.proc->bpmSyncAttackOffset = 3.0f;
    target.proc->syncPresetApplied = true;
    restoreState (*target.proc, encode (*xml));

    EXPECT_EQ (target.proc->savedBPM.load(), 140.0); // left as it was
    EXPECT_EQ (target.proc->manualBPM.load(), 120.0);
    EXPECT_FALSE (target.proc->bpmFreeMode);
    EXPECT_EQ (target.proc->bpmSyncAttackOffset.load(), 0.0f);
    EXPECT_FALSE (target.proc->syncPresetApplied);
    EXPECT_TRUE (target.proc->showExpCurve);
    EXPECT_FALSE (target.proc->glowEnabled);
    EXPECT_TRUE (target.proc->kneeGlowEnabled.load());
    EXPECT_FALSE (target.proc->ecoMode);
    EXPECT_EQ (target.proc->takePendingPresetName(), "Gone Soon");

    // A later state without a name clears the pending one.
    xml->removeAttribute ("currentPresetName");
    restoreState (*target.proc, encode (*xml));
    EXPECT_EQ (target.proc->takePendingPresetName(), "");
}

TEST (PluginState, UnusableNumbersReadAsAbsentOrZero)
{
    const auto source = saveState (*ProcessorHarness().proc);

    // A tempo must be a finite number above 0; anything else counts as absent.
    for (const char* bad : { "0", "0.0", "-120", "abc", "", "nan", "inf", "-inf", "1e400", "1e4003800000000", "--5", "+-5" })
    {
        SCOPED_TRACE (bad);
        ProcessorHarness target;
        target.proc->savedBPM = 140.0;
        target.proc->manualBPM = 90.0;
        restoreState (*target.proc, withAttribute (withAttribute (source, "savedBPM", bad), "manualBPM", bad));
        EXPECT_EQ (target.proc->savedBPM.load(), 140.0);
        EXPECT_EQ (target.proc->manualBPM.load(), 120.0);
    }

    // Numbers are read as the framework writes them, leniently: white space and a sign may lead,
    // other text may follow.
    const std::pair<const char*, double> tempos[] { { "97.5", 97.5 }, { "  +97.5", 97.5 }, { "88.25bpm", 88.25 },
                                                    { "1e2", 100.0 }, { ".5", 0.5 }, { "1e-400", 0.0 } };
    for (auto [text, bpm] : tempos)
    {
        SCOPED_TRACE (text);
        ProcessorHarness target;
        restoreState (*target.proc, withAttribute (source, "manualBPM", text));
        EXPECT_EQ (target.proc->manualBPM.load(), bpm > 0.0 ? bpm : 120.0);
    }

    // An offset that is not a finite float reads as 0.
    for (const char* bad : { "abc", "", "nan", "inf", "-inf", "1e400", "1e300", "-1e4003800000000" })
    {
        SCOPED_TRACE (bad);
        ProcessorHarness target;
        target.proc->bpmSyncHoldOffset = 4.0f;
        restoreState (*target.proc, withAttribute (source, "bpmSyncHoldOffset", bad));
        EXPECT_EQ (target.proc->bpmSyncHoldOffset.load(), 0.0f);
    }

    // Flags are integers, any non-zero one meaning on.
    const std::pair<const char*, bool> flags[] { { "0", false }, { "1", true }, { "2", true }, { "-1", true },
                                                 { "abc", false }, { "", false }, { "0.9", false } };
    for (auto [text, on] : flags)
    {
        SCOPED_TRACE (text);
        ProcessorHarness target;
        restoreState (*target.proc, withAttribute (withAttribute (source, "showOutCurve", text), "bpmFreeMode", text));
        EXPECT_EQ (target.proc->showOutCurve, on);
        EXPECT_EQ (target.proc->bpmFreeMode.load(), on);
    }
}

//==================================================================================================
TEST (PluginState, MalformedBlobsChangeNothingAtAll)
{
    const auto good = sourceBlob();
    const auto* goodBytes = static_cast<const char*> (good.getData());

    auto bytes = [] (std::initializer_list<int> values)
    {
        juce::MemoryBlock b;
        for (int v : values)
        {
            const auto byte = (char) v;
            b.append (&byte, 1);
        }
        return b;
    };
    auto patched = [&] (size_t offset, juce::uint32 value)
    {
        auto b = good;
        value = juce::ByteOrder::swapIfBigEndian (value);
        std::memcpy (static_cast<char*> (b.getData()) + offset, &value, 4);
        return b;
    };
    auto text = [] (const char* xmlText)
    {
        juce::MemoryBlock b;
        const juce::uint32 magic = 0x21324356, length = (juce::uint32) std::strlen (xmlText);
        b.append (&magic, 4);
        b.append (&length, 4);
        b.append (xmlText, length);
        b.append ("", 1);
        return b;
    };

    auto nested = [&] (int depth)
    {
        juce::String xml ("<SorvanelExpander>");
        for (int i = 0; i < depth; ++i)
            xml << "<a>";
        return text (xml.toRawUTF8());
    };
    auto flat = [&] (int children)
    {
        juce::String xml ("<SorvanelExpander manualBPM=\"99\">");
        for (int i = 0; i < children; ++i)
            xml << "<PARAM id=\"x\" value=\"0\"/>";
        return text ((xml + "</SorvanelExpander>").toRawUTF8());
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (goodBytes, 8) },
        { "wrong magic", patched (0, 0x21324357) },
        { "length 0", patched (4, 0) },
        { "negative length", patched (4, 0x80000000u) },
        { "truncated", juce::MemoryBlock (goodBytes, good.getSize() / 2) },
        { "not XML", text ("this is not xml at all") },
        { "unclosed", text ("<SorvanelExpander pluginVersion=\"3.4.0\"><PARAM id=\"threshold\" value=\"-1\">") },
        { "garbage", bytes ({ 0x56, 0x43, 0x32, 0x21, 5, 0, 0, 0, 0xff, 0xfe, 0xc3, 0x28, 0xf0 }) },
        // A multi-byte lead at the end of the text once made the XML reader step past its end.
        { "cut UTF-8 at the end", bytes ({ 0x56, 0x43, 0x32, 0x21, 7, 0, 0, 0, '<', 'a', ' ', 'b', '=', '"', 0xf1 }) },
        { "cut UTF-8 before the zero", text ("<SorvanelExpander currentPresetName=\"\xe2\x82\"/>") },
        { "stray continuation byte", text ("<SorvanelExpander currentPresetName=\"\x80\"/>") },
        // Nesting deep enough to exhaust the stack of the XML reader's recursion.
        { "deeply nested", nested (200000) },
        { "too many elements", flat (300) }, // well-formed, but far more than a state has
        // A processing instruction followed by text inside an element sent the reader into an
        // endless loop.
        { "instruction inside", text ("<?xml version=\"1.0\"?><SorvanelExpander><?x?>e</SorvanelExpander>") },
        // Entities other than the framework's own: one made the reader step past its end, others
        // would come back as text that is not UTF-8.
        { "open hex entity", text ("<SorvanelExpander currentPresetName=\"&#x1") },
        { "entity beyond Unicode", text ("<SorvanelExpander currentPresetName=\"&#x110000;\"/>") },
        { "surrogate entity", text ("<SorvanelExpander currentPresetName=\"&#55296;\"/>") },
        { "unknown entity", text ("<SorvanelExpander currentPresetName=\"&nbsp;\"/>") },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        ProcessorHarness target;
        target.set ("threshold", -12.0f);
        target.set ("autoThreshold", 1.0f);
        target.proc->manualBPM = 77.0;
        target.proc->kneeGlowEnabled = false;
        const auto before = saveState (*target.proc);
        const auto stateBefore = target.proc->autoThresholdState.load();

        target.proc->setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (saveState (*target.proc), before);
        EXPECT_EQ (target.get ("autoThreshold"), 1.0f);
        EXPECT_EQ (target.proc->autoThresholdState.load(), stateBefore);
    }

    // What the fuzzer found, as it found it (copied so that a read past its end is one).
    const std::pair<const unsigned char*, size_t> found[] {
        { stateUtf8OverreadInput, sizeof (stateUtf8OverreadInput) },
        { stateInstructionLoopInput, sizeof (stateInstructionLoopInput) },
        { stateOpenEntityInput, sizeof (stateOpenEntityInput) },
    };
    for (auto [input, size] : found)
    {
        const juce::MemoryBlock blob (input + 1, size - 1);
        ProcessorHarness target;
        const auto before = saveState (*target.proc);
        target.proc->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (saveState (*target.proc), before);
    }

    // A valid document whose number has an exponent too long to read: the offset reads as 0.
    {
        const juce::MemoryBlock blob (stateLongExponentInput + 1, sizeof (stateLongExponentInput) - 1);
        ProcessorHarness target;
        target.proc->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (std::isfinite (target.proc->bpmSyncAttackOffset.load()));
        EXPECT_TRUE (std::isfinite (target.proc->bpmSyncHoldOffset.load()));
        EXPECT_TRUE (std::isfinite (target.proc->bpmSyncReleaseOffset.load()));
    }

    // A null pointer is refused the same way.
    ProcessorHarness target;
    const auto before = saveState (*target.proc);
    target.proc->setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (*target.proc), before);
}

TEST (PluginState, ABlobWithABase64AttributeIsRefusedWhole)
{
    // Our states never carry "base64:" attributes; the framework's tree would allocate whatever
    // size one claims (the fuzzer's input claims -120 bytes).
    const juce::MemoryBlock found (stateBase64SizeInput + 1, sizeof (stateBase64SizeInput) - 1);
    auto xml = decode (sourceBlob());
    xml->setAttribute ("base64:short", "1.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

    for (const auto& blob : { found, encode (*xml) })
    {
        ProcessorHarness target;
        target.set ("threshold", -12.0f);
        const auto before = saveState (*target.proc);
        target.proc->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (saveState (*target.proc), before);
        EXPECT_TRUE (target.proc->getLastRestoreReport().refusal.contains ("base64:"))
            << target.proc->getLastRestoreReport().refusal;
    }
}

// What a restore made of its blob is kept for tools to tell their user: why it was refused, why
// the parameters were not taken over, which values were brought into range.
TEST (PluginState, TheRestoreReportSaysWhatHappened)
{
    ProcessorHarness target;
    restoreState (*target.proc, sourceBlob());
    const auto& report = target.proc->getLastRestoreReport();
    EXPECT_TRUE (report.refusal.isEmpty() && report.parametersKeptBecause.isEmpty() && report.clampedValues.isEmpty());

    auto wild = decode (sourceBlob());
    wild->getChildByAttribute ("id", "threshold")->setAttribute ("value", "-900");
    wild->getChildByAttribute ("id", "mix")->setAttribute ("value", "1e300");
    restoreState (*target.proc, encode (*wild));
    const auto& threshold = target.proc->parameters.getParameter ("threshold")->getNormalisableRange();
    EXPECT_EQ (target.get ("threshold"), threshold.start);
    EXPECT_EQ (target.get ("mix"), target.proc->parameters.getParameter ("mix")->getNormalisableRange().end);
    ASSERT_EQ (report.clampedValues.size(), 2) << report.clampedValues.joinIntoString ("; ");
    EXPECT_TRUE (report.clampedValues[0].startsWith ("threshold -900 is outside"));

    // A value that is no number keeps the parameter where it is, and the report says at what.
    target.set ("ratio", 4.0f);
    auto wordy = decode (sourceBlob());
    wordy->getChildByAttribute ("id", "ratio")->setAttribute ("value", "loud");
    restoreState (*target.proc, encode (*wordy));
    EXPECT_NEAR (target.get ("ratio"), 4.0f, 1e-4f);
    ASSERT_EQ (report.clampedValues.size(), 1) << report.clampedValues.joinIntoString ("; ");
    const juce::String kept = "ratio \"loud\" is not a number, kept at ";
    EXPECT_TRUE (report.clampedValues[0].startsWith (kept)) << report.clampedValues[0];
    EXPECT_NEAR (report.clampedValues[0].fromFirstOccurrenceOf (kept, false, false).getDoubleValue(), 4.0, 1e-4);

    auto foreign = decode (sourceBlob());
    foreign->setTagName ("OtherPlugin");
    restoreState (*target.proc, encode (*foreign));
    EXPECT_TRUE (report.parametersKeptBecause.contains ("<OtherPlugin>"));

    auto old = decode (sourceBlob());
    old->setAttribute ("pluginVersion", "1.0.0");
    restoreState (*target.proc, encode (*old));
    EXPECT_TRUE (report.parametersKeptBecause.contains ("1.0.0"));

    std::string tooMany = "<SorvanelExpander>";
    for (int i = 0; i < 256; ++i)
        tooMany += "<PARAM/>";
    restoreState (*target.proc, hostile::stateBlob (tooMany + "</SorvanelExpander>"));
    EXPECT_TRUE (report.refusal.contains ("more than 256 elements")) << report.refusal;
    restoreState (*target.proc, hostile::stateBlob ("<SorvanelExpander currentPresetName=\"&nbsp;\"/>"));
    EXPECT_TRUE (report.refusal.contains ("entity")) << report.refusal;
}

TEST (PluginState, TextOutsideAsciiTravelsAsTheFrameworkWritesIt)
{
    // The framework writes characters outside ASCII as numeric entities; they must come back.
    const auto name = juce::String::fromUTF8 ("Drums & Bass \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb5 \"<>'");
    ProcessorHarness source;
    source.proc->getPresetManager().setCurrentPresetName (name);
    const auto blob = saveState (*source.proc);

    ProcessorHarness target;
    restoreState (*target.proc, blob);
    EXPECT_EQ (target.proc->takePendingPresetName(), name);
    EXPECT_EQ (saveState (*target.proc), blob);
}

TEST (PluginState, ADocumentOfAnotherKindKeepsTheParametersButAppliesTheRest)
{
    ProcessorHarness target;
    target.set ("threshold", -12.0f);
    target.set ("autoThreshold", 1.0f);

    auto xml = decode (sourceBlob());
    xml->setTagName ("SomethingElse");
    restoreState (*target.proc, encode (*xml));

    EXPECT_NEAR (target.get ("threshold"), -12.0f, 1e-4f);
    EXPECT_EQ (target.proc->manualBPM.load(), 88.0);
    EXPECT_FALSE (target.proc->showExpCurve);
    EXPECT_EQ (target.get ("autoThreshold"), 0.0f);
    EXPECT_EQ (decode (saveState (*target.proc))->getTagName(), "SorvanelExpander");
}

TEST (PluginState, TheTreeIsInstalledInItsOwnFormWhateverTheDocumentLooksLike)
{
    ProcessorHarness target;
    target.set ("ratio", 7.0f);
    target.set ("knee", 3.0f);
    target.set ("mix", 40.0f);

    auto xml = decode (sourceBlob());
    xml->setTagName ("sorvanelexpander"); // accepted ignoring case
    xml->deleteAllChildElementsWithTagName ("PARAM"); // rebuild with gaps and strangers
    auto* threshold = xml->createNewChildElement ("PARAM");
    threshold->setAttribute ("id", "threshold");
    threshold->setAttribute ("value", "-33.0");
    auto* knee = xml->createNewChildElement ("PARAM");
    knee->setAttribute ("id", "knee");
    knee->setAttribute ("value", "nan");
    auto* ratio = xml->createNewChildElement ("PARAM");
    ratio->setAttribute ("id", "ratio");
    ratio->setAttribute ("value", "fast");
    xml->createNewChildElement ("Stranger")->setAttribute ("id", "mix");
    xml->createNewChildElement ("PARAM")->setAttribute ("id", "noSuchParameter");

    restoreState (*target.proc, encode (*xml));

    EXPECT_NEAR (target.get ("threshold"), -33.0f, 1e-4f);
    EXPECT_NEAR (target.get ("ratio"), 7.0f, 1e-4f);
    EXPECT_NEAR (target.get ("knee"), 3.0f, 1e-4f);
    EXPECT_NEAR (target.get ("mix"), 40.0f, 1e-4f); // absent from the document: kept

    // The installed tree is ours: our type, one PARAM per parameter in creation order.
    const auto saved = decode (saveState (*target.proc));
    EXPECT_EQ (saved->getTagName(), "SorvanelExpander");
    ASSERT_EQ (saved->getNumChildElements(), SorvanelExpanderAudioProcessor::numPluginParameters);
    int index = 0;
    for (auto* param : target.proc->getParameters())
    {
        auto* child = saved->getChildElement (index++);
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getStringAttribute ("id"), dynamic_cast<juce::RangedAudioParameter*> (param)->paramID);
        EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value")));
    }
}

//==================================================================================================
TEST (PluginState, SavingAndRestoringWhileAudioRuns)
{
    // Hosts may save and restore from their own thread while blocks are processed (run under
    // ThreadSanitizer, this is where a race in the state code would show).
    ProcessorHarness h;
    h.set ("bpmSync", 1.0f);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        const auto material = h.make (512, [] (int i) { return 0.3f * std::sin ((float) i * 0.05f); });
        juce::AudioBuffer<float> b;
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            b.makeCopyOf (material, true);
            h.proc->processBlock (b, midi);
        }
    });

    ProcessorHarness source;
    source.set ("bpmSync", 1.0f);
    juce::MemoryBlock last;
    std::vector<float> waveformCopy (1024), gainCopy (1024);
    for (int i = 0; i < 200; ++i)
    {
        // What the editor's timer reads meanwhile.
        h.proc->getWaveformData (waveformCopy, 0);
        h.proc->getExpanderGainData (gainCopy, 0);
        (void) h.proc->kneeGlowLevel.load();
        (void) h.proc->effectiveMakeupDb.load();
        (void) h.proc->inputPeakLevel.load();

        source.set ("threshold", -10.0f - (float) (i % 40));
        source.proc->bpmSyncReleaseOffset = (float) i;
        last = saveState (*source.proc);
        restoreState (*h.proc, last);
        juce::MemoryBlock copy;
        h.proc->getStateInformation (copy);
        ASSERT_GT (copy.getSize(), 9u);
    }
    stop = true;
    audio.join();

    EXPECT_NEAR (h.get ("threshold"), -10.0f - (float) (199 % 40), 1e-4f);
    EXPECT_EQ (h.proc->bpmSyncReleaseOffset.load(), 199.0f);
}
