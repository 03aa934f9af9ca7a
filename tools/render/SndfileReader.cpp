/*
 * Wraps libsndfile and libFLAC for the render tool in three ways: naming a file's container and
 * encoding, decoding a whole file once to count its frames and catch decoding errors, and reading
 * float samples through a JUCE AudioFormatReader. Each entry point opens its own handle through
 * openFile, and SndfileCloser closes the file when that handle goes out of scope. scanWithSndfile
 * finds errors by reading the log libsndfile keeps, while scanFlac drives libFLAC directly, with
 * callbacks that share one State. Both scans reduce the decoder's error status name to lower-case
 * words.
 */
#include "SndfileReader.h"

#include <FLAC/stream_decoder.h>
#include <sndfile.h>

#include <vector>

namespace
{
struct SndfileCloser
{
    void operator() (SNDFILE* f) const { sf_close (f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// The SF_INFO is zeroed first because, in read mode, libsndfile looks at its format field. On
// failure, sf_strerror (nullptr) gives the reason the last open failed.
SndfileHandle openFile (const juce::File& file, SF_INFO& info, juce::String* error = nullptr)
{
    info = {};
    SndfileHandle handle (sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info));
    if (handle == nullptr && error != nullptr)
        *error = juce::String::fromUTF8 (sf_strerror (nullptr));
    return handle;
}

// Returns the whole log so far, so callers compare lengths to find new text. One byte is held back
// so the text stays zero-terminated.
juce::String logOf (SNDFILE* f)
{
    char text[4096] = {};
    sf_command (f, SFC_GET_LOG_INFO, text, (int) sizeof (text) - 1);
    return juce::String::fromUTF8 (text);
}

class SndfileAudioReader : public juce::AudioFormatReader
{
public:
    // Reports 32-bit float data whatever the file's encoding, since libsndfile converts every
    // encoding to floats.
    SndfileAudioReader (SndfileHandle h, const SF_INFO& info)
        : juce::AudioFormatReader (nullptr, "libsndfile"), handle (std::move (h))
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        lengthInSamples = info.frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        // Full scale is +-1 whatever the encoding; floats in the file are taken as they are.
        sf_command (handle.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    }

    // Tracks the file position so that sequential reads skip the seek. A failed seek sets position
    // to -1, which makes the call output silence and makes the next call seek again. A short read
    // at the end is padded with zeros, and the method always returns true.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        const int channels = (int) numChannels;
        int done = 0;
        if (startSampleInFile != position)
            position = sf_seek (handle.get(), startSampleInFile, SEEK_SET) == startSampleInFile ? startSampleInFile : -1;
        if (position >= 0)
        {
            interleaved.resize ((size_t) (numSamples * channels));
            const auto got = (int) sf_readf_float (handle.get(), interleaved.data(), numSamples);
            done = juce::jmax (0, got);
            position += done;
        }
        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            // The destination is taken as float because the constructor sets
            // usesFloatingPointData.
            auto* dest = reinterpret_cast<float*> (destChannels[ch]);
            if (dest == nullptr)
                continue;
            dest += startOffsetInDestBuffer;
            // Destination channels beyond the file's channels repeat its last one: a mono file
            // read into two channels gives from = min (1, 0) = 0 for both.
            const int from = juce::jmin (ch, channels - 1);
            for (int i = 0; i < done; ++i)
                dest[i] = interleaved[(size_t) (i * channels + from)];
            std::fill (dest + done, dest + numSamples, 0.0f);
        }
        return true;
    }

private:
    SndfileHandle handle;
    std::vector<float> interleaved;
    juce::int64 position = 0;
};
} // namespace

bool SndfileDescription::isContainerWeRead() const
{
    switch (container)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_FLAC:
            return true;
        default:
            return false;
    }
}

bool SndfileDescription::isFlac() const { return container == SF_FORMAT_FLAC; }

// S8 and U8 both give 8, and PCM_32 and FLOAT both give 32, so isFloat32 is what tells those two
// apart.
int SndfileDescription::plainBits() const
{
    switch (encoding)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 32;
        default: return 0;
    }
}

bool SndfileDescription::isFloat32() const { return encoding == SF_FORMAT_FLOAT; }

juce::String SndfileDescription::describe() const
{
    // libsndfile looks up each name by its format field. When the container is unknown, the text
    // is "an unknown container"; when the encoding is unknown, no ", encoding" part is added.
    SF_FORMAT_INFO major { container, nullptr, nullptr }, minor { encoding, nullptr, nullptr };
    const bool haveMajor = sf_command (nullptr, SFC_GET_FORMAT_INFO, &major, sizeof (major)) == 0 && major.name != nullptr;
    const bool haveMinor = sf_command (nullptr, SFC_GET_FORMAT_INFO, &minor, sizeof (minor)) == 0 && minor.name != nullptr;
    return (haveMajor ? juce::String (major.name) : juce::String ("an unknown container"))
           + (haveMinor ? ", " + juce::String (minor.name) : juce::String());
}

SndfileDescription describeWithSndfile (const juce::File& file)
{
    SndfileDescription d;
    SF_INFO info;
    // The handle is only kept long enough to read its format, and it closes when the function
    // returns.
    const auto handle = openFile (file, info, &d.error);
    d.opened = handle != nullptr;
    d.container = info.format & SF_FORMAT_TYPEMASK;
    d.encoding = info.format & SF_FORMAT_SUBMASK;
    return d;
}

DecodeScan scanWithSndfile (const juce::File& file)
{
    DecodeScan scan;
    SF_INFO info;
    const auto handle = openFile (file, info);
    // A file that will not open gives a scan of zeros with no error text.
    if (handle == nullptr)
        return scan;
    scan.claimedFrames = info.frames;

    // libsndfile keeps going after a decoding error (a FLAC frame that fails its check is
    // skipped), and notes the error only in its log: an error followed by more frames means
    // frames are missing from the middle; one at the end, a file cut short.
    const auto logBefore = logOf (handle.get()).length();
    // Reads blocks of 4096 frames. jmax keeps the buffer non-empty when the channel count is zero.
    std::vector<float> block ((size_t) (4096 * juce::jmax (1, info.channels)));
    bool errorSeen = false;
    for (sf_count_t got; (got = sf_readf_float (handle.get(), block.data(), 4096)) > 0;)
    {
        scan.decodedFrames += got;
        // Only blocks read after the error was seen count as damage. The block whose read logged
        // the error may have ended at the fault, so on its own it means nothing yet.
        if (errorSeen)
            scan.damaged = true;
        if (! errorSeen)
        {
            const auto log = logOf (handle.get()).substring (logBefore);
            if (const int at = log.indexOf ("ERROR"); at >= 0)
            {
                errorSeen = true;
                scan.decoderError = log.substring (at).upToFirstOccurrenceOf ("\n", false, false).fromFirstOccurrenceOf (":", false, false).trim();
            }
        }
    }
    // An error logged only by the last read, the one that returned no frames, means the file was
    // cut short: errorSeen is set, but damaged is not.
    if (! errorSeen)
        if (const auto log = logOf (handle.get()).substring (logBefore); log.contains ("ERROR"))
        {
            errorSeen = true;
            scan.decoderError = log.fromFirstOccurrenceOf ("ERROR", false, false).upToFirstOccurrenceOf ("\n", false, false)
                                    .fromFirstOccurrenceOf (":", false, false).trim();
        }
    // "FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC" reads as "lost sync".
    scan.decoderError = scan.decoderError.fromLastOccurrenceOf ("ERROR_STATUS_", false, false).toLowerCase().replaceCharacter ('_', ' ');
    return scan;
}

std::unique_ptr<juce::AudioFormatReader> openSndfileReader (const juce::File& file)
{
    SF_INFO info;
    auto handle = openFile (file, info);
    if (handle == nullptr)
        return {};
    return std::make_unique<SndfileAudioReader> (std::move (handle), info);
}

DecodeScan scanFlac (const juce::File& file)
{
    // libFLAC itself, not through libsndfile: libsndfile stops at some errors as if the file
    // ended there, which would pass a file damaged in the middle off as one cut short.
    struct State
    {
        DecodeScan scan;
        bool errorSeen = false;
    } state;

    // Each FLAC frame adds its blocksize in samples per channel. A frame decoded after any error
    // marks the file damaged.
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
    {
        auto& s = *static_cast<State*> (data);
        s.scan.decodedFrames += frame->header.blocksize;
        s.scan.damaged = s.scan.damaged || s.errorSeen;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto metadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<State*> (data)->scan.claimedFrames = (juce::int64) block->data.stream_info.total_samples;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        auto& s = *static_cast<State*> (data);
        if (! s.errorSeen)
            s.scan.decoderError = juce::String (FLAC__StreamDecoderErrorStatusString[status]);
        s.errorSeen = true;
    };

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return state.scan;
    // If init fails, nothing is decoded, so both frame counts end at zero.
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), write, metadata, error, &state)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    // finish releases the stream before delete frees the decoder.
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);

    if (state.scan.claimedFrames == 0) // a stream that did not know its length
        state.scan.claimedFrames = state.scan.decodedFrames;
    // Same reduction as in scanWithSndfile: "...ERROR_STATUS_LOST_SYNC" becomes "lost sync". An
    // empty text stays empty.
    state.scan.decoderError = state.scan.decoderError.fromLastOccurrenceOf ("ERROR_STATUS_", false, false).toLowerCase().replaceCharacter ('_', ' ');
    return state.scan;
}
