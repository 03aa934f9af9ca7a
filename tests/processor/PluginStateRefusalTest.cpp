#include "PluginStateSupport.h"

#include "presets/PresetManager.h"
#include "processor/regressions/StateFuzzInputs.h"
#include "support/HostileInputs.h"

#include <gtest/gtest.h>

// States a restore refuses or only partly takes: malformed and hostile blobs, documents of another
// kind, and what the restore report says about each.
using namespace StateTest;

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
        target.proc->getTempo().setManualBpm (77.0);
        target.proc->getViewOptions().kneeGlowEnabled = false;
        const auto before = saveState (*target.proc);
        const auto stateBefore = target.proc->getAutoAnalysis().state();

        target.proc->setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (saveState (*target.proc), before);
        EXPECT_EQ (target.get ("autoThreshold"), 1.0f);
        EXPECT_EQ (target.proc->getAutoAnalysis().state(), stateBefore);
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
        EXPECT_TRUE (std::isfinite (target.proc->getTempo().offsets().attack));
        EXPECT_TRUE (std::isfinite (target.proc->getTempo().offsets().hold));
        EXPECT_TRUE (std::isfinite (target.proc->getTempo().offsets().release));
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
    const auto& threshold = target.proc->getParameterTree().getParameter ("threshold")->getNormalisableRange();
    EXPECT_EQ (target.get ("threshold"), threshold.start);
    EXPECT_EQ (target.get ("mix"), target.proc->getParameterTree().getParameter ("mix")->getNormalisableRange().end);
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
    EXPECT_EQ (target.proc->getTempo().manualBpm(), 88.0);
    EXPECT_FALSE (target.proc->getViewOptions().showExpCurve);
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
