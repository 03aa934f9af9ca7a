#pragma once

#include "presets/PresetManager.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Records listener callbacks in the order they arrive.
struct RecordingListener : PresetManager::Listener
{
    void presetLoaded (const juce::String& presetName) override { events.add ("loaded:" + presetName); }
    void presetListChanged() override { events.add ("list"); }

    juce::StringArray events;
};

// Every test gets a home folder of its own inside the suite's temporary HOME, so the preset
// folders start empty, nothing one test writes is seen by another, and the real user folder is
// never touched.
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* suiteHomePath = std::getenv ("HOME");
        ASSERT_NE (suiteHomePath, nullptr);
        suiteHome = juce::File (juce::String::fromUTF8 (suiteHomePath));
        ASSERT_TRUE (suiteHome.isDirectory());

        home = suiteHome.getNonexistentChildFile ("preset-test", "", false);
        ASSERT_TRUE (home.createDirectory().wasOk());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        homeChanged = true;

        ASSERT_TRUE (PresetManager::getUserPresetFolder().isAChildOf (home));
        ASSERT_TRUE (PresetManager::getLegacyUserPresetFolder().isAChildOf (home));
    }

    void TearDown() override
    {
        harness.proc.reset(); // the library dies with its processor, before its folder goes

        if (homeChanged)
            setenv ("HOME", suiteHome.getFullPathName().toRawUTF8(), 1);

        home.deleteRecursively();
    }

    PresetManager& library() { return harness.proc->getPresetManager(); }
    SorvanelExpanderAudioProcessor& processor() { return *harness.proc; }

    static juce::File userFolder() { return PresetManager::getUserPresetFolder(); }

    // A minimal preset document: our tree type, the given root attributes and one threshold value.
    static juce::String presetXml (const juce::String& rootAttributes, float threshold = -12.0f,
                                   const juce::String& tag = "SorvanelExpander")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " " + rootAttributes
               + "><PARAM id=\"threshold\" value=\"" + juce::String (threshold) + "\"/></" + tag + ">\n";
    }

    static juce::File writeFile (const juce::File& folder, const juce::String& fileName, const juce::String& text)
    {
        EXPECT_TRUE (folder.createDirectory().wasOk());
        auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr)); // byte for byte
        return file;
    }

    // Every file below the test's home folder, as paths relative to it.
    juce::StringArray filesUnderHome() const
    {
        juce::StringArray paths;
        for (const auto& f : home.findChildFiles (juce::File::findFiles, true))
            paths.add (f.getRelativePathFrom (home));
        paths.sort (false);
        return paths;
    }

    juce::StringArray userNames() const
    {
        juce::StringArray names;
        for (const auto& p : harness.proc->getPresetManager().presets)
            if (! p.isFactory)
                names.add (p.name);
        return names;
    }

    float param (const juce::String& id) const { return harness.get (id); }
    void setParam (const juce::String& id, float value) { harness.set (id, value); }

    // The value a parameter takes when set to v: clamped to its range and snapped to its step.
    float legalValue (const juce::String& id, float v) const
    {
        auto* p = harness.proc->getParameterTree().getParameter (id);
        return p->convertFrom0to1 (p->convertTo0to1 (v));
    }

    static juce::StringArray factoryNamesInTableOrder()
    {
        juce::StringArray names;
        for (const auto& record : PresetManager::embeddedFactoryPresets)
            names.add (record.name);
        return names;
    }

    juce::File suiteHome, home;
    bool homeChanged = false;
    ProcessorHarness harness;
};
