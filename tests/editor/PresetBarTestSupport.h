#pragma once

#include "EditorTestSupport.h"

#include <cstdlib>
#include <functional>
#include <ostream>

namespace juce
{
// Readable failure messages for lists of names.
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

// An open editor whose preset folders start empty: every test gets a home folder of its own inside
// the suite's temporary HOME, set before the processor (and so the preset library) exists.
class PresetBarFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        const char* suiteHomePath = std::getenv ("HOME");
        ASSERT_NE (suiteHomePath, nullptr);
        suiteHome = juce::File (juce::String::fromUTF8 (suiteHomePath));
        home = suiteHome.getNonexistentChildFile ("presetbar-test", "", false);
        ASSERT_TRUE (home.createDirectory().wasOk());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        homeChanged = true;
        ASSERT_TRUE (PresetManager::getUserPresetFolder().isAChildOf (home));

        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        EditorFixture::TearDown(); // editor and processor (with its library) go first
        pump (20);                 // callbacks of dialogs closed with the editor
        if (homeChanged)
            setenv ("HOME", suiteHome.getFullPathName().toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // Opens the editor and runs its first refresh tick, which joins the preset library.
    Editor& openWithLibrary()
    {
        auto& e = open();
        tick();
        return e;
    }

    PresetManager& library() { return proc().getPresetManager(); }

    static juce::File userFolder() { return PresetManager::getUserPresetFolder(); }

    // A user preset file holding one threshold value under the given root attributes.
    static juce::File writePresetFile (const juce::String& fileName, const juce::String& rootAttributes,
                                       float threshold)
    {
        EXPECT_TRUE (userFolder().createDirectory().wasOk());
        auto file = userFolder().getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SorvanelExpander "
                                               + rootAttributes + "><PARAM id=\"threshold\" value=\""
                                               + juce::String (threshold) + "\"/></SorvanelExpander>\n",
                                           false, false, nullptr));
        return file;
    }

    // The combo box as the user sees it: section headings as "# Name", items as their text.
    static juce::StringArray comboEntries (juce::ComboBox& box)
    {
        juce::StringArray entries;
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        {
            const auto& item = it.getItem();
            entries.add (item.isSectionHeader ? "# " + item.text : item.text);
        }
        return entries;
    }

    static juce::StringArray userNamesInListOrder (const PresetManager& lib)
    {
        juce::StringArray names;
        for (const auto& p : lib.presets)
            if (! p.isFactory)
                names.add (p.name);
        return names;
    }

    // Runs the message loop until the condition holds or the time is up.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    juce::File suiteHome, home;
    bool homeChanged = false;
};
