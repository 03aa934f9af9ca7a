#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Checks on documents from outside (a host's state blob, preset files) that JUCE does not make.
namespace inputguard
{
// JUCE 7.0.5's XmlDocument never returns from a processing instruction followed by text inside an
// element ("<a><?p?>x</a>"): it rolls back to before the instruction, skips it again and loops
// forever. A host loading a damaged project, or a damaged preset file in the user's folder, would
// hang. It also reads past the end of its text when a malformed UTF-8 sequence is cut short
// there. Our documents are valid UTF-8 without NUL bytes (behind which JUCE's strings and its
// parser read different texts) and carry no processing instruction past the XML declaration, so a
// document that is not so is refused before it reaches the parser.

/** True when the bytes are valid UTF-8 without a NUL byte and hold no processing instruction
    after the start of the first element. */
bool isSafeToParse (const void* utf8, std::size_t numBytes);

/** The same check for the text inside a blob written by AudioProcessor::copyXmlToBinary, taken
    the way AudioProcessor::getXmlFromBinary takes it. A blob that holds no text passes: the
    parser is never reached for it. */
bool isSafeToParseBinary (const void* data, int sizeInBytes);

/** The parameter tree without the children whose "value" reads as NaN or infinity (JUCE parses
    "nan" and "inf", and a parameter installed from NaN would hold NaN); those parameters count as
    missing. */
juce::ValueTree withoutNonFiniteValues (const juce::ValueTree& tree);
} // namespace inputguard
