// Fuzzes the renderer's --state path with arbitrary files: the file is read as the renderer reads
// it and handed to the processor's restore; whatever happens ends in a restored state or a
// RenderError, never in a crash, a hang or a value out of range.

#include "FuzzSupport.h"
#include "RenderSetup.h"

#include <iostream>

namespace
{
struct Fixture
{
    Fixture()
    {
        proc->getStateInformation (defaultState);
        folder = juce::File::createTempFile ("sorvanel-fuzz-state");
        folder.createDirectory();
        // The renderer's warnings would flood the fuzzer's output.
        std::cerr.setstate (std::ios::failbit);
    }

    ~Fixture() { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<SorvanelExpanderAudioProcessor> proc = fuzz::makePreparedProcessor();
    juce::MemoryBlock defaultState;
    juce::File folder;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A refused file must leave every parameter as it was; an accepted one is checked in full.
// Returns whether the processor may have taken anything (its tempo and display flags come over
// even when the parameters are kept), so that the next input starts from the defaults again.
bool restoreFile (Fixture& f, const juce::File& file)
{
    const auto before = fuzz::parameterValues (*f.proc);
    try
    {
        restoreStateFile (*f.proc, file);
        FUZZ_CHECK (f.proc->getLastRestoreReport().refusal.isEmpty());
    }
    catch (const RenderError& e)
    {
        FUZZ_CHECK (e.exitCode == exitcodes::setting && e.message.isNotEmpty());
        FUZZ_CHECK (fuzz::parameterValues (*f.proc) == before);
        return f.proc->getLastRestoreReport().refusal.isEmpty();
    }
    fuzz::checkParameterValues (*f.proc);
    fuzz::processAndCheck (*f.proc);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;

    auto& f = fixture();
    const auto file = f.folder.getChildFile ("state.bin");

    // The file as it came, then its text behind a valid header so that most inputs reach the
    // document itself.
    FUZZ_CHECK (fuzz::writeFile (file, data, size));
    bool accepted = restoreFile (f, file);

    juce::MemoryOutputStream wrapped;
    wrapped.writeInt (0x21324356);
    wrapped.writeInt ((int) size + 1);
    wrapped.write (data, size);
    wrapped.writeByte (0);
    FUZZ_CHECK (fuzz::writeFile (file, wrapped.getData(), wrapped.getDataSize()));
    accepted = restoreFile (f, file) || accepted;

    if (accepted)
        f.proc->setStateInformation (f.defaultState.getData(), (int) f.defaultState.getSize());
    return 0;
}
