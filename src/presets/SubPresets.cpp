#include "presets/SubPresets.h"

#include "core/FileHelpers.h"
#include "core/PluginLog.h"

namespace vexa
{
bool SubPreset::is_valid() const
{
    return group.isNotEmpty() && name.isNotEmpty() && ! values.isEmpty() && values.size() == param_ids.size()
           && ! param_ids.contains (juce::String());
}

SubPresets::SubPresets (const juce::File& library_file) : file (library_file) {}

bool SubPresets::reload()
{
    content = juce::var();
    if (! file.existsAsFile())
        return true;
    const auto text = file.loadFileAsString();
    if (text.trim().isEmpty())
        return true;
    juce::var parsed;
    if (! juce::JSON::parse (text, parsed).wasOk())
        return false;
    content = parsed;
    return true;
}

void SubPresets::save()
{
    // Every line end CR LF, whatever the writer used. A failed write is not reported: the
    // library simply keeps its old content on disk.
    // The user product folder may not exist yet when the first sub-preset is saved.
    file.getParentDirectory().createDirectory();
    const auto text = juce::JSON::toString (content, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    write_file_atomically (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

UserMessage::Msg SubPresets::add (const SubPreset& preset)
{
    if (! preset.is_valid())
        return {};

    juce::Array<juce::var> entry { preset.group, preset.name };
    for (int i = 0; i < preset.param_ids.size(); ++i)
    {
        entry.add (preset.param_ids[i]);
        entry.add (preset.values[i]);
    }

    // A library cut short by a crash or a full disk still holds the presets saved before.
    auto backup = Backup::none;
    if (! reload())
    {
        log_static_error ("Cant read the sub-presets", concat ("file", "=", file.getFullPathName()));
        backup = back_up_unreadable_file (file);
        if (backup == Backup::failed)
            return backup_notice (backup, file);
    }
    if (content.isVoid())
        content = juce::Array<juce::var>();
    else if (! content.isArray())
        content = juce::Array<juce::var> { content };
    content.append (entry);
    save();
    return backup_notice (backup, file);
}

juce::Array<SubPreset> SubPresets::read (const juce::String& group)
{
    reload();
    juce::Array<SubPreset> result;
    const auto* entries = content.getArray();
    if (entries == nullptr)
        return result;

    for (const auto& element : *entries)
    {
        const auto* entry = element.getArray();
        if (entry == nullptr || entry->size() < 2 || entry->getReference (0).toString() != group)
            continue;

        SubPreset preset;
        preset.group = group;
        preset.name = entry->getReference (1).toString();
        // A trailing id without its value is ignored.
        const auto pairs = (entry->size() - 2) / 2;
        for (int k = 0; k < pairs; ++k)
        {
            preset.param_ids.add (entry->getReference (2 + 2 * k).toString());
            preset.values.add ((double) entry->getReference (3 + 2 * k));
        }
        result.add (preset);
    }
    return result;
}
}
