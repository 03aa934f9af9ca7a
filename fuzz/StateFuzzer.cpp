// libFuzzer target: setStateInformation with arbitrary bytes.
//
// The first input byte chooses how the rest reaches the processor: even, as the raw blob a host
// would hand over; odd, as XML text inside a correct header, so that the search spends its time
// in the document rather than on the length field. After every restore the target checks what
// must hold whatever the input: a blob that does not decode changes nothing at all, and an
// accepted one leaves our own tree type with every parameter finite, the automatic threshold
// off, usable tempo values and finite offsets; one block of audio after it stays finite.
//
// "--write-seeds=DIR" writes a small seed corpus and exits.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
struct Fixture
{
    Fixture()
    {
        processor = std::make_unique<SorvanelExpanderAudioProcessor>();
        processor->setRateAndBufferSizeDetails (44100.0, 64);
        processor->prepareToPlay (44100.0, 64);
        processor->getStateInformation (baseline);
        audio.setSize (2, 64);
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    std::unique_ptr<SorvanelExpanderAudioProcessor> processor;
    juce::MemoryBlock baseline;
    bool dirty = false;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

// Built once and never destroyed: the runner leaves through exit() at any point.
Fixture& fixture()
{
    static auto* f = new Fixture();
    return *f;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    __builtin_trap();
}

juce::MemoryBlock wrapText (const uint8_t* text, size_t size)
{
    juce::MemoryBlock blob;
    const auto magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) size);
    blob.append (&magic, 4);
    blob.append (&length, 4);
    blob.append (text, size);
    blob.append ("", 1);
    return blob;
}

void checkAccepted (SorvanelExpanderAudioProcessor& p)
{
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = SorvanelExpanderAudioProcessor::decodeStateBlob (saved.getData(), (int) saved.getSize());
    if (xml == nullptr)
        fail ("the state no longer saves");
    if (xml->getTagName() != "SorvanelExpander")
        fail ("a foreign tree type was installed");
    if (xml->getNumChildElements() != SorvanelExpanderAudioProcessor::numPluginParameters)
        fail ("the tree lost or gained parameters");

    for (auto* param : p.getParameters())
        if (! std::isfinite (param->getValue()))
            fail ("a parameter is not finite");

    if (p.parameters.getRawParameterValue ("autoThreshold")->load() != 0.0f
        || p.parameters.getRawParameterValue ("intAuto")->load() != 0.0f || p.autoThresholdState.load() != 0)
        fail ("the automatic threshold survived a restore");

    for (double bpm : { p.savedBPM.load(), p.manualBPM.load() })
        if (! (std::isfinite (bpm) && bpm > 0.0))
            fail ("an unusable tempo was installed");

    for (float offset : { p.bpmSyncAttackOffset.load(), p.bpmSyncHoldOffset.load(), p.bpmSyncReleaseOffset.load() })
        if (! std::isfinite (offset))
            fail ("an offset is not finite");
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto& f = fixture();
    auto& p = *f.processor;
    int index = 0;

    auto write = [&] (uint8_t mode, const void* data, size_t size)
    {
        juce::MemoryBlock seed;
        seed.append (&mode, 1);
        seed.append (data, size);
        folder.getChildFile ("seed" + juce::String (index++)).replaceWithData (seed.getData(), seed.getSize());
    };

    write (0, f.baseline.getData(), f.baseline.getSize());

    // A state with every kind of value away from its default, then variants of its document.
    p.parameters.getParameter ("bpmSync")->setValueNotifyingHost (1.0f);
    p.parameters.getParameter ("tilt")->setValueNotifyingHost (0.8f);
    p.parameters.getParameter ("threshold")->setValueNotifyingHost (0.3f);
    p.manualBPM = 97.5;
    p.bpmFreeMode = true;
    p.bpmSyncReleaseOffset = 12.5f;
    p.ecoMode = true;
    juce::MemoryBlock full;
    p.getStateInformation (full);
    write (0, full.getData(), full.getSize());

    auto xml = juce::AudioProcessor::getXmlFromBinary (full.getData(), (int) full.getSize());
    xml->setAttribute ("currentPresetName", "Seed Preset");
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    write (1, text.toRawUTF8(), text.getNumBytesAsUTF8());

    xml->setAttribute ("pluginVersion", "2.8.0");
    xml->setTagName ("Foreign");
    const auto foreign = xml->toString (juce::XmlElement::TextFormat().singleLine());
    write (1, foreign.toRawUTF8(), foreign.getNumBytesAsUTF8());

    p.setStateInformation (f.baseline.getData(), (int) f.baseline.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp ((*argv)[i], "--write-seeds=", 14) == 0)
        {
            writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile ((*argv)[i] + 14));
            std::exit (0);
        }

    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& f = fixture();
    auto& p = *f.processor;

    // Every run starts from the same state; restoring it must give back the very same blob.
    if (f.dirty)
    {
        p.setStateInformation (f.baseline.getData(), (int) f.baseline.getSize());
        juce::MemoryBlock again;
        p.getStateInformation (again);
        if (again != f.baseline)
            fail ("restoring a saved state does not reproduce it");
        f.dirty = false;
    }
    const auto& before = f.baseline;

    // The raw bytes are copied, so that a read past the end is a read past an allocation.
    const bool asText = (data[0] & 1) != 0;
    const auto blob = asText ? wrapText (data + 1, size - 1) : juce::MemoryBlock (data + 1, size - 1);

    p.setStateInformation (blob.getData(), (int) blob.getSize());

    const bool decodes = SorvanelExpanderAudioProcessor::decodeStateBlob (blob.getData(), (int) blob.getSize()) != nullptr;
    if (! decodes)
    {
        juce::MemoryBlock after;
        p.getStateInformation (after);
        if (after != before)
            fail ("a blob that does not decode changed the state");
        return 0;
    }

    f.dirty = true;
    checkAccepted (p);

    f.audio.clear();
    for (int i = 0; i < f.audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            f.audio.setSample (ch, i, 0.5f * std::sin (0.1f * (float) i));
    p.processBlock (f.audio, f.midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < f.audio.getNumSamples(); ++i)
            if (! std::isfinite (f.audio.getSample (ch, i)))
                fail ("the audio after a restore is not finite");

    return 0;
}
