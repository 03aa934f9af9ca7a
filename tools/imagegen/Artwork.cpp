/*
 * Builds the editor's image list in a fixed order: header, panel, a 128-frame knob filmstrip,
 * three round faces and four switches in off, on and hover states, then the logo, 25 in all. Each
 * name carries a two-digit index taken from the list's length, so the order of the add calls sets
 * both index and file name.
 */
#include "Artwork.h"

namespace
{
const char* stateName (FaceState state)
{
    // Any state other than off or on is named "hover".
    return state == faceOff ? "off" : state == faceOn ? "on" : "hover";
}
} // namespace

std::vector<NamedImage> renderAllImages()
{
    std::vector<NamedImage> images;

    // "imgNN_name.png" keeps the binary-data symbols in index order: imgNN_name_png.
    auto add = [&images] (const juce::String& name, juce::Image image)
    {
        // Taken before push_back, so the first image is img00_header.png.
        const auto index = juce::String ((int) images.size()).paddedLeft ('0', 2);
        images.push_back ({ "img" + index + "_" + name + ".png", std::move (image) });
    };

    add ("header", renderHeader());
    add ("panel", renderPanel());
    add ("knob_filmstrip", renderKnobFilmstrip (128, 64));

    const struct
    {
        const char* letter;
        const char* name;
        juce::uint32 lit;
    } roundFaces[] = { { "N", "note", 0xff1e90ff }, { "T", "triplet", 0xff19c3b0 }, { "D", "dotted", 0xffc98a3c } };

    for (const auto& face : roundFaces)
        for (const auto state : { faceOff, faceOn, faceHover })
            add (juce::String (face.name) + "_" + stateName (state),
                 renderRoundFace (face.letter, juce::Colour (face.lit), state));

    const struct
    {
        const char* name;
        juce::uint32 lit;
    } switches[] = { { "bypass", 0xffff3b30 }, { "autogain", 0xff34d058 }, { "notegrid", 0xff2f9bff },
                     { "oversamp", 0xffb460ff } };

    for (const auto& sw : switches)
        for (const auto state : { faceOff, faceOn, faceHover })
            add (juce::String (sw.name) + "_" + stateName (state), renderSwitchFace (juce::Colour (sw.lit), state));

    add ("logo", renderLogo());
    return images;
}
