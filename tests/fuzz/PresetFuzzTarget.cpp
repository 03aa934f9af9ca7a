// Fuzzes the preset library with arbitrary preset files: scanning the User folder, loading
// every preset found and deleting them again by name.

#include "FuzzSupport.h"
#include "presets/PresetManager.h"

namespace
{
struct Fixture
{
    Fixture()
    {
        // The user's data folder lives under $HOME: give the library a private one.
        home = juce::File::createTempFile ("sorvanel-fuzz-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        proc->getStateInformation (defaultState);
        manager = &proc->getPresetManager();
        userFolder = PresetManager::getUserPresetFolder();

        // Files no preset operation may touch: beside the User folder and above it.
        for (auto folder : { userFolder.getParentDirectory(), home })
        {
            auto canary = folder.getChildFile ("canary.svpreset");
            canary.replaceWithText ("<SorvanelExpander presetName=\"canary\"/>");
            canaries.push_back (canary);
        }
    }

    ~Fixture() { home.deleteRecursively(); }

    juce::File home;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<SorvanelExpanderAudioProcessor> proc = fuzz::makePreparedProcessor();
    juce::MemoryBlock defaultState;
    PresetManager* manager = nullptr;
    juce::File userFolder;
    std::vector<juce::File> canaries;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;

    auto& f = fixture();
    auto& manager = *f.manager;

    const auto file = f.userFolder.getChildFile ("fuzz.svpreset");
    FUZZ_CHECK (fuzz::writeFile (file, data, size));

    manager.scanForPresets();
    const auto names = manager.getAllPresetNames();
    FUZZ_CHECK (names.size() >= PresetManager::numEmbeddedFactoryPresets);

    // Most mutations are refused by the scan; only a listed preset costs a load, the audio and
    // the way back to the defaults.
    bool listed = false;
    for (const auto& preset : manager.presets)
    {
        if (preset.isFactory)
            continue;
        listed = true;
        const auto name = preset.name;
        FUZZ_CHECK (manager.loadPreset (name));
        FUZZ_CHECK (manager.getCurrentPresetName() == name);
        fuzz::checkParameterValues (*f.proc);
        fuzz::processAndCheck (*f.proc);
        break; // the list is rebuilt by the deletion below
    }

    // Deleting by whatever name the file claims never reaches outside the User folder.
    for (const auto& name : names)
        manager.deleteUserPreset (name);
    for (const auto& canary : f.canaries)
        FUZZ_CHECK (canary.existsAsFile());

    // A listed file its own name could not delete leaves the list stale until it is scanned again.
    const bool stillThere = file.existsAsFile();
    file.deleteFile();
    if (listed)
    {
        if (stillThere)
            manager.scanForPresets();
        f.proc->setStateInformation (f.defaultState.getData(), (int) f.defaultState.getSize());
    }
    return 0;
}
