/*
 * Finds resources embedded in BinaryData by exact name and turns them into images, SVG drawables
 * and the default typeface. An error is logged when a named image or SVG is missing. Missing data
 * gives size 0 and a null pointer, which each caller turns into an empty result.
 */
#include "ui/framework/Resources.h"

#include "core/PluginLog.h"

#include <BinaryData.h>

namespace vexa
{
const char* get_named_resource (const juce::String& name, int& size)
{
    size = 0;
    // The generated lookup goes by a hash of the name alone, so the exact name is checked first.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (name == BinaryData::namedResourceList[i])
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
    return nullptr;
}

// Data that is present but cannot be decoded gives an invalid image without a log line.
juce::Image get_binary_image (const juce::String& name)
{
    int size = 0;
    const char* data = get_named_resource (name, size);
    if (data == nullptr)
    {
        log_static_error (concat ("Can't access binary image '", name, "'"));
        return {};
    }
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

std::shared_ptr<juce::Drawable> get_binary_svg (const juce::String& name)
{
    int size = 0;
    const char* data = get_named_resource (name, size);
    if (data == nullptr)
    {
        log_static_error (concat ("Can't access binary svg '", name, "'"));
        return {};
    }
    // The stream reads the embedded bytes in place without copying them; unparsable data gives a
    // null drawable.
    juce::MemoryInputStream stream (data, (size_t) size, false);
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageDataStream (stream).release());
}

juce::Typeface::Ptr get_default_typeface()
{
    int size = 0;
    const char* data = get_named_resource ("Exo2Regular_ttf", size);
    if (data == nullptr)
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// Sets the embedded font as the sans-serif typeface of JUCE's default look-and-feel. The typeface
// cache is cleared only when the default font resolved to a different typeface before.
void install_default_typeface()
{
    auto typeface = get_default_typeface();
    if (typeface == nullptr)
    {
        log_static_error ("The embedded typeface is missing; the editor keeps JUCE's default.");
        return;
    }
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto previous = laf.getTypefaceForFont (juce::Font());
    laf.setDefaultSansSerifTypeface (typeface);
    if (previous != typeface)
        juce::Typeface::clearTypefaceCache();
}

// Asking again for the loaded name only reports whether the held image is valid, without decoding
// again. A failed decode keeps the previous image and name.
bool BinaryImageHolder::load (const juce::String& new_name)
{
    if (new_name == name)
        return image.isValid();
    auto decoded = get_binary_image (new_name);
    if (! decoded.isValid())
        return false;
    image = decoded;
    name = new_name;
    return true;
}
}
