#include "presets/PresetTestSupport.h"
#include "processor/InputGuard.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>

// Texts that would hang JUCE's XML parser (a processing instruction followed by text inside an
// element) or make it read past their end (malformed UTF-8) are refused before they reach it;
// everything our documents and ordinary XML look like passes.
TEST (InputGuard, RefusesProcessingInstructionsInsideTheDocument)
{
    struct Case
    {
        const char* text;
        bool safe;
    };
    const Case cases[] {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SorvanelExpander><PARAM id=\"mix\" value=\"50.0\"/></SorvanelExpander>", true },
        { "\n  <?xml version=\"1.0\"?>\n<!-- a comment --><!DOCTYPE x><a><!-- inside --><b/>text</a>", true },
        { "<a>x &lt;? y</a>", true },
        { "", true },
        { "<?xml version=\"1.0\"?", true },
        { "<r><?\?>u</r>", false },
        { "<?xml version=\"1.0\"?><r> <?p x?>u</r>", false },
        { "<r a=\"<?xml?>\"/>", false },
        { "<!-- c --><?xml?><r/><?tail?>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (inputguard::isSafeToParse (c.text, std::strlen (c.text)), c.safe) << c.text;

    // Behind a NUL byte JUCE's string ends but its parser reads on (here into an instruction).
    const char withNul[] = "<r>\xff\0\xab\x10<?\?>u</r>";
    EXPECT_FALSE (inputguard::isSafeToParse (withNul, sizeof (withNul) - 1));
    // A lead byte that promises more bytes than the text has.
    const char cutShort[] = "<r>abc\xf0\x9f";
    EXPECT_FALSE (inputguard::isSafeToParse (cutShort, sizeof (cutShort) - 1));
    const char accented[] = "<r a=\"\xc3\xa9t\xc3\xa9\"/>";
    EXPECT_TRUE (inputguard::isSafeToParse (accented, sizeof (accented) - 1));
    const char withBom[] = "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>";
    EXPECT_TRUE (inputguard::isSafeToParse (withBom, sizeof (withBom) - 1));
}

TEST (InputGuard, AStateBlobThatWouldHangTheParserChangesNothing)
{
    ProcessorHarness h;
    h.set ("threshold", -33.0f);

    const juce::String text ("<?xml version=\"1.0\"?> <SorvanelExpander><PARAM id=\"threshold\" value=\"-10.0\"/><?\?>u</SorvanelExpander>");
    juce::MemoryOutputStream blob;
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    blob << text;
    blob.writeByte (0);
    EXPECT_FALSE (inputguard::isSafeToParseBinary (blob.getData(), (int) blob.getDataSize()));

    h.proc->setStateInformation (blob.getData(), (int) blob.getDataSize());
    EXPECT_FLOAT_EQ (h.get ("threshold"), -33.0f);

    // The same document without the instruction is restored.
    juce::MemoryBlock good;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text.replace ("<?\?>u", "")), good);
    EXPECT_TRUE (inputguard::isSafeToParseBinary (good.getData(), (int) good.getSize()));
    h.proc->setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_FLOAT_EQ (h.get ("threshold"), -10.0f);
}

TEST (InputGuard, NonFiniteParameterValuesInAStateCountAsMissing)
{
    ProcessorHarness h;
    h.set ("threshold", -33.0f);
    h.set ("ratio", 5.0f);

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<SorvanelExpander><PARAM id=\"threshold\" value=\"nan\"/>"
                                                            "<PARAM id=\"ratio\" value=\"inf\"/><PARAM id=\"mix\" value=\"40.0\"/>"
                                                            "</SorvanelExpander>"),
                                           blob);
    h.proc->setStateInformation (blob.getData(), (int) blob.getSize());

    // A value that is not a finite number is ignored: the parameter keeps what it held.
    EXPECT_FLOAT_EQ (h.get ("threshold"), -33.0f);
    EXPECT_FLOAT_EQ (h.get ("ratio"), 5.0f);
    EXPECT_FLOAT_EQ (h.get ("mix"), 40.0f);
}

class InputGuardPresets : public PresetFolderTest
{
};

TEST_F (InputGuardPresets, APresetFileThatWouldHangTheParserIsSkipped)
{
    writeFile (userFolder(), "Hang.svpreset",
               "<?xml version=\"1.0\"?>\n<SorvanelExpander presetName=\"Hang\"><?p?>text</SorvanelExpander>\n");
    writeFile (userFolder(), "Fine.svpreset", presetXml ("presetName=\"Fine\""));

    const auto names = library().getAllPresetNames();
    EXPECT_FALSE (names.contains ("Hang"));
    EXPECT_TRUE (names.contains ("Fine"));
}

TEST_F (InputGuardPresets, NonFiniteValuesInAPresetLeaveThoseParametersAsTheyAre)
{
    writeFile (userFolder(), "Odd.svpreset",
               "<?xml version=\"1.0\"?>\n<SorvanelExpander presetName=\"Odd\"><PARAM id=\"threshold\" value=\"nan\"/>"
               "<PARAM id=\"mix\" value=\"30.0\"/></SorvanelExpander>\n");
    harness.set ("threshold", -41.0f);

    ASSERT_TRUE (library().loadPreset ("Odd"));
    EXPECT_FLOAT_EQ (harness.get ("threshold"), -41.0f);
    EXPECT_FLOAT_EQ (harness.get ("mix"), 30.0f);
}
