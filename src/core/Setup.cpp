/*
 * Implements the setup store. Property changes on the tree reach _on_value_change through the
 * tree's signals. set_value edits only keys that already exist and sets the modified mark. save
 * and load move the whole tree to and from a file and return a message for the user.
 */
#include "core/Setup.h"
#include "core/FileHelpers.h"
#include "core/TreeStream.h"

namespace vexa
{
Setup::Setup (juce::String type) : tree (juce::Identifier (type)), signals (tree)
{
    // Every property set on the tree, whether through set_value, _init_value or load, is announced
    // as (key, value); this is how each SetupVal keeps its cached value current.
    signals._on_own_property_changed.add_connection (this, [this] (juce::ValueTree& node, juce::Identifier const& property)
    {
        _on_value_change.emit (property.toString(), node.getProperty (property));
    });
}

Setup::~Setup()
{
    unlink_all();
}

void Setup::set_value (juce::String key, juce::var value)
{
    // An empty key is mapped to "INVALID", so no Identifier is built from an empty string.
    const juce::Identifier id (key.isNotEmpty() ? key : juce::String ("INVALID"));
    // An unknown key, or an unchanged value, leaves both the tree and the modified mark alone.
    if (! tree.hasProperty (id) || tree.getProperty (id) == value)
        return;

    tree.setProperty (id, value, nullptr);
    set_modified (true);
}

void Setup::_init_value (juce::String key, juce::var value)
{
    if (key.isEmpty())
        return;
    tree.setProperty (juce::Identifier (key), value, nullptr);
}

void Setup::set_modified (bool new_modified)
{
    // Emits only when the mark actually flips.
    if (modified == new_modified)
        return;
    modified = new_modified;
    _on_modified_change.emit (modified);
}

juce::String Setup::save (juce::File file, bool clear_modified)
{
    const auto folder = file.getParentDirectory();
    // The folder is checked again after the attempt to create it, since the result of
    // createDirectory is not used.
    if (! folder.isDirectory())
        folder.createDirectory();
    if (! folder.isDirectory())
        return "Cant save the setup as the folder " + folder.getFullPathName() + " cant be created.";

    juce::MemoryBlock block;
    {
        // The stream is closed before the block is used, so the block holds everything that was
        // written.
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
    }
    if (! write_file_atomically (file, block))
        return "Save failed - no permission to access the file " + file.getFullPathName();

    if (clear_modified)
        set_modified (false);
    return "Saved setup as " + file.getFullPathName();
}

juce::String Setup::load (juce::File file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.existsAsFile())
        return "Cant load setup - the file " + path + " does not exist.";

    juce::MemoryBlock block;
    if (! read_file_capped (file, block, max_setup_stream_bytes))
        return "Cant load setup - no permission to access the file " + path;

    // Only a tree of this store's own type is a setup for it: an empty file, or the other store's
    // values, would otherwise report a load and clear the mark while bringing in nothing or keys
    // this store has no use for.
    const auto read = read_tree_stream (block.getData(), block.getSize(), max_setup_stream_bytes);
    // The store holds properties only, so a tree with children is refused along with a tree of
    // another type.
    if (! read.isValid() || read.getType() != tree.getType() || read.getNumChildren() != 0)
        return "Cant load setup - the file " + path + " is no valid setup.";

    // Keys go through _init_value: a key that is missing is added, each key announces its value,
    // and keys the file lacks keep their current values.
    for (int i = 0; i < read.getNumProperties(); ++i)
    {
        const auto name = read.getPropertyName (i);
        _init_value (name.toString(), read.getProperty (name));
    }

    // A freshly loaded store counts as unmodified.
    set_modified (false);
    return "Loaded setup from " + path;
}
}
