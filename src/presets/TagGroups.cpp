/*
 * Builds the tag vocabularies used to classify presets. Each group drops repeated tags when it is
 * built, so matching a preset against a group yields each tag at most once, in the group's order.
 * The standard set appends seven fixed groups to a TagGroups, in call order.
 */
#include "presets/TagGroups.h"

namespace vexa
{
namespace
{
// Keeps the first occurrence of each tag, in input order. The check is case-sensitive, so {"WARM",
// "Warm", "WARM"} gives {"WARM", "Warm"}. Each check scans the kept tags, so the cost grows with
// the square of the count.
juce::StringArray without_repeats (const juce::StringArray& tags)
{
    juce::StringArray unique;
    for (const auto& tag : tags)
        if (! unique.contains (tag, false))
            unique.add (tag);
    return unique;
}
}

TagGroup::TagGroup (juce::String name_, juce::StringArray tags_)
    : name (std::move (name_)), tags (without_repeats (tags_))
{
}

// Walks the group's tags rather than the preset's, so the result keeps the group's order and holds
// nothing outside the group. For example, group {"BRIGHT", "DARK", "WARM"} and preset {"WARM",
// "X", "BRIGHT"} give {"BRIGHT", "WARM"}.
juce::StringArray TagGroup::get_matching_tags (const juce::StringArray& preset_tags) const
{
    juce::StringArray found;
    for (const auto& tag : tags)
        if (preset_tags.contains (tag, false))
            found.add (tag);
    return found;
}

void TagGroups::add_group (juce::String name, juce::StringArray tags)
{
    // Appends without comparing names, so a second add_standard_tag_groups call leaves fourteen
    // groups.
    groups.add (TagGroup (std::move (name), std::move (tags)));
}

void add_standard_tag_groups (TagGroups& tag_groups)
{
    // The order of these calls is the order of tag_groups.groups.
    tag_groups.add_group ("TYPE", { "ATMO", "BASS", "BRASS", "DRONE", "DRUM", "FX", "KEYS", "LEAD", "MALLETS", "PAD",
                                    "SEQUENCE", "STRING", "SYNTH", "TEXTURE" });
    tag_groups.add_group ("CHARACTER", { "EPIC", "CINEMATIC", "ENIGMATIC", "SYNTHETIC", "MYSTICAL", "FUTURISTIC",
                                         "VINTAGE", "MODERN", "DRAMATIC", "AMBIENT", "URBAN", "WTF", "CHORD" });
    tag_groups.add_group ("TIMBRE", { "METALLIC", "GLASSY", "NOISY", "DULL", "RESONANT", "HARMONIUS", "INHARMONIC",
                                      "DISSONANT", "RASPY", "GRAINY", "MELLOW", "DEEP LOW" });
    tag_groups.add_group ("TONE", { "BRIGHT", "DARK", "CLEAN", "DIRTY", "THIN", "PHAT", "WARM", "COLD", "SOFT", "HARD",
                                    "HEAVY", "LIGHT", "AIRY" });
    tag_groups.add_group ("MOOD", { "JOYFUL", "LIVELY", "MYSTERIOUS", "EERIE", "SCARY", "TRANQUIL", "TENDER",
                                    "RELAXING", "NEUTRAL", "NERVOUS" });
    tag_groups.add_group ("MOTION", { "STATIC", "ORGANIC", "SIMPLE", "COMPLEX", "PULSING", "EVOLVING", "HYPNOTIC",
                                      "STUTTER", "GLITCHY", "ECHOING", "CHAOTIC", "SLOW MOTION", "FAST MOTION" });
    tag_groups.add_group ("SHAPE", { "PERCUSSIVE", "SLOW ATTACK", "FAST ATTACK", "PLUCKED", "SUSTAINED", "SHORT",
                                     "LONG TAIL", "LEGATO", "SLURRED", "STACCATO", "ARPEGGIATED", "RHYTHMIC" });
}
}
