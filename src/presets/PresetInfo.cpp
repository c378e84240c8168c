/*
 * Reads the metadata of preset files into shared PresetInfo records and compares lists of them.
 * read_preset_info first tries read_root_properties, which walks the root properties of the
 * stream. It checks each stored var with stored_var_length and is_readable_var before JUCE reads
 * it. When that yields nothing, read_preset_info loads the whole tree and takes tags, author and
 * notes from the metadata node. Either way, the location of the file then gives the name, pack and
 * sub-folder.
 */
#include "presets/PresetInfo.h"

#include "core/PluginLog.h"
#include "core/ThePluginState.h"
#include "core/TreeStream.h"
#include "core/VarConverters.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "ids/ProductConstants.h"
#include "ids/StateIds.h"
#include "presets/PresetLocation.h"
#include "presets/StateFiles.h"

namespace vexa
{
namespace
{
    // The length of the stored var at the start of the bytes (its size field and payload), or 0
    // when the bytes end before it does.
    size_t stored_var_length (const juce::uint8* bytes, size_t left)
    {
        if (left < 1)
            return 0;
        // The first byte holds the count of size bytes in its low seven bits. More than four would
        // not fit the 32-bit size.
        const int size_length = bytes[0] & 0x7f;
        if (size_length > 4 || left < 1 + (size_t) size_length)
            return 0;
        juce::uint32 payload = 0;
        // Size bytes are little-endian. Example: 01 05 gives one size byte and payload 5, so
        // header is 2 and the var needs 7 bytes; 0 comes back when fewer are left.
        for (int i = 0; i < size_length; ++i)
            payload |= (juce::uint32) bytes[1 + i] << (8 * i);
        const auto header = 1 + (size_t) size_length;
        if ((bytes[0] & 0x80) != 0 || payload == 0)
            return header;  // void: the reader takes nothing more
        // Written as payload <= left - header so no sum can overflow. The subtraction cannot wrap,
        // because the check above ensures left holds the header.
        return payload <= left - header ? header + payload : 0;
    }

    // JUCE's var reader trusts the counts inside a var (an array's element count above all), so
    // the var is checked first, as the only property of a one-node stream.
    bool is_readable_var (const juce::uint8* bytes, size_t length)
    {
        // Wraps the bytes as a node of type "v" with one property "n" holding the var and no
        // children, so the tree-stream check covers the var.
        juce::MemoryOutputStream wrapper;
        wrapper.write ("v\0", 2);
        wrapper.writeCompressedInt (1);
        wrapper.write ("n\0", 2);
        wrapper.write (bytes, length);
        wrapper.writeCompressedInt (0);
        return is_well_formed_tree_stream (wrapper.getData(), wrapper.getDataSize());
    }
}

std::shared_ptr<const PresetInfo::Info> PresetInfo::Info::make (juce::String name, juce::File file, juce::String pack,
                                                                juce::String sub_folder, juce::String author,
                                                                juce::String notes, juce::StringArray tags)
{
    auto info = std::make_shared<Info>();
    info->name = std::move (name);
    info->author = std::move (author);
    info->pack = std::move (pack);
    info->sub_folder = std::move (sub_folder);
    info->notes = std::move (notes);
    // Only a non-empty path gets a key; get_preset_key is not called for the empty file.
    info->key = file.getFullPathName().isEmpty() ? juce::String() : get_preset_key (file);
    info->file = std::move (file);
    info->tags = std::move (tags);
    return info;
}

PresetInfo PresetInfo::Info::make_empty()
{
    return PresetInfo (std::make_shared<const Info>());
}

juce::String PresetInfo::get_display_text() const
{
    juce::String text = info->pack;
    if (info->sub_folder != NO_SUBDIRS)
        text << " - " << info->sub_folder;
    text << ":   " << info->name << info->file.getFileExtension();
    if (info->author.isNotEmpty())
        text << " (by " << info->author << ")";
    return text;
}

std::map<juce::String, juce::var> read_root_properties (const juce::File& file, const juce::StringArray& names)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    juce::MemoryBlock data;
    // A file larger than max_state_stream_bytes is not read.
    if (! read_file_capped (file, data, max_state_stream_bytes))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    juce::MemoryInputStream in (data, false);

    // The root's type name comes first; an empty one gives no map.
    if (in.readString().isEmpty())
        return {};
    const int num_properties = in.readCompressedInt();
    // A root with fewer properties than the names asked for cannot hold them all.
    if (num_properties < names.size())
        return {};

    std::map<juce::String, juce::var> found;
    for (int i = 0; i < num_properties; ++i)
    {
        const auto name = in.readString();
        if (name.isEmpty())
            return {};

        // The var is measured and checked in the raw bytes at the stream's position before
        // readFromStream consumes it.
        const auto position = (size_t) in.getPosition();
        const auto length = stored_var_length (bytes + position, data.getSize() - position);
        if (length == 0 || ! is_readable_var (bytes + position, length))
            return {};

        auto value = juce::var::readFromStream (in);
        // Properties not asked for are read only to step past them. A repeated name keeps its last
        // value.
        if (names.contains (name))
            found[name] = std::move (value);
    }

    // Example: asked for tags, notes and author, a root with tags and notes but no author gives
    // two entries and so an empty map.
    if ((int) found.size() != names.size())
        return {};
    return found;
}

PresetInfo read_preset_info (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return PresetInfo::Info::make_empty();

    juce::StringArray tags;
    juce::String author, notes;

    const auto props = read_root_properties (file, { Q_TAGS.toString(), Q_NOTES.toString(), Q_AUTHOR.toString() });
    // A non-empty map holds every name asked for, so at() below always finds its key.
    if (! props.empty())
    {
        tags = var_to_string_array (props.at (Q_TAGS.toString()));
        author = props.at (Q_AUTHOR.toString()).toString();
        notes = props.at (Q_NOTES.toString()).toString();
    }
    else
    {
        bool ok = false;
        juce::String error;
        // A file whose root lacks one of the three properties is parsed in full to reach the
        // metadata node.
        const auto root = load_value_tree_from_file (file, PLUGIN_TYPE, ok, error);
        if (! ok)
        {
            log_static ("File has invalid format: " + file.getFullPathName());
            return PresetInfo::Info::make_empty();
        }
        const auto parts = root.getChildWithName (StateIds::PARTS);
        if (! parts.isValid())
        {
            log_static ("File has invalid data: " + file.getFullPathName());
            return PresetInfo::Info::make_empty();
        }
        const auto metadata = parts.getChildWithName (KORV_SPECIFIC_STATE);
        if (! metadata.isValid())
        {
            log_static ("File does not contain metadata: " + file.getFullPathName());
            return PresetInfo::Info::make_empty();
        }
        tags = ThePluginState::get_tags (metadata);
        author = ThePluginState::get_author_name (metadata);
        notes = ThePluginState::get_preset_notes (metadata);
    }

    const auto location = get_preset_location (file);
    // Only the outermost sub-folder below the pack counts. A file lying directly in its pack gets
    // NO_SUBDIRS.
    const auto sub_folder = location.sub_folders.isEmpty() ? NO_SUBDIRS : location.sub_folders[0];

    // Name, pack, sub-folder and author are upper-cased, while notes and tags keep their case.
    return PresetInfo (PresetInfo::Info::make (location.name.toUpperCase(), file, location.pack.toUpperCase(),
                                               sub_folder.toUpperCase(), author.toUpperCase(), notes, tags));
}
bool same_preset_list (const juce::Array<PresetInfo>& a, const juce::Array<PresetInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
    {
        // Compares field by field rather than by pointer, so two lists read separately from
        // unchanged files compare equal.
        const auto& x = a.getReference (i).get();
        const auto& y = b.getReference (i).get();
        if (x.name != y.name || x.author != y.author || x.pack != y.pack || x.sub_folder != y.sub_folder || x.notes != y.notes
            || x.key != y.key || x.tags != y.tags || x.file != y.file)
            return false;
    }
    return true;
}
}
