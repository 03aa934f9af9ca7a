/*
 * Tests how the inputguard functions screen text, state blobs and files before anything reaches
 * JUCE's XML reader, and how they turn stored numbers into parameter values. checkText returns an
 * empty string when a text passes and a reason otherwise. parseText and parseStateBlob return a
 * result that tests true on success and carries either the parsed xml or a refusal. readFile,
 * whyNotAReadableRegularFile and parseFile screen paths by file kind, size and a link policy.
 * parseNumber and valueInRange convert and clamp numbers. Every check matches on a part of the
 * reason, so changing a refusal's wording breaks these tests.
 */
#include "processor/InputGuard.h"
#include "support/HostileInputs.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// What may reach the XML parser: our documents and ordinary XML like them pass; everything that
// hangs, exhausts or overruns JUCE's reader, or that our formats never hold, is refused with a
// reason before the parser sees it.
TEST (InputGuard, TextsReachTheParserOnlyWhenShapedLikeOurDocuments)
{
    // Each case pairs a text with a part of the reason it must be refused with, so one loop covers
    // both passing and refused texts.
    struct Case
    {
        std::string text;
        const char* refusal; // a part of the reason, or nullptr when the text passes
    };
    // The loop runs from 0 to the cap inclusive, giving one attribute more than allowed: with a
    // cap of 3 it writes a0 to a3, four attributes.
    std::string tooManyAttributes = "<r";
    for (int i = 0; i <= inputguard::maxAttributesPerElement; ++i)
        tooManyAttributes += " a" + std::to_string (i) + "=\"1\"";
    tooManyAttributes += "/>";

    // The first four texts must pass and show what ordinary documents may hold: a declaration,
    // comments, a byte order mark, single quotes, the entities and raw multi-byte UTF-8. The rest
    // each hit one refusal.
    const Case cases[] {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<SorvanelExpander a=\"&lt;&AMP;&#233;&#x1F3B5;\"><PARAM id=\"mix\" value=\"50.0\"/></SorvanelExpander>", nullptr },
        { "\n  <?xml version=\"1.0\"?>\n<!-- a comment --><a><!-- inside --><b/>text &gt; x</a>", nullptr },
        { "\xEF\xBB\xBF<r a='single &quot;quoted&quot;'/>", nullptr },
        { "<r>\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb5</r>", nullptr },
        { "", "no document" },
        { "  \n", "no document" },
        { hostile::instructionHang(), "processing instruction" },
        { "<r><?\?>u</r>", "processing instruction" },
        { "<!-- c --><?xml version=\"1.0\"?><r/>", "processing instruction" },
        { "<r a=\"<?xml?>\"/>", "'<' inside an attribute" },
        { hostile::nulByteHang(), "NUL" },
        { "<r>abc\xf0\x9f", "UTF-8" },
        { "<r a=\"\xc0\xaf\"/>", "UTF-8" },          // an overlong '/'
        { "<r a=\"\xed\xa0\x80\"/>", "UTF-8" },      // a surrogate
        { "<r a=\"\x80\"/>", "UTF-8" },
        { hostile::entityExpansion(), "document type" },
        { "<!DOCTYPE r><r/>", "document type" },
        { "<r><![CDATA[x]]></r>", "CDATA" },
        { "<r a=\"&nbsp;\"/>", "entity" },
        { "<r a=\"&#x110000;\"/>", "entity" },
        { "<r a=\"&#55296;\"/>", "entity" },
        { "<r a=\"&#x1", "entity" },
        { "<r>&e5;</r>", "entity" },
        { hostile::base64Claim ("-1"), "base64:" },
        { hostile::base64Claim ("2000000000"), "base64:" },
        { hostile::deeplyNested (100000), "elements" },
        { hostile::deeplyNested (inputguard::maxDepth), "nests" },
        { hostile::manyParameters (inputguard::maxElements * 40), "more than 256 elements" },
        { tooManyAttributes, "attributes" },
        { "<r a=\"1\"", "ends inside a tag" },
        { "<r><!-- open", "ends inside a comment" },
        { "<?xml version=\"1.0\"", "declaration" },
        { "<r/></a></b>", "closes more" },
    };
    for (const auto& c : cases)
    {
        // checkText takes a pointer and a length rather than a terminated string, so embedded NULs
        // and texts cut mid-character reach it exactly as given.
        const auto reason = inputguard::checkText (c.text.data(), c.text.size());
        // A refused case needs its expected part in the reason; a passing case needs an empty
        // reason, and the reason is printed when it is not.
        if (c.refusal == nullptr)
            EXPECT_TRUE (reason.isEmpty()) << c.text.substr (0, 120) << ": " << reason;
        else
            EXPECT_TRUE (reason.contains (c.refusal)) << c.text.substr (0, 120) << ": \"" << reason << "\"";
    }

    // The depth one below the cap passes, with the elements that make it.
    const auto deepest = hostile::deeplyNested (inputguard::maxDepth - 1);
    // Together with the maxDepth case in the table, this pins the depth limit: one nesting more
    // than this is refused.
    EXPECT_TRUE (inputguard::checkText (deepest.data(), deepest.size()).isEmpty());

    // A megabyte is the cap, whatever the text.
    const std::string large (inputguard::maxDocumentBytes + 1, ' ');
    // An all-space text would otherwise be refused as "no document", so this shows the size check
    // comes first and reports the limit in bytes.
    EXPECT_TRUE (inputguard::checkText (large.data(), large.size()).contains ("larger than 1048576 bytes"));
}

// Checks the step after screening: the parsed tree keeps its root, attributes and children, and a
// blob the framework writes is read back.
TEST (InputGuard, ParsedDocumentsComeBackWholeAndStateBlobsAreReadLikeTheFramework)
{
    // The byte order mark, the declaration and a numeric entity all come before or inside the
    // root, yet the tree's root is the plugin element and the entity comes back as UTF-8.
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?><SorvanelExpander n=\"&#233;\"><PARAM id=\"a\"/></SorvanelExpander>";
    const auto parsed = inputguard::parseText (text.data(), text.size());
    // ASSERT rather than EXPECT, because the lines below dereference parsed.xml.
    ASSERT_TRUE (parsed) << parsed.refusal;
    EXPECT_EQ (parsed.xml->getTagName(), "SorvanelExpander");
    EXPECT_EQ (parsed.xml->getStringAttribute ("n"), juce::String::fromUTF8 ("\xc3\xa9"));
    EXPECT_EQ (parsed.xml->getNumChildElements(), 1);

    const std::string broken = "<SorvanelExpander><PARAM>";
    // Text with complete tags but unclosed elements still yields a refusal, here one naming
    // well-formedness, rather than a partial tree.
    EXPECT_TRUE (inputguard::parseText (broken.data(), broken.size()).refusal.contains ("well-formed"));

    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*parsed.xml, written);
    // A blob written by the framework's own copyXmlToBinary must be accepted, so the reader and
    // the framework agree on the layout.
    EXPECT_TRUE (inputguard::parseStateBlob (written.getData(), written.getSize()));

    // The framework takes the text up to its zero byte, within the length the wrapper gives.
    auto padded = hostile::stateBlob ("<SorvanelExpander/>");
    padded.append ("\0garbage", 8);
    EXPECT_TRUE (inputguard::parseStateBlob (padded.getData(), padded.getSize()));

    // Only the refusal matters for the blobs below, so the lambda drops the rest of the result.
    const auto refusedBlob = [] (const juce::MemoryBlock& b) { return inputguard::parseStateBlob (b.getData(), b.getSize()).refusal; };
    // The first 8 bytes of a valid blob hold no text at all.
    EXPECT_TRUE (refusedBlob (juce::MemoryBlock (written.getData(), 8)).contains ("too short"));
    EXPECT_TRUE (refusedBlob (hostile::stateBlob (hostile::nulByteHang())).contains ("UTF-8")); // the text ends at its NUL
    // The text limits apply the same way when the text arrives inside a blob.
    EXPECT_TRUE (refusedBlob (hostile::stateBlob (hostile::deeplyNested (100000))).contains ("elements"));
    EXPECT_TRUE (refusedBlob (hostile::stateBlob (std::string (inputguard::maxDocumentBytes + 10, ' '))).contains ("larger"));
    // A null pointer with a nonzero size is refused rather than read.
    EXPECT_TRUE (inputguard::parseStateBlob (nullptr, 100).refusal.isNotEmpty());
}

// Files are read only when they are regular files no larger than the limit; nothing that is not
// (a FIFO without a writer, a device, a socket, a link out of the allowed folder) blocks or
// is read at all.
TEST (InputGuard, OnlyRegularFilesWithinTheLimitAreRead)
{
    // createTempFile only picks an unused name; createDirectory then makes that name a folder for
    // the test.
    const auto dir = juce::File::createTempFile ("inputguard");
    ASSERT_TRUE (dir.createDirectory());
    const auto inside = dir.getChildFile ("inside");
    ASSERT_TRUE (inside.createDirectory());
    const auto path = [&] (const char* name) { return dir.getChildFile (name).getFullPathName(); };

    ASSERT_TRUE (dir.getChildFile ("small.xml").replaceWithText ("<r/>"));
    ASSERT_TRUE (inside.getChildFile ("target.xml").replaceWithText ("<r/>"));
    // The content is 101 spaces, one byte over the 100-byte limit passed to readFile below.
    ASSERT_TRUE (dir.getChildFile ("large.xml").replaceWithText (juce::String::repeatedString (" ", 101)));
    // The FIFO has no writer, so any open for reading would block; its refusal shows the kind is
    // checked before it is opened.
    ASSERT_EQ (::mkfifo (path ("fifo.xml").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("zero.xml").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/urandom", path ("urandom.xml").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("fifo.xml").toRawUTF8(), path ("to-fifo.xml").toRawUTF8()), 0);
    // to-inside points into the allowed folder, while to-outside points to a file beside that
    // folder, so the inside policy must follow the link before it decides.
    ASSERT_EQ (::symlink (inside.getChildFile ("target.xml").getFullPathName().toRawUTF8(), path ("to-inside.xml").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("small.xml").toRawUTF8(), path ("to-outside.xml").toRawUTF8()), 0);
    // The target "nothing" is never created, so this link dangles.
    ASSERT_EQ (::symlink (path ("nothing").toRawUTF8(), path ("dangling.xml").toRawUTF8()), 0);
    // Binding a Unix socket to socket.xml puts a socket node at that path; the socket stays open
    // until the end of the test.
    const int sock = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path ("socket.xml").copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    ASSERT_EQ (::bind (sock, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    using inputguard::Links;
    // links is the policy readFile applies to symbolic links: refuse them, follow them anywhere,
    // or follow them only into a given folder.
    struct Case
    {
        const char* name;
        Links links;
        const char* refusal;
    };
    const Case cases[] {
        { "small.xml", Links::refused(), nullptr },
        { "to-inside.xml", Links::inside (inside), nullptr },
        { "to-outside.xml", Links::followed(), nullptr },
        { "large.xml", Links::followed(), "larger than 100 bytes" },
        { "fifo.xml", Links::followed(), "FIFO" },
        { "to-fifo.xml", Links::followed(), "FIFO" },
        { "socket.xml", Links::followed(), "" }, // a socket cannot even be opened
        { "zero.xml", Links::followed(), "device" },
        { "urandom.xml", Links::followed(), "device" },
        { "zero.xml", Links::inside (inside), "outside" },
        { "to-outside.xml", Links::inside (inside), "outside" },
        { "to-inside.xml", Links::refused(), "symbolic link" },
        { "dangling.xml", Links::followed(), "link to nothing" },
        { "missing.xml", Links::followed(), "does not exist" },
        { "inside", Links::followed(), "directory" },
    };
    for (const auto& c : cases)
    {
        // Filling bytes with "stale" first shows that readFile replaces the contents on success
        // and leaves the block empty on any refusal.
        juce::MemoryBlock bytes;
        bytes.append ("stale", 5);
        const auto reason = inputguard::readFile (dir.getChildFile (c.name), bytes, 100, c.links);
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (reason.isEmpty()) << c.name << ": " << reason;
            EXPECT_EQ (bytes.toString(), "<r/>") << c.name;
        }
        else
        {
            // isNotEmpty is checked as well because the socket case expects "", which every reason
            // contains.
            EXPECT_TRUE (reason.isNotEmpty() && reason.contains (c.refusal)) << c.name << ": \"" << reason << "\"";
            EXPECT_EQ (bytes.getSize(), 0u) << c.name;
        }
    }

    // whyNotAReadableRegularFile looks through the link and names the FIFO it ends at.
    EXPECT_TRUE (inputguard::whyNotAReadableRegularFile (dir.getChildFile ("to-fifo.xml")).contains ("FIFO"));
    EXPECT_TRUE (inputguard::whyNotAReadableRegularFile (dir.getChildFile ("small.xml")).isEmpty());
    // parseFile reads the 101 spaces, so its limit is larger than 100 bytes; the text is then
    // screened and refused as "no document".
    EXPECT_TRUE (inputguard::parseFile (dir.getChildFile ("large.xml"), Links::followed()).refusal.contains ("no document"));

    ::close (sock);
    dir.deleteRecursively();
}

// parseNumber returns a value only when the text is a number: with whole true, nothing but
// surrounding spaces may follow it; with whole false, a leading number is taken and the rest
// ignored.
TEST (InputGuard, NumbersAreTheWholeTextOrNothing)
{
    struct Case
    {
        const char* text;
        bool whole;
        std::optional<double> expected;
    };
    // Underflow gives 0, and values past 32 bits are kept; signs, hex prefixes and doubled points
    // are refused.
    const Case cases[] {
        { "-3", true, -3.0 },         { " +2.5e1 ", true, 25.0 },  { "1e-400", true, 0.0 },
        { "-3-0", true, {} },         { "+-3", true, {} },         { "-30-", true, {} },
        { "120..5", true, {} },       { "", true, {} },            { "0x10", true, {} },
        { "12abc", true, {} },        { "12abc", false, 12.0 },    { "abc", false, {} },
        { "4294967297", true, 4294967297.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (inputguard::parseNumber (c.text, c.whole), c.expected) << c.text;
    // An overflowing exponent gives infinity rather than no value, so callers must still clamp the
    // result.
    EXPECT_TRUE (std::isinf (*inputguard::parseNumber ("1e999", true)));
}

// valueInRange clamps a value to the parameter's range and adds one note for each value it had to
// move.
TEST (InputGuard, ValuesFromFilesAreClampedToTheirParametersRange)
{
    ProcessorHarness h;
    auto& threshold = *h.proc->getParameterTree().getParameter ("threshold");
    const auto& range = threshold.getNormalisableRange();
    juce::StringArray notes;

    EXPECT_EQ (inputguard::valueInRange (threshold, -20.0, notes), -20.0f);
    EXPECT_TRUE (notes.isEmpty());
    EXPECT_EQ (inputguard::valueInRange (threshold, -900.0, notes), range.start);
    EXPECT_EQ (inputguard::valueInRange (threshold, 1.0e30, notes), range.end);
    // ASSERT before reading notes[0]; the two out-of-range values gave exactly two notes.
    ASSERT_EQ (notes.size(), 2);
    EXPECT_TRUE (notes[0].startsWith ("threshold -900 is outside")) << notes[0];
}
