#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <optional>

// The one way a document from outside (a host's state blob, a preset file, a file of the old
// preset layout, a state file handed to a tool) reaches an XML parser.
//
// JUCE 7.0.5's XmlDocument never returns from a processing instruction followed by text inside an
// element, recurses once per nested element (the stack runs out near 100,000), expands entity
// definitions without limit and reads past the end of its text on a malformed UTF-8 tail or an
// unterminated "&#x"; ValueTree::fromXml allocates whatever a "base64:" attribute claims. Our
// documents are a few kilobytes of UTF-8: one root with one PARAM child per parameter, the
// framework's own entities, at most an XML declaration in front, never a document type, a
// processing instruction or a "base64:" attribute. Anything else is refused, with a reason,
// before a parser sees it; files are read without blocking, with a byte limit, and only when
// they are regular files.
namespace inputguard
{
/** A state or preset is about 3 kB; a megabyte leaves room for anything a hand-edited file holds. */
constexpr std::size_t maxDocumentBytes = 1 << 20;

/** Our documents have 32 elements, two levels deep, and at most 17 attributes on one element. */
constexpr int maxElements = 256;
constexpr int maxDepth = 8;
constexpr int maxAttributesPerElement = 64;

/** A parsed document, or the reason it was refused ("holds a NUL byte", ...). */
struct Document
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::String refusal;

    explicit operator bool() const noexcept { return xml != nullptr; }
};

/** Why the text may not reach the parser, or an empty string when it may. */
juce::String checkText (const void* utf8, std::size_t numBytes);

/** Checks the text (a leading byte order mark is allowed) and parses it. */
Document parseText (const void* utf8, std::size_t numBytes);

/** The text inside a blob written by AudioProcessor::copyXmlToBinary (magic, length, text ending
    in a zero byte), checked and parsed. */
Document parseStateBlob (const void* data, std::size_t sizeInBytes);

/** What a symbolic link in place of a file may point to. */
struct Links
{
    bool follow = true;
    juce::File mustStayInside; // when set, a link is followed only to a file inside this folder

    static Links followed() { return {}; }
    static Links refused() { return { false, {} }; }
    static Links inside (const juce::File& folder) { return { true, folder }; }
};

/** Reads a whole file into `into`, refusing anything but a regular file of at most maxBytes bytes
    (a FIFO, socket, device or directory is never opened for reading). Returns the reason for a
    refusal or failure, or an empty string. */
juce::String readFile (const juce::File& file, juce::MemoryBlock& into, std::size_t maxBytes, const Links& links);

/** Why a path is not a regular file that can be read (a FIFO is opened without waiting for a
    writer), or an empty string. Links are followed. */
juce::String whyNotAReadableRegularFile (const juce::File& file);

/** readFile with the document cap, then parseText. */
Document parseFile (const juce::File& file, const Links& links);

/** A number from text, read the same way wherever it comes from: optional white space and sign,
    then the number (no locale). A number too large for a double reads as infinity, one too small
    as 0. Nothing when the text does not start with a number, or, with wholeText, when anything
    but white space follows it. */
std::optional<double> parseNumber (const juce::String& text, bool wholeText);

/** A finite number from a file as a value of the parameter: brought into its range as the host
    and the renderer's --set would have it, with a note for the user when it was outside. */
float valueInRange (const juce::RangedAudioParameter& param, double value, juce::StringArray& notes);

/** The note for a value from a file that is no number: `id "text" is not a number, kept at
    <keptAt>`, with a long text shortened. */
juce::String notANumberNote (const juce::String& id, const juce::String& text, const juce::String& keptAt);
} // namespace inputguard
