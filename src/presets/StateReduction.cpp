/*
 * Rewrites an imported state tree into this product's layout without touching the input.
 * reduce_imported_state first collects the modulation sources the input's mod strip keeps. It then
 * copies PARAM children whole and rebuilds PARTS one part at a time: unlisted parts are dropped,
 * block strips keep available blocks up to an allowance, and the MIDI strip gets four fixed
 * entries. The mod strip is rebuilt from a fixed source list, and modulations stay only with a
 * kept source and a registered destination. All steps write to one note list, logged at the end.
 */
#include "presets/StateReduction.h"

#include "core/PluginLog.h"
#include "engine/BlockRegistry.h"
#include "engine/VoiceBlock.h"
#include "ids/BlockEntryIds.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcRegistry.h"
#include "params/ParamRegistry.h"
#include "sources/NMFSet.h"

namespace vexa
{
namespace
{
    // Ten modulations from one dropped source give one note, as the text repeats.
    void add_note_once (juce::StringArray& notes, const juce::String& note)
    {
        notes.addIfNotAlreadyThere (note);
    }

    // Type and properties only; each caller appends just the children it keeps.
    juce::ValueTree shallow_copy (const juce::ValueTree& node)
    {
        juce::ValueTree copy (node.getType());
        copy.copyPropertiesFrom (node, nullptr);
        return copy;
    }

    juce::ValueTree reduce_metadata (const juce::ValueTree& part)
    {
        // A deep copy, so the input's metadata node keeps its own NMFSET_2 value.
        auto copy = part.createCopy();
        // The second oscillator's re-synthesis belongs to a layout this product does not run.
        copy.setProperty (NMFSET_2, NMFSet::empty_as_var(), nullptr);
        return copy;
    }

    juce::ValueTree reduce_midi_strip (const juce::ValueTree& part, juce::StringArray& notes)
    {
        // The incoming MIDI blocks are discarded whatever they were; the strip always ends with
        // these four entries in this order.
        auto strip = shallow_copy (part);
        for (const char* id : { "MidiChords_1", "MidiArp_1", "MidiScale_1", "MidiTransposer_1" })
            strip.appendChild (make_midi_block_entry (id), nullptr);
        add_note_once (notes, "Ensure MidiChords, Arp, Scale and Transposer are in place");
        return strip;
    }

    // make_midi_block_entry finds a row by instance_id and writes the other three fields into the
    // entry.
    struct MidiBlockNames
    {
        const char* instance_id;
        const char* type_id;
        const char* name;
        const char* short_name;
    };

    // The names the block catalogue gives the four MIDI blocks.
    const MidiBlockNames midi_block_names[] = {
        { "MidiChords_1", "MidiChords", "CHORD", "Chord" },
        { "MidiArp_1", "MidiArp", "ARP", "ARP" },
        { "MidiScale_1", "MidiScale", "SCALE", "Scale" },
        { "MidiTransposer_1", "MidiTransposer", "TRANS", "Trans" },
    };

    struct StripSource
    {
        const char* name;
        const char* type;
    };

    // The mod strip's slots in rebuild order: name is what pick_mod_source looks for in the input,
    // type the template used when it is missing.
    const StripSource strip_sources[] = {
        { "MAIN_ADSR", "MAIN_ADSR" }, { "ADSR_1", "ADSR" },         { "ADSR_2", "ADSR" }, { "CFO_1", "CFO" },
        { "CFO_2", "CFO" },           { "CFO_3", "CFO" },           { "KEYTRACK_1", "KEYTRACK" },
        { "EXP_1", "EXP" },           { "EXP_2", "EXP" },           { "EXP_3", "EXP" },
    };
}

juce::StringArray kept_mod_source_ids (const juce::ValueTree& state)
{
    juce::StringArray ids;
    const auto strip = state.getChildWithName (StateIds::PARTS).getChildWithName (StateIds::mod_strip);
    for (const auto& source : strip)
    {
        const int index = source.getProperty (StateIds::MOD_SRC_INDEX);
        const auto type = source.getType();
        // A source without MOD_SRC_INDEX reads as 0, so such an ADSR counts as kept; an ADSR with
        // index 3 or a second keytrack does not.
        if (type == StateIds::MAIN_ADSR || (type == StateIds::ADSR && index <= 2)
            || (type == StateIds::KEYTRACK && index == 1))
            ids.add (source.getProperty (StateIds::object_id).toString());
    }
    return ids;
}

bool is_kept_part (const juce::Identifier& type, juce::StringArray& notes)
{
    static const juce::StringArray kept { "midi", "osc1", "fil",  "fx1",       "exp1",      "exp2",
                                          "exp3", "cfo1", "cfo2", "cfo3",      "mod_strip", "adsr1",
                                          "adsr2", "keytrack1", "KORV_SPECIFIC_STATE", "MODS" };
    // Compared by the identifier's text with its case; each dropped part adds a note every time,
    // not once.
    if (kept.contains (type.toString()))
        return true;
    notes.add ("Ignored part" + type.toString());
    return false;
}

int max_blocks_of_strip (const juce::String& type)
{
    // By prefix, so "fx2" gets 0 while "exp1" to "exp3" and "cfo1" to "cfo3" get 3 each.
    if (type.startsWith ("midi"))
        return 4;
    for (const char* prefix : { "osc", "fil", "fx1", "exp", "cfo" })
        if (type.startsWith (prefix))
            return 3;
    return 0;
}

juce::ValueTree reduce_block_strip (const juce::ValueTree& part, const juce::StringArray& available_block_ids,
                                    juce::StringArray& notes)
{
    auto strip = shallow_copy (part);
    // An allowance of 0, as for "adsr1" or "keytrack1", keeps no entry of that strip.
    int allowance = max_blocks_of_strip (part.getType().toString());

    for (const auto& entry : part)
    {
        const auto id = entry.getProperty (BlockEntryIds::BLOCK_IID).toString();
        // Availability is tested before the allowance, so unavailable blocks use no slot:
        // allowance 3 and entries A, X, B, C, D with X unavailable keep A, B and C and note D.
        if (! available_block_ids.contains (id))
            add_note_once (notes, "Ignored non-available block: " + id);
        else if (allowance <= 0)
            add_note_once (notes, "Ignored block as there are too many:" + id);
        else
        {
            strip.appendChild (entry.createCopy(), nullptr);
            --allowance;
        }
    }
    return strip;
}

juce::ValueTree make_midi_block_entry (const juce::String& instance_id)
{
    using namespace BlockEntryIds;
    // An unknown instance id still yields an entry, typed by the id itself and without names.
    const MidiBlockNames* names = nullptr;
    for (const auto& candidate : midi_block_names)
        if (instance_id == candidate.instance_id)
            names = &candidate;

    juce::ValueTree entry (BLOCK_VT);
    entry.setProperty (INSTANCE, 1, nullptr);
    entry.setProperty (BLOCK_IID, instance_id, nullptr);
    entry.setProperty (BLOCK_TID, names != nullptr ? juce::String (names->type_id) : instance_id, nullptr);
    if (names != nullptr)
    {
        entry.setProperty (BLOCK_NAME, names->name, nullptr);
        entry.setProperty (SHORT_NAME, names->short_name, nullptr);
    }
    return entry;
}

juce::ValueTree pick_mod_source (const juce::String& name, const juce::ValueTree& strip,
                                 const ModSrcRegistry& source_types, juce::StringArray& notes)
{
    for (const auto& source : strip)
    {
        const auto type = source.getType();
        // An ADSR with index 2 answers to "ADSR_2" whatever its object id; other types answer to
        // their object id.
        const auto id = type == StateIds::ADSR ? "ADSR_" + source.getProperty (StateIds::MOD_SRC_INDEX).toString()
                                               : source.getProperty (StateIds::object_id).toString();

        // MAIN_ADSR and KEYTRACK_1 also match by type alone; the first matching source in strip
        // order wins.
        if (id == name || (name == "MAIN_ADSR" && type == StateIds::MAIN_ADSR))
        {
            add_note_once (notes, "Copy from preset:" + name);
            return source.createCopy();
        }
        if (name == "KEYTRACK_1" && type == StateIds::KEYTRACK)
        {
            add_note_once (notes, "Copy keytrack from preset.");
            return source.createCopy();
        }
    }

    // A name outside strip_sources gives an invalid tree, which reduce_mod_strip skips.
    add_note_once (notes, "Create missing:" + name);
    for (const auto& entry : strip_sources)
        if (name == entry.name)
            return source_types.create_mod_src_tree (entry.type);
    return {};
}

juce::ValueTree reduce_mod_strip (const juce::ValueTree& strip, const ModSrcRegistry& source_types,
                                  juce::StringArray& notes)
{
    auto reduced = shallow_copy (strip);
    // The result holds at most one source per listed name, in list order; input sources not listed
    // are dropped.
    for (const auto& entry : strip_sources)
    {
        auto source = pick_mod_source (entry.name, strip, source_types, notes);
        if (source.isValid())
            reduced.appendChild (source, nullptr);
    }
    return reduced;
}

bool is_kept_mod_source (const juce::String& id, const juce::StringArray& kept_ids)
{
    return kept_ids.contains (id);
}

juce::ValueTree reduce_modulations (const juce::ValueTree& mods, const ParamRegistry& params,
                                    const juce::StringArray& kept_ids, juce::StringArray& notes)
{
    // These names and ids starting with "EXP" are kept whatever the input's strip holds; other
    // sources must be in kept_ids.
    static const juce::StringArray always_kept { "CFO_1", "CFO_2", "CFO_3", "ADSR_1", "ADSR_2" };

    auto reduced = shallow_copy (mods);
    for (const auto& modulation : mods)
    {
        const auto source = modulation.getProperty (StateIds::mod_src_uuid).toString();
        if (! always_kept.contains (source) && ! source.startsWith ("EXP") && ! is_kept_mod_source (source, kept_ids))
        {
            add_note_once (notes, "Ignored modulation from" + source);
            continue;
        }

        const auto destination = modulation.getProperty (StateIds::mod_dest_uuid).toString();
        if (! params.has_param (destination))
        {
            add_note_once (notes, "Ignored modulation of param" + destination);
            continue;
        }
        reduced.appendChild (modulation.createCopy(), nullptr);
    }
    return reduced;
}

juce::ValueTree reduce_imported_state (juce::ValueTree state, const juce::StringArray& available_block_ids,
                                       ParamRegistry& params, ModSrcRegistry& source_types)
{
    if (! state.isValid())
        return state;

    // Taken from the input before rebuilding, so modulations are filtered against the input's
    // strip, not the reduced one.
    const auto kept_ids = kept_mod_source_ids (state);
    juce::StringArray notes;

    auto result = shallow_copy (state);
    for (const auto& child : state)
    {
        if (child.hasType (StateIds::PARAM))
        {
            result.appendChild (child.createCopy(), nullptr);
        }
        else if (child.hasType (StateIds::PARTS))
        {
            auto parts = shallow_copy (child);
            for (const auto& part : child)
            {
                const auto type = part.getType();
                // The MIDI strip is matched by the literal "midi"; every other kept strip falls to
                // the last branch.
                if (! is_kept_part (type, notes))
                    continue;

                if (type == StateIds::MODS)
                    parts.appendChild (reduce_modulations (part, params, kept_ids, notes), nullptr);
                else if (type == StateIds::mod_strip)
                    parts.appendChild (reduce_mod_strip (part, source_types, notes), nullptr);
                else if (type == KORV_SPECIFIC_STATE)
                    parts.appendChild (reduce_metadata (part), nullptr);
                else if (type == juce::Identifier ("midi"))
                    parts.appendChild (reduce_midi_strip (part, notes), nullptr);
                else
                    parts.appendChild (reduce_block_strip (part, available_block_ids, notes), nullptr);
            }
            result.appendChild (parts, nullptr);
        }
        else
        {
            // The child is left out of the result.
            log_static_error ("Reduction to Ombrexe state found invalid valuetree child");
        }
    }

    log_static ("Imported preset:");
    log_static (notes.joinIntoString (", "));
    return result;
}

juce::ValueTree reduce_imported_state (juce::ValueTree state, const BlockRegistry& blocks, ParamRegistry& params,
                                       ModSrcRegistry& source_types)
{
    juce::StringArray available;
    // Duplicate instance ids collapse to one entry.
    for (const auto* block : blocks.get_blocks())
        available.addIfNotAlreadyThere (block->instance_id);
    return reduce_imported_state (std::move (state), available, params, source_types);
}

std::function<juce::ValueTree (juce::ValueTree)> make_state_converter (std::weak_ptr<const BlockRegistry> blocks,
                                                                      std::weak_ptr<ParamRegistry> params,
                                                                      std::weak_ptr<ModSrcRegistry> source_types)
{
    // Locked on each call and held for its length; once any registry is gone the tree passes
    // through unreduced.
    return [blocks, params, source_types] (juce::ValueTree tree) {
        const auto live_blocks = blocks.lock();
        const auto live_params = params.lock();
        const auto live_types = source_types.lock();
        if (live_blocks == nullptr || live_params == nullptr || live_types == nullptr)
            return tree;
        return reduce_imported_state (std::move (tree), *live_blocks, *live_params, *live_types);
    };
}
}
