/*
 * Implements the golden-image comparison. It finds the golden folder, then either rewrites the
 * reference PNG when SORVANEL_UPDATE_GOLDEN is 1, or loads it and counts the pixels whose largest
 * channel difference exceeds a level. The rendered image is first encoded to PNG and decoded
 * again, so it is compared in the form a golden file is stored in. On a failure the actual picture
 * is left in the temporary folder and the returned message names it.
 */
#include "ControlTestSupport.h"

namespace ControlTest
{
namespace
{
// The golden folder, found from this source file or, when the compiler recorded a relative path,
// from the test executable upwards (build folders live inside the source tree).
juce::File goldenFolder()
{
    // A relative __FILE__ gives an empty path, so existsAsFile fails and the upward search below
    // runs.
    const juce::File fromSource (juce::File::isAbsolutePath (__FILE__) ? juce::String (__FILE__) : juce::String());
    if (fromSource.existsAsFile())
        return fromSource.getSiblingFile ("golden");

    for (auto start : { juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                        juce::File::getCurrentWorkingDirectory() })
    {
        // Climbs one parent at a time and stops at the root, whose parent is itself.
        for (auto dir = start; dir.getParentDirectory() != dir; dir = dir.getParentDirectory())
        {
            const auto candidate = dir.getChildFile ("tests/controls/golden");
            if (candidate.isDirectory())
                return candidate;
        }
    }
    // A default File, which the caller compares with File() to report that no folder was found.
    return {};
}

juce::Image pngRoundTrip (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return file.replaceWithData (png.getData(), png.getDataSize());
}
} // namespace

juce::String compareWithGolden (const juce::Image& actual, const juce::String& name, int levels, float allowedFraction)
{
    const auto folder = goldenFolder();
    if (folder == juce::File())
        return "golden folder tests/controls/golden not found";

    const auto file = folder.getChildFile (name);

    // In update mode the result is empty on success, so tests pass while their references are
    // being rewritten.
    if (juce::SystemStats::getEnvironmentVariable ("SORVANEL_UPDATE_GOLDEN", {}) == "1")
        return writePng (actual, file) ? juce::String() : "cannot write " + file.getFullPathName();

    const auto golden = juce::ImageFileFormat::loadFrom (file);
    if (! golden.isValid())
        return "missing golden image " + file.getFullPathName() + " (SORVANEL_UPDATE_GOLDEN=1 writes it)";

    const auto image = pngRoundTrip (actual);
    if (golden.getBounds() != image.getBounds())
        return "golden image " + name + " has another size";

    int pixelsOff = 0;
    int largest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int d = channelDistance (image.getPixelAt (x, y), golden.getPixelAt (x, y));
            largest = juce::jmax (largest, d);
            pixelsOff += d > levels ? 1 : 0;
        }
    }

    // Truncated to an int: for example, 560 x 100 = 56000 pixels with the default 0.005 allows 280
    // pixels beyond the level.
    const auto allowed = (int) ((float) (image.getWidth() * image.getHeight()) * allowedFraction);
    if (pixelsOff <= allowed)
        return {};

    const auto actualFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("actual-" + name);
    // Saves the actual image as rendered, not the round-tripped one, for inspection.
    writePng (actual, actualFile);
    return name + ": " + juce::String (pixelsOff) + " pixels differ by more than " + juce::String (levels)
           + " (largest difference "
           + juce::String (largest) + "); actual picture: " + actualFile.getFullPathName();
}
} // namespace ControlTest
