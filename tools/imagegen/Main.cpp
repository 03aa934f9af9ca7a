// SorvanelImageGen: draws the editor's 25 images.
//
//   SorvanelImageGen <folder>            writes them as PNG files into <folder> (src/resources)
//   SorvanelImageGen --verify <folder>   compares the drawing with the PNG files there
//   SorvanelImageGen --icon <size> <file>  writes the application icon (for the desktop entry)
#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Through PNG and back, so that a fresh drawing and a committed file are compared alike.
juce::Image roundTrip (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
}

struct Difference
{
    int maxChannel = 0;
    int pixelsOff = 0; // pixels with a channel off by more than the rounding slack
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y);
            const auto q = db.getPixelColour (x, y);
            int worst = std::abs (p.getAlpha() - q.getAlpha());
            // Colour channels only count where the pixel can be seen.
            if (juce::jmax (p.getAlpha(), q.getAlpha()) > 8)
                worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()));
            d.maxChannel = juce::jmax (d.maxChannel, worst);
            d.pixelsOff += worst > 3 ? 1 : 0;
        }
    }
    return d;
}

int writeAll (const juce::File& folder)
{
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& named : renderAllImages())
    {
        const auto file = folder.getChildFile (named.fileName);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (named.image, png);

        if (! file.replaceWithData (png.getData(), png.getDataSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << named.fileName << "  " << named.image.getWidth() << " x " << named.image.getHeight() << "\n";
    }
    return 0;
}

int writeIcon (int size, const juce::File& file)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (renderAppIcon (size), png);
    if (! file.replaceWithData (png.getData(), png.getDataSize()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

int verifyAll (const juce::File& folder)
{
    int failures = 0;
    juce::StringArray expected;

    for (const auto& named : renderAllImages())
    {
        expected.add (named.fileName);
        const auto committed = juce::ImageFileFormat::loadFrom (folder.getChildFile (named.fileName));

        if (! committed.isValid())
        {
            std::cerr << named.fileName << ": missing or unreadable\n";
            ++failures;
            continue;
        }

        if (committed.getBounds() != named.image.getBounds())
        {
            std::cerr << named.fileName << ": " << committed.getWidth() << " x " << committed.getHeight()
                      << " instead of " << named.image.getWidth() << " x " << named.image.getHeight() << "\n";
            ++failures;
            continue;
        }

        // Exact on the machine that drew them; the slack absorbs other maths libraries' last bits.
        const auto d = compare (roundTrip (named.image), committed);
        const int allowedPixels = named.image.getWidth() * named.image.getHeight() / 2000;
        const bool ok = d.maxChannel <= 48 && d.pixelsOff <= allowedPixels;
        std::cout << named.fileName << ": largest channel difference " << d.maxChannel << ", " << d.pixelsOff
                  << " pixels off" << (ok ? "" : "  <-- differs") << "\n";
        failures += ok ? 0 : 1;
    }

    // Every PNG in the folder is compiled into the plug-in, so a stray one is an error too.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
    {
        if (! expected.contains (file.getFileName()))
        {
            std::cerr << file.getFileName() << ": not drawn by this generator\n";
            ++failures;
        }
    }

    std::cout << (failures == 0 ? "all images match\n" : "images differ\n");
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 3 && juce::String (argv[1]) == "--verify")
        return verifyAll (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    if (argc == 4 && juce::String (argv[1]) == "--icon")
    {
        const auto sizeText = juce::String (argv[2]);
        const int size = sizeText.getIntValue();
        if (! sizeText.containsOnly ("0123456789") || size < 16 || size > 1024)
        {
            std::cerr << "the icon size must be a whole number from 16 to 1024\n";
            return 2;
        }
        return writeIcon (size, juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    }

    if (argc == 2 && ! juce::String (argv[1]).startsWith ("-"))
        return writeAll (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    std::cerr << "usage: SorvanelImageGen <folder> | --verify <folder> | --icon <size> <file>\n";
    return 2;
}
