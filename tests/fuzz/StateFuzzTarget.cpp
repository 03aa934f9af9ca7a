// Fuzzes the plug-in state restore with arbitrary blobs, as a host hands over whatever a project
// file holds.

#include "FuzzSupport.h"
#include "processor/InputGuard.h"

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

// A refused blob must leave every parameter as it was; an accepted one is checked in full: values
// in range, a save that restores again, sane audio. Most mutations are refused, and the full
// check (a save, a parse, audio) would otherwise cost most of every execution.
bool restoreAndCheck (SorvanelExpanderAudioProcessor& proc, const void* data, int size)
{
    const auto before = fuzz::parameterValues (proc);
    proc.setStateInformation (data, size);
    if (proc.getLastRestoreReport().refusal.isNotEmpty())
    {
        FUZZ_CHECK (fuzz::parameterValues (proc) == before);
        return false;
    }

    fuzz::checkParameterValues (proc);

    // Whatever was restored saves to a blob that the guarded restore accepts again, or the next
    // session would lose it.
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);
    FUZZ_CHECK (inputguard::parseStateBlob (saved.getData(), saved.getSize()));

    fuzz::processAndCheck (proc);
    return true;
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
    bool accepted = restoreAndCheck (proc, data, (int) size);

    juce::MemoryOutputStream wrapped;
    wrapped.writeInt (0x21324356);
    wrapped.writeInt ((int) size + 1);
    wrapped.write (data, size);
    wrapped.writeByte (0);
    accepted = restoreAndCheck (proc, wrapped.getData(), (int) wrapped.getDataSize()) || accepted;

    if (accepted)
        proc.setStateInformation (f.defaultState.getData(), (int) f.defaultState.getSize());
    return 0;
}
