/*
 * Each test saves a processor held by ProcessorHarness, sometimes edits the decoded XML through
 * the support helpers, and restores the blob into a fresh or the same instance. It then checks
 * parameters, tempo state, view options, engine fields and the pending preset name. The version
 * table uses sourceBlob: its threshold shows whether parameters were taken over, and its tempo and
 * view values show that the rest is applied in every case. The last test runs processBlock on its
 * own thread while the main thread saves, restores and reads display data, and checks the final
 * values only after that thread has joined.
 */
#include "PluginStateSupport.h"

#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The state as the host saves and restores it: what travels, in which form, what a restore takes
// over and what it leaves, and saving while audio runs. (What a restore refuses is in
// PluginStateRefusalTest.cpp.)
using namespace StateTest;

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
        // Both analysis switches are left out because a restore turns them off whatever the blob
        // holds, as a later test checks.
        if (id != "autoThreshold" && id != "intAuto")
        {
            EXPECT_EQ (restored[id], value) << id;
        }
    }
    EXPECT_TRUE (Extras::of (*target.proc) == expectedExtras);
    // The name is handed over once; a second take returns an empty string.
    EXPECT_EQ (target.proc->takePendingPresetName(), "Night Drive");
    EXPECT_EQ (target.proc->takePendingPresetName(), ""); // handed over once

    // The engines work with what was restored.
    for (auto* engine : ProcessorInspector (*target.proc).engines())
    {
        EXPECT_TRUE (engine->bpmSync.load());
        EXPECT_EQ (engine->attackOffsetMs.load(), 1.25f);
        // The tempo state keeps hold at -2.5, but with holdBypass on the engines receive 0.
        EXPECT_EQ (engine->holdOffsetMs.load(), 0.0f); // hold bypass
        EXPECT_EQ (engine->releaseOffsetMs.load(), 12.7f);
        // With free mode on, the factor follows the manual tempo rather than the host's 133.25:
        // 97.5 / 120 = 0.8125.
        EXPECT_DOUBLE_EQ (engine->tempoFactor.load(), 97.5 / 120.0);
    }

    // Editing a time after the restore measures the offset against the restored base.
    target.set ("attack", restored["attack"] + 2.0f);
    // The restored offset of 1.25 plus the 2 ms edit gives 3.25; the tolerance allows for rounding
    // through the attack parameter's range.
    EXPECT_NEAR (target.proc->getTempo().offsets().attack, 3.25f, 0.02f);
}

TEST (PluginState, SaveRestoreSaveGivesIdenticalBlobs)
{
    ProcessorHarness source;
    setEverything (source);
    source.proc->getPresetManager().setCurrentPresetName ("Night Drive");
    const auto first = saveState (*source.proc);

    ProcessorHarness other;
    restoreState (*other.proc, first);
    // Byte equality shows that a restore takes over everything a save writes, the preset name
    // included.
    EXPECT_EQ (saveState (*other.proc), first) << "into another instance";

    restoreState (*source.proc, first);
    EXPECT_EQ (saveState (*source.proc), first) << "into the same instance";

    ProcessorHarness fresh;
    const auto freshBlob = saveState (*fresh.proc);
    restoreState (*fresh.proc, freshBlob);
    // A default state also survives its own round trip unchanged.
    EXPECT_EQ (saveState (*fresh.proc), freshBlob) << "a fresh instance";
}

TEST (PluginState, TheBlobIsTheXmlWrapperWithTheAttributesInOrder)
{
    ProcessorHarness h;
    const auto blob = saveState (*h.proc);
    // The wrapper needs at least eight header bytes and a trailing zero.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The stored length leaves out the eight header bytes and the terminating zero, hence size
    // minus 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = decode (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SorvanelExpander");
    const juce::StringArray expected { "pluginVersion", "pluginVersionCode", "savedBPM", "manualBPM", "bpmFreeMode",
                                       "bpmSyncAttackOffset", "bpmSyncHoldOffset", "bpmSyncReleaseOffset",
                                       "showExpCurve", "showOutCurve", "showDirtEffect", "glowEnabled",
                                       "kneeGlowEnabled", "showWaveformBars", "ecoMode" };
    // The list has 15 names; a fresh instance has no preset name, so no currentPresetName
    // attribute is written.
    ASSERT_EQ (xml->getNumAttributes(), expected.size()); // no preset library, no preset name
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "3.4.0");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersionCode"), "197632");
    EXPECT_EQ (xml->getStringAttribute ("savedBPM"), "120.0");
    // Flags are written as integers, and the knee glow is on by default.
    EXPECT_EQ (xml->getStringAttribute ("kneeGlowEnabled"), "1");
    // Each parameter is saved as its own child element.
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
    // The table fixes the rule case by case: an absent or empty version, major version 3, and 2.9
    // or 2.95 are taken over, while 2.8.x, 1.0, 4, 4.0, 30.1 and plain text are refused.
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
        // -20 is the threshold the fresh target keeps when the parameters are refused.
        EXPECT_NEAR (target.get ("threshold"), c.restoresParameters ? -33.0f : -20.0f, 1e-4f);
        EXPECT_EQ (target.proc->getTempo().manualBpm(), 88.0); // applied either way
        EXPECT_FALSE (target.proc->getViewOptions().showExpCurve);
    }
}

TEST (PluginState, AutomaticThresholdIsOffAfterEveryRestoreAndTheHostHearsIt)
{
    ProcessorHarness source;
    source.set ("threshold", -25.0f);
    auto blob = saveState (*source.proc);
    // The saved blob is edited so that both analysis switches read as on.
    blob = withParamValue (blob, "autoThreshold", "1.0");
    blob = withParamValue (blob, "intAuto", "1.0");

    for (const bool versionRestores : { true, false })
    {
        SCOPED_TRACE (versionRestores ? "parameters taken over" : "parameters kept");
        ProcessorHarness target;
        // The analysis is started on the target first, so the restore has to stop one that is
        // running.
        target.set ("intAuto", 1.0f);
        target.set ("autoThreshold", 1.0f);
        ASSERT_EQ (target.proc->getAutoAnalysis().state(), 2);

        ParameterChangeRecorder recorder;
        target.proc->addListener (&recorder);
        // Version 2.8.0 forces the path where the parameters are refused but the state is still
        // read.
        restoreState (*target.proc, versionRestores ? blob : withAttribute (blob, "pluginVersion", "2.8.0"));
        target.proc->removeListener (&recorder);

        EXPECT_EQ (target.get ("autoThreshold"), 0.0f);
        EXPECT_EQ (target.get ("intAuto"), 0.0f);
        // The switch-off must reach the host as a parameter change with value 0, not just as a
        // change to the stored value.
        EXPECT_TRUE (recorder.sawChange (parameterIndex (*target.proc, "autoThreshold"), 0.0f));
        EXPECT_TRUE (recorder.sawChange (parameterIndex (*target.proc, "intAuto"), 0.0f));
        EXPECT_EQ (target.proc->getAutoAnalysis().state(), 0);
        EXPECT_FALSE (target.proc->getAutoAnalysis().running());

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
    // "1" instead of "1.0" checks the same path with the integer spelling.
    blob = withParamValue (blob, "autoThreshold", "1");
    blob = withParamValue (blob, "intAuto", "1");

    ProcessorHarness target;
    target.set ("intAuto", 1.0f); // an analysis started mid-restore would be the intelligent one
    restoreState (*target.proc, blob);

    // Range 0 and threshold -41 survive, which shows that no analysis ran and overwrote them
    // during the restore.
    EXPECT_NEAR (target.get ("range"), 0.0f, 1e-4f);
    EXPECT_NEAR (target.get ("threshold"), -41.0f, 1e-4f);
    // Makeup gain stays at 0, the value the source saved, because no analysis adjusted it.
    EXPECT_NEAR (target.get ("makeupGain"), 0.0f, 1e-4f);
    EXPECT_EQ (target.proc->getAutoAnalysis().state(), 0);
}

TEST (PluginState, AbsentAttributesTakeTheirDefaults)
{
    ProcessorHarness source;
    source.proc->getTempo().setFreeMode (true);
    setTempoOffset (*source.proc, &notes::Times<float>::attack, 5.0f);
    source.proc->getViewOptions().showExpCurve = false;
    source.proc->getViewOptions().glowEnabled = true;
    source.proc->getViewOptions().kneeGlowEnabled = false;
    source.proc->getViewOptions().ecoMode = true;
    auto xml = decode (saveState (*source.proc));
    for (auto* name : { "savedBPM", "manualBPM", "bpmFreeMode", "bpmSyncAttackOffset", "showExpCurve", "glowEnabled",
                        "kneeGlowEnabled", "ecoMode" })
        xml->removeAttribute (name);
    // A preset name is added to a fresh state that has none, to check it is taken over from the
    // attribute.
    xml->setAttribute ("currentPresetName", "Gone Soon");

    ProcessorHarness target;
    // Every value is set away from its default so the test can tell a reset from a value that was
    // left alone.
    target.proc->getTempo().setHostBpm (140.0);
    target.proc->getTempo().setManualBpm (90.0);
    setTempoOffset (*target.proc, &notes::Times<float>::attack, 3.0f);
    ProcessorInspector (*target.proc).setSyncNoteTimesApplied (true);
    restoreState (*target.proc, encode (*xml));

    EXPECT_EQ (target.proc->getTempo().hostBpm(), 140.0); // left as it was
    // An absent manual tempo falls back to 120, unlike the host tempo.
    EXPECT_EQ (target.proc->getTempo().manualBpm(), 120.0);
    EXPECT_FALSE (target.proc->getTempo().isFreeMode());
    EXPECT_EQ (target.proc->getTempo().offsets().attack, 0.0f);
    // The applied flag is cleared even though the state never mentions it.
    EXPECT_FALSE (target.proc->getTempo().syncNoteTimesApplied());
    EXPECT_TRUE (target.proc->getViewOptions().showExpCurve);
    EXPECT_FALSE (target.proc->getViewOptions().glowEnabled);
    EXPECT_TRUE (target.proc->getViewOptions().kneeGlowEnabled.load());
    EXPECT_FALSE (target.proc->getViewOptions().ecoMode);
    EXPECT_EQ (target.proc->takePendingPresetName(), "Gone Soon");

    // A later state without a name clears the pending one.
    xml->removeAttribute ("currentPresetName");
    restoreState (*target.proc, encode (*xml));
    // Taking the name returns empty because the second restore replaced the pending name with
    // nothing.
    EXPECT_EQ (target.proc->takePendingPresetName(), "");
}

TEST (PluginState, UnusableNumbersReadAsAbsentOrZero)
{
    // The blob outlives the temporary harness that saved it.
    const auto source = saveState (*ProcessorHarness().proc);

    // A tempo must be a finite number above 0; anything else counts as absent.
    for (const char* bad : { "0", "0.0", "-120", "abc", "", "nan", "inf", "-inf", "1e400", "1e4003800000000", "--5", "+-5" })
    {
        SCOPED_TRACE (bad);
        ProcessorHarness target;
        target.proc->getTempo().setHostBpm (140.0);
        target.proc->getTempo().setManualBpm (90.0);
        // Both tempos get the same bad text: an unusable savedBPM leaves the host tempo at 140,
        // while an unusable manualBPM resets the manual tempo to 120.
        restoreState (*target.proc, withAttribute (withAttribute (source, "savedBPM", bad), "manualBPM", bad));
        EXPECT_EQ (target.proc->getTempo().hostBpm(), 140.0);
        EXPECT_EQ (target.proc->getTempo().manualBpm(), 120.0);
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
        // "1e-400" underflows to 0, which is not above 0, so that case expects the fallback of
        // 120.
        EXPECT_EQ (target.proc->getTempo().manualBpm(), bpm > 0.0 ? bpm : 120.0);
    }

    // An offset that is not a finite float reads as 0.
    for (const char* bad : { "abc", "", "nan", "inf", "-inf", "1e400", "1e300", "-1e4003800000000" })
    {
        SCOPED_TRACE (bad);
        ProcessorHarness target;
        setTempoOffset (*target.proc, &notes::Times<float>::hold, 4.0f);
        restoreState (*target.proc, withAttribute (source, "bpmSyncHoldOffset", bad));
        // "1e300" is finite as a double but overflows a float, so it also reads as 0.
        EXPECT_EQ (target.proc->getTempo().offsets().hold, 0.0f);
    }

    // Flags are integers, any non-zero one meaning on.
    const std::pair<const char*, bool> flags[] { { "0", false }, { "1", true }, { "2", true }, { "-1", true },
                                                 { "abc", false }, { "", false }, { "0.9", false } };
    for (auto [text, on] : flags)
    {
        SCOPED_TRACE (text);
        ProcessorHarness target;
        // Both flags take the same text; "0.9" reads as the integer 0 and so means off.
        restoreState (*target.proc, withAttribute (withAttribute (source, "showOutCurve", text), "bpmFreeMode", text));
        EXPECT_EQ (target.proc->getViewOptions().showOutCurve, on);
        EXPECT_EQ (target.proc->getTempo().isFreeMode(), on);
    }
}

//==================================================================================================
TEST (PluginState, SavingAndRestoringWhileAudioRuns)
{
    // Hosts may save and restore from their own thread while blocks are processed (run under
    // ThreadSanitizer, this is where a race in the state code would show).
    ProcessorHarness h;
    // Tempo sync is on, so restores and blocks also go through the tempo-dependent code.
    h.set ("bpmSync", 1.0f);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        const auto material = h.make (512, [] (int i) { return 0.3f * std::sin ((float) i * 0.05f); });
        juce::AudioBuffer<float> b;
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            // The buffer is refilled from the material before each block because processBlock
            // overwrites it in place.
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
        (void) h.proc->getDisplayFeeds().kneeGlowLevel();
        (void) h.proc->getAutoAnalysis().effectiveMakeupDb();
        (void) h.proc->getDisplayFeeds().inputPeakLevel();

        // The threshold cycles through -10 down to -49, so each saved blob differs from the last.
        source.set ("threshold", -10.0f - (float) (i % 40));
        setTempoOffset (*source.proc, &notes::Times<float>::release, (float) i);
        last = saveState (*source.proc);
        // The restore happens while the audio thread is inside processBlock, and the next line
        // saves again from the main thread.
        restoreState (*h.proc, last);
        juce::MemoryBlock copy;
        h.proc->getStateInformation (copy);
        ASSERT_GT (copy.getSize(), 9u);
    }
    stop = true;
    audio.join();

    // The last pass has i = 199, and 199 % 40 = 39, so the final threshold is -49 and the release
    // offset is 199.
    EXPECT_NEAR (h.get ("threshold"), -10.0f - (float) (199 % 40), 1e-4f);
    EXPECT_EQ (h.proc->getTempo().offsets().release, 199.0f);
}
