// Files a user may download or find in their folders that are not presets we wrote: each is left
// out with its reason, costs nothing beyond itself, and never reaches the XML reader unchecked.

#include "PresetTestSupport.h"
#include "processor/InputGuard.h"
#include "support/FileSizeLimit.h"
#include "support/HostileInputs.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void writeBytes (const juce::File& file, const std::string& bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    out.write (bytes.data(), (std::streamsize) bytes.size());
}

// A file of that many bytes of valid PARAM elements, written piecewise.
void writeLargePreset (const juce::File& file, size_t bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    const auto chunk = hostile::manyParameters (1 << 20);
    for (size_t written = 0; written < bytes; written += chunk.size())
        out << chunk;
}
} // namespace

using HostilePresetFiles = PresetFolderTest;

TEST_F (HostilePresetFiles, EachIsSkippedWithItsReasonAndTheScanGoesOn)
{
    const auto folder = userFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = [&] (const char* name) { return folder.getChildFile (name); };
    const auto path = [&] (const char* name) { return file (name).getFullPathName().toStdString(); };

    writeBytes (file ("base64 negative.svpreset"), hostile::base64Claim ("-1"));
    writeBytes (file ("base64 huge.svpreset"), hostile::base64Claim ("2000000000"));
    writeBytes (file ("nested.svpreset"), hostile::deeplyNested (100000));
    writeBytes (file ("entities.svpreset"), hostile::entityExpansion());
    writeBytes (file ("instruction.svpreset"), hostile::instructionHang());
    writeBytes (file ("nul.svpreset"), hostile::nulByteHang());
    writeLargePreset (file ("params 70MB.svpreset"), 70u << 20);
    {
        // 200 MB that take no disk space.
        std::ofstream sparse (file ("sparse 200MB.svpreset").getFullPathName().toStdString());
    }
    ASSERT_EQ (::truncate (path ("sparse 200MB.svpreset").c_str(), 200 << 20), 0);
    ASSERT_EQ (::mkfifo (path ("fifo.svpreset").c_str(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("zero.svpreset").c_str()), 0);
    ASSERT_EQ (::symlink ("/dev/urandom", path ("urandom.svpreset").c_str()), 0);
    writeFile (home, "elsewhere.xml", presetXml ("presetName=\"Elsewhere\""));
    ASSERT_EQ (::symlink (home.getChildFile ("elsewhere.xml").getFullPathName().toRawUTF8(), path ("outside.svpreset").c_str()), 0);
    writeFile (folder, "Fine.svpreset", presetXml ("presetName=\"Fine\"", -21.0f));
    ASSERT_EQ (::symlink (path ("Fine.svpreset").c_str(), path ("Linked.svpreset").c_str()), 0); // a link inside the folders is followed

    const std::pair<const char*, const char*> expected[] {
        { "base64 negative.svpreset", "base64:" }, { "base64 huge.svpreset", "base64:" },
        { "nested.svpreset", "elements" },         { "entities.svpreset", "document type" },
        { "instruction.svpreset", "processing instruction" },
        { "nul.svpreset", "NUL" },                 { "params 70MB.svpreset", "larger than 1048576 bytes" },
        { "sparse 200MB.svpreset", "larger than" }, { "fifo.svpreset", "FIFO" },
        { "zero.svpreset", "outside" },            { "urandom.svpreset", "outside" },
        { "outside.svpreset", "outside" },
    };

    auto& lib = library();
    for (int pass = 0; pass < 2; ++pass) // at construction, then on a rescan
    {
        SCOPED_TRACE (pass);
        std::map<juce::String, juce::String> refused;
        for (const auto& r : lib.getRefusedFiles())
            refused[r.file.getFileName()] = r.reason;
        EXPECT_EQ (refused.size(), std::size (expected));
        for (const auto& [name, reason] : expected)
            EXPECT_TRUE (refused[name].contains (reason)) << name << ": \"" << refused[name] << "\"";

        // Every good preset is there, and loads; the link carries a name its target holds, so it
        // is listed under its own file name.
        auto names = userNames();
        names.sort (false);
        EXPECT_EQ (names, (juce::StringArray { "Fine", "Linked" }));
        for (const auto* name : { "Fine", "Linked" })
        {
            setParam ("threshold", -60.0f);
            ASSERT_TRUE (lib.loadPreset (name)) << name;
            EXPECT_NEAR (param ("threshold"), -21.0f, 1e-4f) << name;
        }
        ASSERT_TRUE (lib.loadPreset ("01 Default"));
        lib.scanForPresets();
    }
}

TEST_F (HostilePresetFiles, OutOfRangeValuesAreClampedAndNoted)
{
    writeFile (userFolder(), "Wild.svpreset",
               "<SorvanelExpander presetName=\"Wild\"><PARAM id=\"threshold\" value=\"-900\"/>"
               "<PARAM id=\"mix\" value=\"1e30\"/><PARAM id=\"ratio\" value=\"fast\"/>"
               "<PARAM id=\"knee\" value=\"2.0\"/><PARAM id=\"knee\" value=\"5.0\"/><Stranger id=\"attack\" value=\"7\"/>"
               "</SorvanelExpander>");
    setParam ("ratio", 6.0f);
    setParam ("attack", 30.0f);

    auto& lib = library();
    ASSERT_TRUE (lib.loadPreset ("Wild"));
    const auto& range = [&] (const char* id) { return processor().getParameterTree().getParameter (id)->getNormalisableRange(); };
    EXPECT_EQ (param ("threshold"), range ("threshold").start);
    EXPECT_EQ (param ("mix"), range ("mix").end);
    EXPECT_NEAR (param ("ratio"), 6.0f, 1e-4f);   // not a number: kept
    EXPECT_NEAR (param ("knee"), legalValue ("knee", 2.0f), 1e-4f); // the first of an id counts
    EXPECT_NEAR (param ("attack"), 30.0f, 1e-4f); // not a PARAM: kept

    const auto& wild = lib.presets.getReference (0);
    ASSERT_EQ (wild.name, "Wild");
    ASSERT_EQ (wild.clampedValues.size(), 3) << wild.clampedValues.joinIntoString ("; ");
    EXPECT_TRUE (wild.clampedValues[0].startsWith ("threshold -900 is outside"));
    EXPECT_TRUE (wild.clampedValues[1].startsWith ("mix "));
    EXPECT_EQ (wild.clampedValues[2], "ratio \"fast\" is not a number, kept at its current value");
}

// A value that is no number is noted only when no later PARAM of that id gives one: what the
// note says (kept) must be what happens.
TEST_F (HostilePresetFiles, ANoteForAValueThatIsNoNumberSaysWhatHappened)
{
    const std::pair<const char*, juce::StringArray> cases[] {
        { "<PARAM id=\"ratio\" value=\"loud\"/><PARAM id=\"ratio\" value=\"3\"/>", {} },
        { "<PARAM id=\"ratio\" value=\"loud\"/><PARAM id=\"ratio\" value=\"soft\"/>",
          { "ratio \"loud\" is not a number, kept at its current value" } },
        { "<PARAM id=\"ratio\"/>", { "ratio \"\" is not a number, kept at its current value" } },
        { "<PARAM id=\"Ratio\" value=\"x\"/>", {} }, // no such parameter: nothing to keep
    };
    for (const auto& [params, notes] : cases)
    {
        const auto text = juce::String ("<SorvanelExpander presetName=\"One\">") + params + "</SorvanelExpander>";
        const auto file = writeFile (home, "one.svpreset", text);
        juce::StringArray got;
        EXPECT_EQ (library().loadPresetFile (file, got), "") << params;
        EXPECT_EQ (got, notes) << params << "\n" << got.joinIntoString ("; ");
    }

    // A long text is shortened in the note.
    const auto longText = juce::String::repeatedString ("x", 5000);
    const auto file = writeFile (home, "long.svpreset",
                                 "<SorvanelExpander><PARAM id=\"mix\" value=\"" + longText + "\"/></SorvanelExpander>");
    juce::StringArray got;
    EXPECT_EQ (library().loadPresetFile (file, got), "");
    ASSERT_EQ (got.size(), 1);
    EXPECT_LT (got[0].length(), 100) << got[0];
}

// --preset-file reports what it brought into range, as a preset from the library does.
TEST_F (HostilePresetFiles, APresetFileFromAnywhereReportsItsClampedValues)
{
    const auto file = writeFile (home, "wide.svpreset", "<SorvanelExpander presetName=\"Wide\">"
                                                        "<PARAM id=\"threshold\" value=\"999\"/></SorvanelExpander>");
    juce::StringArray notes;
    ASSERT_EQ (library().loadPresetFile (file, notes), "");
    EXPECT_EQ (param ("threshold"), processor().getParameterTree().getParameter ("threshold")->getNormalisableRange().end);
    ASSERT_EQ (notes.size(), 1) << notes.joinIntoString ("; ");
    EXPECT_TRUE (notes[0].startsWith ("threshold 999 is outside")) << notes[0];

    // A refused file gives its reason and no notes.
    const auto refused = writeFile (home, "other.svpreset", "<OtherPlugin/>");
    notes.clear();
    EXPECT_TRUE (library().loadPresetFile (refused, notes).contains ("<OtherPlugin>"));
    EXPECT_TRUE (notes.isEmpty());
}

TEST_F (HostilePresetFiles, MigrationCopiesOnlyRegularFilesOfAPresetsSize)
{
    const auto legacy = PresetManager::getLegacyUserPresetFolder();
    ASSERT_TRUE (legacy.createDirectory().wasOk());
    const auto path = [&] (const char* name) { return legacy.getChildFile (name).getFullPathName().toStdString(); };

    writeFile (legacy, "Good.svpreset", presetXml ("presetName=\"Good\""));
    writeFile (home, "secret.svpreset", presetXml ("presetName=\"Secret\""));
    ASSERT_EQ (::symlink ("/dev/zero", path ("zero.svpreset").c_str()), 0);
    ASSERT_EQ (::symlink (home.getChildFile ("secret.svpreset").getFullPathName().toRawUTF8(), path ("link.svpreset").c_str()), 0);
    ASSERT_EQ (::mkfifo (path ("fifo.svpreset").c_str(), 0600), 0);
    {
        std::ofstream sparse (path ("huge.svpreset").c_str());
    }
    ASSERT_EQ (::truncate (path ("huge.svpreset").c_str(), 50 << 20), 0);

    library();

    // Only the good file arrives; nothing else, no temporary file, and the legacy folder is as it was.
    juce::StringArray copied;
    for (const auto& f : userFolder().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
        copied.add (f.getFileName());
    EXPECT_EQ (copied, juce::StringArray { "Good.svpreset" });
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_TRUE (legacy.getChildFile ("zero.svpreset").isSymbolicLink());
    EXPECT_EQ (legacy.getChildFile ("huge.svpreset").getSize(), 50 << 20);
    EXPECT_EQ (userNames(), juce::StringArray { "Good" });
}

// A copy that cannot be written whole (a full disk) leaves nothing in the User folder, so the
// next library copies it again once there is room. The write fails here through a file size
// limit: open succeeds and the bytes do not all arrive, as on a full disk.
TEST_F (HostilePresetFiles, AMigrationCopyThatFailsLeavesNothingAndIsTriedAgain)
{
    const auto legacy = PresetManager::getLegacyUserPresetFolder();
    ASSERT_TRUE (legacy.createDirectory().wasOk());
    writeFile (legacy, "Good.svpreset", presetXml ("presetName=\"Good\"", -33.0f));
    ASSERT_GT (legacy.getChildFile ("Good.svpreset").getSize(), 64);

    {
        FileSizeLimit limit (64);
        ASSERT_TRUE (limit.ok);
        library();
    }
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
        << filesUnderHome().joinIntoString ("\n");
    EXPECT_TRUE (userNames().isEmpty());

    SorvanelExpanderAudioProcessor again;
    ASSERT_TRUE (again.getPresetManager().loadPreset ("Good"));
    EXPECT_NEAR (again.getParameterTree().getRawParameterValue ("threshold")->load(), -33.0f, 1e-4f);
}
