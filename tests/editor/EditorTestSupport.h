#pragma once

#include "EditorInspector.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using Editor = SorvanelExpanderAudioProcessorEditor;

// A prepared processor with its editor open. The refresh timer is driven by calling its callback, so
// a test decides exactly how many ticks pass.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override { harness = std::make_unique<ProcessorHarness> (48000.0, 512); }

    void TearDown() override
    {
        editor.reset();
        harness.reset();
    }

    Editor& open()
    {
        editor.reset (static_cast<Editor*> (harness->proc->createEditor()));
        editor->stopTimer(); // the test drives the ticks
        return *editor;
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // Lets posted messages arrive (asynchronous slider notifications, attachments' updates).
    static void pump (int milliseconds = 40)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    SorvanelExpanderAudioProcessor& proc() { return *harness->proc; }
    void set (const juce::String& id, float value) { harness->set (id, value); }
    float get (const juce::String& id) const { return harness->get (id); }

    std::unique_ptr<ProcessorHarness> harness;
    std::unique_ptr<Editor> editor;
};
