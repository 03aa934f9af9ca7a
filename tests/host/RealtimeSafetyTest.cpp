/*
 * Runs blocks of noise through the loaded VST3 under a realtime probe, then names each recorded
 * allocation stack from the plug-in binary's own symbol table. attribute sorts every stack into
 * one of three groups: the plug-in's code, the wrapper's process call, or neither. It judges only
 * by frames that lie inside the plug-in binary. For each oversampling and lookahead setting, the
 * test expects exactly one allocation per block, all from the wrapper, and it records the lock
 * count per block rather than testing it.
 */
#include "HostSupport.h"
#include "ModuleSymbols.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

// What the audio thread does inside one process call of the loaded VST3: every allocation is
// attributed, through its call stack, to the code that made it. The processor itself allocates
// nothing and takes no lock (proved in-process by the unit tests); JUCE's VST3 wrapper copies a
// channel mapping by value in every process call, which is one allocation per block that no
// plug-in built on it can avoid.
namespace
{
// Functions of the plug-in's own code, as they appear in its symbol table.
bool isOurCode (const std::string& function)
{
    // This is a substring match on demangled names, so any namespace, class or function whose name
    // contains one of these strings counts, such as a method of a class named SampleDelay.
    for (const char* ours : { "SorvanelExpander", "PhysicsExpander", "HalfBandOversampler", "vmath::", "plainrecursion::", "SampleDelay" })
        if (function.find (ours) != std::string::npos)
            return true;
    return false;
}

struct Attribution
{
    int fromOurCode = 0;
    int fromTheWrapper = 0;
    int unattributed = 0;
    std::string example, wrapperExample;
};

// A stack counts as ours if any of its plug-in frames is ours, even when the wrapper's process
// call is also on it. Only stacks with neither go to unattributed.
Attribution attribute (const std::vector<realtimeprobe::Stack>& stacks, const ModuleSymbols& plugin)
{
    Attribution result;
    for (const auto& stack : stacks)
    {
        bool ours = false, wrapper = false;
        std::string trace;
        for (void* frame : stack)
        {
            // Frames outside the plug-in binary, such as the allocator or the host, are skipped,
            // so the trace lists plug-in functions only.
            if (frame == nullptr || ! plugin.contains (frame))
                continue;
            const auto name = plugin.nameOf (frame);
            trace += "\n    " + name;
            ours = ours || isOurCode (name);
            wrapper = wrapper || name.find ("JuceVST3Component::process") != std::string::npos;
        }
        if (ours)
        {
            ++result.fromOurCode;
            // Each stack from our code overwrites the example, while unattributed stacks fill it
            // only when it is empty. A failure message therefore shows our code whenever any stack
            // came from it.
            result.example = trace;
        }
        else if (wrapper)
        {
            ++result.fromTheWrapper;
            // Only the first wrapper stack is kept for the recorded property.
            if (result.wrapperExample.empty())
                result.wrapperExample = trace;
        }
        else
        {
            ++result.unattributed;
            if (result.example.empty())
                result.example = trace;
        }
    }
    return result;
}
} // namespace

TEST (RealtimeSafety, ThroughTheVst3OnlyTheWrappersOwnAllocationHappensPerBlock)
{
    if (! realtimeprobe::isAvailable())
        GTEST_SKIP() << "the allocation probe is not available in sanitizer builds";

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, blocks = 48;

    for (int oversampling : { 0, 1, 2 })
        for (bool lookahead : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << "oversampling " << oversampling << ", lookahead " << lookahead);
            auto plugin = LoadedPlugin::load (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            host::set (*plugin, "oversampling", (float) oversampling);
            host::set (*plugin, "lookahead", lookahead ? 1.0f : 0.0f);
            host::set (*plugin, "mix", 60.0f);
            host::set (*plugin, "safety", 40.0f);
            plugin->prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> audio (2, blockSize * blocks);
            // Noise fills the whole buffer, so every measured block carries signal.
            host::fillNoiseBursts (audio, 0, audio.getNumSamples(), rate, 3);
            // The warm-up runs a copy of the same audio first, so work done on the first process
            // calls happens before the probe starts.
            juce::AudioBuffer<float> warmUp (audio);
            host::process (*plugin, warmUp, blockSize);

            juce::MidiBuffer midi;
            // ensureSize preallocates the MIDI buffer's storage before the measurement.
            midi.ensureSize (64);
            std::vector<juce::AudioBuffer<float>> views;
            // These views share audio's memory, with block b starting at sample b * blockSize.
            // They are built before the probe, so their construction isn't counted.
            for (int b = 0; b < blocks; ++b)
                views.emplace_back (audio.getArrayOfWritePointers(), 2, b * blockSize, blockSize);

            std::size_t allocations = 0, locks = 0;
            std::vector<realtimeprobe::Stack> stacks;
            {
                // The probe records only while it is in scope, so the counts and stacks are copied
                // out before it ends.
                realtimeprobe::ScopedRealtimeProbe probe (true);
                for (auto& view : views)
                    plugin->processBlock (view, midi);
                allocations = probe.allocations();
                locks = probe.locks();
                stacks = probe.allocationStacks();
            }

            // Symbols of the bundle's binary, found through an address inside it.
            void* insideThePlugin = nullptr;
            // The first frame whose shared object's path ends with the bundle's library file name
            // is used to locate the binary's symbol table.
            for (const auto& stack : stacks)
                for (void* frame : stack)
                    if (frame != nullptr && insideThePlugin == nullptr)
                    {
                        Dl_info info {};
                        if (dladdr (frame, &info) != 0 && info.dli_fname != nullptr
                            && juce::String (info.dli_fname).endsWith ("Sorvanel Expander.so"))
                            insideThePlugin = frame;
                    }
            ASSERT_NE (insideThePlugin, nullptr) << "the wrapper's allocation comes from the bundle";
            const auto symbols = ModuleSymbols::forAddress (insideThePlugin);
            ASSERT_TRUE (symbols.isValid()) << "no symbol table in " << symbols.file();

            const auto attribution = attribute (stacks, symbols);
            EXPECT_EQ (attribution.fromOurCode, 0) << "an allocation from the plug-in's code:" << attribution.example;
            EXPECT_EQ (attribution.unattributed, 0) << "an allocation of unknown origin:" << attribution.example;
            // With 48 blocks there must be exactly 48 allocations.
            EXPECT_EQ (allocations, (std::size_t) blocks) << "one allocation per block, the wrapper's";
            // Every stack must belong to the wrapper. The expected count is capped at 64, so with
            // more allocations than that, only 64 wrapper stacks are expected.
            EXPECT_EQ ((std::size_t) attribution.fromTheWrapper, std::min (allocations, (std::size_t) 64));

            ::testing::Test::RecordProperty ("locksPerBlock", (int) (locks / blocks));
            ::testing::Test::RecordProperty ("wrapperAllocationStack", attribution.wrapperExample);
            plugin->releaseResources();
        }
}
