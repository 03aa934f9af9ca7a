// Dialogs and real mouse input need a display: these tests run under xvfb-run through their own
// ctest entry and skip themselves when no display is there.
#include "PresetBarTestSupport.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    // Counts as a display only when DISPLAY is set and holds at least one character; an unset or
    // empty variable makes every test in this fixture skip itself.
    return display != nullptr && *display != 0;
}

// A bare virtual display has no window manager, so some window-manager atoms JUCE sets on its
// windows do not exist and X reports errors. JUCE's own applications and every host install an
// X error handler; a test executable has none, and Xlib's default one would end the process. So
// do what a JUCE application does: ignore them.
void ignoreXErrorsAsJuceApplicationsDo()
{
    // The static initialiser runs once per process, so later calls only read the stored flag; if
    // the library or its symbol cannot be found, nothing is installed and the false result is
    // simply dropped.
    static const bool installed = []
    {
        // dlopen hands back the copy of libX11 already loaded in the process if there is one, so
        // the handler goes into that instance rather than a second one.
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (x11 == nullptr)
            return false;
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        // The handler type uses void* for both parameters, so no X11 header is needed; the dlsym
        // result is cast straight to the setter's signature.
        auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler"));
        if (setHandler == nullptr)
            return false;
        // The lambda has no captures, so it converts to the plain function pointer the setter
        // takes; returning 0 lets every X error pass without ending the process.
        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    (void) installed;
}

// Preset dialog tests that need a real display: each test skips when there is none, and X errors
// are ignored before the base fixture sets anything up.
class OnScreenPresetDialogs : public PresetBarFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP ends SetUp here, so the base SetUp never runs on a machine without a display.
        if (! haveDisplay())
            GTEST_SKIP() << "no display (these tests run under xvfb-run)";
        // Installed before the base SetUp so that every window created from here on reports its X
        // errors to the ignoring handler.
        ignoreXErrorsAsJuceApplicationsDo();
        PresetBarFixture::SetUp();
    }

    void TearDown() override
    {
        // Google Test still calls TearDown after a skip in SetUp, so the same display check keeps
        // the base TearDown from undoing a SetUp that never ran.
        if (haveDisplay())
            PresetBarFixture::TearDown();
    }

    static juce::AlertWindow* topDialog()
    {
        // Index 0 is the most recently shown modal component; the cast gives nullptr both when
        // nothing is modal and when the top one is not an AlertWindow.
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    // The dialog showing now, once the message loop has brought it up.
    static juce::AlertWindow* waitForDialog()
    {
        // If the wait gives up without a dialog, topDialog returns nullptr, and each caller
        // asserts on that.
        pumpUntil ([] { return topDialog() != nullptr; });
        return topDialog();
    }

    static juce::String messageOf (juce::AlertWindow& w)
    {
        // The window describes itself to accessibility clients as "<title>. <message>".
        return w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false);
    }

    static juce::StringArray buttonsOf (juce::AlertWindow& w)
    {
        juce::StringArray texts;
        // Only TextButton children count, so the name field and other children of the dialog are
        // left out.
        for (auto* child : w.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                texts.add (b->getButtonText());
        // A case-sensitive sort makes the list independent of the button layout, so tests compare
        // it with alphabetical arrays such as Cancel, Save.
        texts.sort (false);
        return texts;
    }

    // Clicks a dialog button as the user would and waits until the dialog is gone and its
    // callback has run.
    static void answer (juce::AlertWindow& w, const juce::String& button)
    {
        // The SafePointer turns null only when the dialog is deleted, so the wait below ends on
        // destruction, not on hiding.
        juce::Component::SafePointer<juce::AlertWindow> watched (&w);
        // An ASSERT failure here returns from this helper only; the calling test carries on.
        ASSERT_TRUE (buttonsOf (w).contains (button)) << button;
        w.triggerButtonClick (button);
        ASSERT_TRUE (pumpUntil ([&watched] { return watched == nullptr; })) << "dialog did not close";
        // More turns of the loop let messages posted while the dialog closed be handled before the
        // test checks files, lists or a follow-up dialog.
        pump (20);
    }

    void clickSave()
    {
        // triggerClick delivers the click as a posted message, so the pump is what actually runs
        // the button's handler.
        inspect (*editor).savePresetButton().triggerClick();
        pump();
    }

    void clickDelete()
    {
        inspect (*editor).deletePresetButton().triggerClick();
        pump();
    }

    // The save dialog's question, answered with the given name.
    void saveAs (const juce::String& name)
    {
        clickSave();
        auto* w = waitForDialog();
        ASSERT_NE (w, nullptr);
        ASSERT_EQ (w->getName(), "Save Preset");
        // The name field is filled before Save is clicked, since the save reads it when the
        // dialog's callback runs.
        w->getTextEditor ("name")->setText (name);
        answer (*w, "Save");
    }

    // The name is joined to the user folder as it stands, so a name with "../" in it gives a path
    // outside that folder.
    static juce::File fileFor (const juce::String& name) { return userFolder().getChildFile (name + ".svpreset"); }
};

//==================================================================================================
// Saving

TEST_F (OnScreenPresetDialogs, SaveAsksForANameAndANewNameIsWrittenAndShown)
{
    auto& e = openWithLibrary();
    // A loaded preset supplies the name the save dialog fills in, checked below.
    ASSERT_TRUE (library().loadPreset ("09 FAT BASS NRM"));
    set ("threshold", -17.0f);

    clickSave();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Save Preset");
    EXPECT_EQ (messageOf (*w), "Enter preset name:");
    EXPECT_EQ (w->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (buttonsOf (*w), juce::StringArray ({ "Cancel", "Save" }));
    ASSERT_NE (w->getTextEditor ("name"), nullptr);
    EXPECT_EQ (w->getTextEditorContents ("name"), "09 FAT BASS NRM");

    w->getTextEditor ("name")->setText ("Bass Mine");
    answer (*w, "Save");

    EXPECT_EQ (topDialog(), nullptr);
    EXPECT_EQ (inspect (e).openPresetDialogs(), 0);
    ASSERT_TRUE (fileFor ("Bass Mine").existsAsFile());
    const auto xml = juce::XmlDocument::parse (fileFor ("Bass Mine"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Bass Mine");

    EXPECT_EQ (library().getCurrentPresetName(), "Bass Mine");
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Bass Mine");
    // A nonzero selected id means the shown text is one of the refilled box's items, not free
    // text.
    EXPECT_NE (inspect (e).presetComboBox().getSelectedId(), 0); // an item of the refilled box
    EXPECT_TRUE (comboEntries (inspect (e).presetComboBox()).contains ("# User"));
}

TEST_F (OnScreenPresetDialogs, CancelOrAnEmptyNameWritesNothing)
{
    auto& e = openWithLibrary();

    clickSave();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    w->getTextEditor ("name")->setText ("Never");
    answer (*w, "Cancel");

    // An empty name is answered like Cancel: no overwrite question follows and no file appears.
    saveAs ("");
    EXPECT_EQ (topDialog(), nullptr); // no further question either
    EXPECT_FALSE (fileFor ("Never").exists());
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_EQ (inspect (e).openPresetDialogs(), 0);
}

TEST_F (OnScreenPresetDialogs, AnExistingUserNameAsksBeforeOverwriting)
{
    writePresetFile ("Kick.svpreset", "presetName=\"Kick\"", -12.0f);
    auto& e = openWithLibrary();
    ASSERT_TRUE (library().loadPreset ("Kick"));
    // The file's exact text is kept to prove that Cancel in the overwrite question leaves the file
    // untouched.
    const auto original = fileFor ("Kick").loadFileAsString();
    set ("threshold", -44.0f);

    saveAs ("Kick");
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Overwrite Preset");
    EXPECT_EQ (messageOf (*w), "Preset \"Kick\" already exists.\nDo you want to overwrite it?");
    EXPECT_EQ (w->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (buttonsOf (*w), juce::StringArray ({ "Cancel", "Overwrite" }));
    answer (*w, "Cancel");
    EXPECT_EQ (fileFor ("Kick").loadFileAsString(), original);

    saveAs ("Kick");
    w = waitForDialog();
    ASSERT_NE (w, nullptr);
    answer (*w, "Overwrite");
    EXPECT_EQ (topDialog(), nullptr);
    const auto xml = juce::XmlDocument::parse (fileFor ("Kick"));
    ASSERT_NE (xml, nullptr);
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "threshold")->getDoubleAttribute ("value"), -44.0f);
    // Overwriting replaces the one user entry instead of adding a second "Kick".
    EXPECT_EQ (userNamesInListOrder (library()), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Kick");
}

TEST_F (OnScreenPresetDialogs, AFactoryNameAsksThenRefusesAndWritesNothing)
{
    auto& e = openWithLibrary();

    saveAs ("01 Default");
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Overwrite Preset");
    EXPECT_EQ (messageOf (*w), "Preset \"01 Default\" already exists.\nDo you want to overwrite it?");
    // For a factory name the overwrite question comes first and the refusal only after Overwrite
    // is chosen.
    answer (*w, "Overwrite");

    w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Cannot Save Preset");
    EXPECT_EQ (messageOf (*w), "Cannot save preset with name \"01 Default\" because it conflicts with a factory "
                               "preset name.\n\nPlease choose a different name.");
    EXPECT_EQ (w->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (buttonsOf (*w), juce::StringArray ({ "OK" }));
    answer (*w, "OK");

    EXPECT_EQ (topDialog(), nullptr);
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_EQ (inspect (e).openPresetDialogs(), 0);
}

TEST_F (OnScreenPresetDialogs, ANameThatCannotBeWrittenFailsSilently)
{
    openWithLibrary();
    saveAs ("../outside");
    // Enough turns of the loop for an error dialog to come up if one were shown; none is.
    pump (50);
    EXPECT_EQ (topDialog(), nullptr);
    // Nothing may be written in the user folder's parent, where "../outside" points.
    EXPECT_FALSE (userFolder().getParentDirectory().getChildFile ("outside.svpreset").exists());
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
}

//==================================================================================================
// Deleting

TEST_F (OnScreenPresetDialogs, DeleteAsksAndRemovesTheUserPresetButKeepsItsNameShown)
{
    writePresetFile ("Snare.svpreset", "presetName=\"Snare\"", -12.0f);
    writePresetFile ("Tom.svpreset", "presetName=\"Tom\"", -13.0f);
    auto& e = openWithLibrary();
    ASSERT_TRUE (library().loadPreset ("Snare"));

    clickDelete();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Delete Preset");
    EXPECT_EQ (messageOf (*w), "Are you sure you want to delete \"Snare\"?");
    EXPECT_EQ (w->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (buttonsOf (*w), juce::StringArray ({ "Cancel", "Delete" }));
    answer (*w, "Cancel");
    EXPECT_TRUE (fileFor ("Snare").existsAsFile());

    clickDelete();
    w = waitForDialog();
    ASSERT_NE (w, nullptr);
    answer (*w, "Delete");

    EXPECT_FALSE (fileFor ("Snare").exists());
    EXPECT_TRUE (fileFor ("Tom").existsAsFile());
    EXPECT_EQ (userNamesInListOrder (library()), juce::StringArray ({ "Tom" }));
    EXPECT_FALSE (comboEntries (inspect (e).presetComboBox()).contains ("Snare"));
    // The deleted preset's name stays current and shown, but with selected id 0 because it is no
    // longer an item of the box.
    EXPECT_EQ (library().getCurrentPresetName(), "Snare");
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Snare");
    EXPECT_EQ (inspect (e).presetComboBox().getSelectedId(), 0);
}

TEST_F (OnScreenPresetDialogs, DeletingAFactoryPresetAsksButRemovesNothing)
{
    writePresetFile ("Keep.svpreset", "presetName=\"Keep\"", -12.0f);
    auto& e = openWithLibrary();
    ASSERT_TRUE (library().loadPreset ("01 Default"));
    const auto entries = comboEntries (inspect (e).presetComboBox());

    clickDelete();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (messageOf (*w), "Are you sure you want to delete \"01 Default\"?");
    answer (*w, "Delete");

    EXPECT_TRUE (fileFor ("Keep").existsAsFile());
    // The library still lists all 17 presets, factory and the one user preset together.
    EXPECT_EQ (library().presets.size(), 17);
    EXPECT_EQ (comboEntries (inspect (e).presetComboBox()), entries);
}

TEST_F (OnScreenPresetDialogs, AUserPresetFiledUnderAnotherNameIsNotRemovedButTheListIsRescanned)
{
    writePresetFile ("Other File.svpreset", "presetName=\"Shown Name\"", -12.0f);
    auto& e = openWithLibrary();
    ASSERT_TRUE (library().loadPreset ("Shown Name"));

    clickDelete();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    // Appears while the dialog is open; only a rescan lists it.
    writePresetFile ("Late.svpreset", "presetName=\"Late\"", -13.0f);
    answer (*w, "Delete");

    // The file whose name differs from the shown preset name is left in place.
    EXPECT_TRUE (userFolder().getChildFile ("Other File.svpreset").existsAsFile());
    EXPECT_TRUE (userNamesInListOrder (library()).contains ("Shown Name"));
    EXPECT_TRUE (userNamesInListOrder (library()).contains ("Late"));
    EXPECT_TRUE (comboEntries (inspect (e).presetComboBox()).contains ("Late"));
}

TEST_F (OnScreenPresetDialogs, ANameThatPointsOutsideTheUserFolderDeletesNothing)
{
    // A file elsewhere, and a user preset whose name leads there.
    const auto victim = userFolder().getParentDirectory().getChildFile ("victim.svpreset");
    // The victim file lives beside the user folder, so a name with "../" would reach it if used as
    // a path.
    ASSERT_TRUE (victim.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    writePresetFile ("Innocent.svpreset", "presetName=\"../victim\"", -12.0f);
    openWithLibrary();
    ASSERT_TRUE (library().loadPreset ("../victim"));

    clickDelete();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    answer (*w, "Delete");

    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("Innocent.svpreset").existsAsFile());
}

TEST_F (OnScreenPresetDialogs, WithNoCurrentPresetDeleteAsksNothing)
{
    openWithLibrary();
    clickDelete();
    // Enough turns of the loop for a dialog to appear if the delete button asked one.
    pump (100);
    EXPECT_EQ (topDialog(), nullptr);
}

TEST_F (OnScreenPresetDialogs, ADialogOpenWhenTheEditorClosesGoesWithItAndDoesNothing)
{
    openWithLibrary();
    clickSave();
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> watched (w);
    w->getTextEditor ("name")->setText ("Orphan");

    // Closing the editor while its dialog is open must take the dialog with it.
    editor.reset();
    EXPECT_EQ (watched.getComponent(), nullptr);
    pump (100); // the cancelled dialog's callback runs without an editor
    EXPECT_EQ (topDialog(), nullptr);
    EXPECT_FALSE (fileFor ("Orphan").exists());
}

//==================================================================================================
// The note-value popup under a real mouse

class OnScreenNotePopup : public OnScreenPresetDialogs
{
};

TEST_F (OnScreenNotePopup, AMouseClickOnANoteClosesThePopupWithoutTouchingItAfterwards)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openWithLibrary();
    // Putting the editor on the desktop gives it a peer, which the mouse events below go through.
    e.addToDesktop (0);
    e.setVisible (true);
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);

    inspect (e).releaseNoteButton().triggerClick();
    pump();
    ASSERT_NE (inspect (e).noteSelectorPopup(), nullptr);
    juce::Component::SafePointer<juce::Component> watched (inspect (e).noteSelectorPopup().get());
    auto& quarter = *inspect (e).noteSelectorPopup()->noteButtons[7];
    const auto at = e.getLocalPoint (&quarter, quarter.getLocalBounds().getCentre()).toFloat();

    // Press and release through the window's peer, as the windowing system delivers them.
    const auto t = juce::Time::currentTimeMillis();
    // A move with no buttons first puts the mouse over the note, so the press that follows lands
    // on it.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, t);
    // Press with the left button and full pressure, then release with no buttons 60 ms later, as
    // one click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, t + 1);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, t + 60);

    // The release has been dispatched completely: the popup is out of the editor, still alive.
    EXPECT_EQ (inspect (e).noteSelectorPopup(), nullptr);
    EXPECT_NEAR (get ("release"), 500.0f, 1e-3f);
    ASSERT_NE (watched.getComponent(), nullptr);
    EXPECT_EQ (watched->getParentComponent(), nullptr);

    // This pump runs the deferred destruction.
    pump();
    EXPECT_EQ (watched.getComponent(), nullptr);

    // The mouse moves on over the place where the popup was.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.translated (3.0f, 3.0f), {}, 0.0f,
                            0.0f, t + 120);
    pump();
    // Taken off the desktop before the fixture tears the editor down.
    e.removeFromDesktop();
}
} // namespace
