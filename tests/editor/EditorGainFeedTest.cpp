// The gain readout, its hold and the gain meter show the engines' gain as the audio thread
// published it after its last block. The engines themselves are rebuilt by a host's prepareToPlay
// and cleared by its releaseResources, which a host may call on a thread of its own while the
// editor ticks, so the editor never reads them.
#include "EditorTestSupport.h"
#include "controls/ControlTestSupport.h"

#include "processor/EditorBridge.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
// A press on the gain readout, which switches its hold on or off.
void pressGainReadout (Editor& e)
{
    e.mouseDown (ControlTest::mouseEvent (inspect (e).gainReadout(), { 10.0f, 8.0f }));
}

float loudTone (int i) { return 0.5f * std::sin ((float) i * 0.05f); }

// An open editor over engines set to expand a loud tone: the standard curve, so no gain ever
// goes beyond the range.
class ExpandingEditor : public EditorFixture
{
protected:
    static constexpr float rangeDb = 12.0f;

    Editor& openExpanding()
    {
        set ("physicsMode", 0.0f);
        set ("threshold", -40.0f);
        set ("range", rangeDb);
        auto& e = open();
        tick();
        return e;
    }
};

// What a host may do between the last block and the editor's next look at the gain.
struct HostStepCase
{
    const char* name;
    std::function<void (SorvanelExpanderAudioProcessor&)> step;
};

class GainFeed : public ExpandingEditor,
                 public ::testing::WithParamInterface<HostStepCase>
{
};

TEST_P (GainFeed, ReadoutHoldAndMeterShowThePublishedGain)
{
    auto& e = openExpanding();
    auto loud = harness->make ((int) harness->rate, loudTone);
    harness->process (loud);

    const EditorBridge bridge (proc());
    ASSERT_GT (std::abs (bridge.currentGainDb()), 1.0f) << "the tone must be expanded, or the checks below prove nothing";

    GetParam().step (proc());
    const float published = std::abs (bridge.currentGainDb());

    // Switching the hold on starts it from the gain shown at that moment.
    pressGainReadout (e);
    ASSERT_TRUE (inspect (e).gainHold());
    EXPECT_FLOAT_EQ (inspect (e).gainHoldValue(), published);

    proc().getTempo().setHostPlaying (true);
    tick();
    EXPECT_FLOAT_EQ (inspect (e).meterGain(), published);
    EXPECT_EQ (inspect (e).gainReadout().getText(), juce::String (published, 1) + " dB");
}

// A release and a new preparation publish the gain of the engines they leave behind (none after
// a release), and the editor follows the published value, not the engines.
INSTANTIATE_TEST_SUITE_P (
    Editor, GainFeed,
    ::testing::Values (HostStepCase { "afterTheBlock", [] (SorvanelExpanderAudioProcessor&) {} },
                       HostStepCase { "afterARelease", [] (SorvanelExpanderAudioProcessor& p) { p.releaseResources(); } },
                       HostStepCase { "afterANewPreparation",
                                      [] (SorvanelExpanderAudioProcessor& p) { p.prepareToPlay (48000.0, 256); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A host thread prepares, plays and releases the processor over and over while the user switches
// the gain hold on and off, each switch-on reading the gain. Reading the engines here would race
// with their rebuilding: ThreadSanitizer (scripts/sanitize.sh tsan) reports that as a data race,
// and without it the read may land in an engine being destroyed.
TEST_F (ExpandingEditor, GainHoldReadsSafelyWhileAHostPreparesAndReleases)
{
    auto& e = openExpanding();

    const auto tone = harness->make (512, loudTone);
    std::atomic<bool> done { false };
    std::thread host ([this, &tone, &done]
                      {
                          juce::MidiBuffer midi;
                          for (int cycle = 0; cycle < 200; ++cycle)
                          {
                              juce::AudioBuffer<float> block (tone);
                              proc().prepareToPlay (48000.0, 512);
                              proc().processBlock (block, midi);
                              proc().releaseResources();
                          }
                          done = true;
                      });

    int switchOns = 0, unusable = 0;
    float highest = 0.0f;
    while (! done.load())
    {
        pressGainReadout (e);
        if (! inspect (e).gainHold())
            continue;
        ++switchOns;
        const float held = inspect (e).gainHoldValue();
        if (std::isfinite (held))
            highest = std::max (highest, held);
        else
            ++unusable;
    }
    host.join();
    proc().prepareToPlay (48000.0, 512);

    EXPECT_GT (switchOns, 0);
    EXPECT_EQ (unusable, 0);
    EXPECT_LE (highest, rangeDb + 0.01f) << "a held gain beyond the range was never published";
}
} // namespace
