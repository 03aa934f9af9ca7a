#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Audio files through libsndfile, which decodes the sample encodings JUCE's readers do not (PCM
// of any width such as 12 or 20 bits, A-law, mu-law, ADPCM, 64-bit float) and reports what a FLAC
// decoder ran into.

/** What libsndfile makes of a file: whether it opened it, its container and sample encoding. */
struct SndfileDescription
{
    bool opened = false;
    int container = 0; // SF_FORMAT_WAV, SF_FORMAT_AIFF, ... (SF_FORMAT_TYPEMASK)
    int encoding = 0;  // SF_FORMAT_PCM_16, SF_FORMAT_ALAW, ... (SF_FORMAT_SUBMASK)
    juce::String error; // libsndfile's reason when it did not open the file

    bool isContainerWeRead() const;
    bool isFlac() const;

    /** The bits per sample of a plain PCM or 32-bit float encoding as JUCE's readers name them
        (8, 16, 24, 32), or 0 for any other encoding. */
    int plainBits() const;
    bool isFloat32() const;

    /** "WAV, 12-bit PCM", "AIFF, A-law", ... for messages. */
    juce::String describe() const;
};

SndfileDescription describeWithSndfile (const juce::File& file);

/** The whole file decoded once, before anything is rendered: how many frames it holds, and
    whether the decoder lost frames in the middle (a damaged FLAC would otherwise render with
    everything after the damage moved earlier). */
struct DecodeScan
{
    juce::int64 claimedFrames = 0;
    juce::int64 decodedFrames = 0;
    bool damaged = false;      // frames came after a decoding error: some were lost or replaced
    juce::String decoderError; // the first error the decoder reported, if any
};

DecodeScan scanWithSndfile (const juce::File& file);

/** The same for a FLAC file, decoded by libFLAC. */
DecodeScan scanFlac (const juce::File& file);

/** A reader that hands out libsndfile's samples as floats, or nothing when it cannot open the
    file. */
std::unique_ptr<juce::AudioFormatReader> openSndfileReader (const juce::File& file);
