// Fuzzes the plug-in state restore with arbitrary blobs, as a host hands over whatever a project
// file holds.

#include "FuzzSupport.h"

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<SorvanelExpanderAudioProcessor> proc = fuzz::makePreparedProcessor();
    juce::MemoryBlock defaultState;

    Fixture() { proc->getStateInformation (defaultState); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void restoreAndCheck (SorvanelExpanderAudioProcessor& proc, const void* data, int size)
{
    proc.setStateInformation (data, size);
    fuzz::checkParameterValues (proc);

    // Whatever was restored saves to a blob that restores again.
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);
    FUZZ_CHECK (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr);

    fuzz::processAndCheck (proc);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;

    auto& f = fixture();
    auto& proc = *f.proc;

    // The blob as it came, then its text behind a valid header, so that most inputs get past the
    // header checks to the document itself.
    restoreAndCheck (proc, data, (int) size);

    juce::MemoryOutputStream wrapped;
    wrapped.writeInt (0x21324356);
    wrapped.writeInt ((int) size + 1);
    wrapped.write (data, size);
    wrapped.writeByte (0);
    restoreAndCheck (proc, wrapped.getData(), (int) wrapped.getDataSize());

    proc.setStateInformation (f.defaultState.getData(), (int) f.defaultState.getSize());
    return 0;
}
