#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The resources embedded in the plug-in: images, drawings, the typeface, the colour file and the
// audio side's data blocks, each under its file name with the dot turned into "_". Immutable;
// any thread may read the bytes, images and drawings are made on the message thread.
namespace vexa
{
// The bytes of the resource with exactly that name (case included) and their count in size;
// null and 0 for an empty or unknown name.
const char* get_named_resource (const juce::String& name, int& size);

// A fresh decode at every call; a null image when the name is unknown (logged) or no image
// reader accepts the bytes.
juce::Image get_binary_image (const juce::String& name);

// A fresh drawing at every call; empty when the name is unknown (logged) or the SVG does not parse.
std::shared_ptr<juce::Drawable> get_binary_svg (const juce::String& name);

// The editor's default sans-serif typeface, built from the embedded font; null when it is missing.
juce::Typeface::Ptr get_default_typeface();

// Makes the embedded typeface the default sans-serif one of JUCE's default look-and-feel,
// clearing JUCE's typeface cache when it replaces another. Message thread.
void install_default_typeface();

// An image together with the name it was decoded from, for widgets that switch images by name.
struct BinaryImageHolder
{
    // Decodes only when name differs from the current one; on failure (logged) the previous
    // image and name stay. True when the holder shows name afterwards.
    bool load (const juce::String& new_name);

    juce::Image image;
    juce::String name;
};
}
