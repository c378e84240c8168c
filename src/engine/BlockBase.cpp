/*
 * Builds a block identity and carries it in and out of a strip entry node. The constructor only
 * stores its arguments. to_entry_tree writes five of them as properties, and
 * read_block_strip_entry reads those back into a default-constructed value with fallbacks, so
 * fields it does not write come back at their defaults.
 */
#include "engine/BlockBase.h"

#include "ids/BlockEntryIds.h"
#include "ids/Invalid.h"

namespace vexa
{
BlockBase::BlockBase (juce::String prefix, juce::String iid, juce::String tid, juce::String name, juce::String short_text,
                      int instance, int order, juce::String help, Model* the_model)
    : block_prefix (std::move (prefix)),
      instance_id (std::move (iid)),
      type_id (std::move (tid)),
      block_name (std::move (name)),
      short_name (std::move (short_text)),
      instance_number (instance),
      sort_order (order),
      help_text (std::move (help)),
      model (the_model)
{
}

juce::ValueTree BlockBase::to_entry_tree() const
{
    using namespace BlockEntryIds;
    juce::ValueTree entry (BLOCK_VT);
    entry.setProperty (BLOCK_IID, instance_id, nullptr);
    entry.setProperty (BLOCK_TID, type_id, nullptr);
    entry.setProperty (BLOCK_NAME, block_name, nullptr);
    entry.setProperty (SHORT_NAME, short_name, nullptr);
    entry.setProperty (INSTANCE, instance_number, nullptr);
    return entry;
}

BlockBase read_block_strip_entry (const juce::ValueTree& entry)
{
    using namespace BlockEntryIds;
    const juce::String invalid = INVALID.toString();

    BlockBase b;
    b.instance_id = entry.getProperty (BLOCK_IID, invalid).toString();
    b.type_id = entry.getProperty (BLOCK_TID, invalid).toString();
    b.block_name = entry.getProperty (BLOCK_NAME, invalid).toString();
    // SHORT_NAME is tried first, then BLOCK_SHORT_NAME, then the invalid text. An entry holding
    // only BLOCK_SHORT_NAME "Flt" reads "Flt"; one holding both reads the SHORT_NAME value.
    b.short_name = entry.getProperty (SHORT_NAME, entry.getProperty (BLOCK_SHORT_NAME, invalid)).toString();
    // The var converts straight to int, so a missing INSTANCE property gives 0 rather than the
    // invalid text.
    b.instance_number = (int) entry.getProperty (INSTANCE, 0);
    return b;
}
}
