#pragma once

#include "core/VarConverters.h"

#include <juce_data_structures/juce_data_structures.h>

// The small file forms the preset library shares: a value tree saved to and loaded from a file
// with a check of its root type (section and LFO presets), and named values as a flat var array
// (module presets). Stateless; message thread.
namespace vexa
{
// Replaces the file only once the whole new content is on disk. False, with two static error
// lines, when it could not be written; the previous file is then untouched.
bool save_value_tree_to_file (juce::ValueTree tree, juce::File file);

// The tree in the file when its root has the expected type; otherwise an invalid tree, ok false
// and a one-line error that names the failed step and the file. Damaged or hostile bytes are
// refused before they are parsed. Logs nothing: the callers do.
juce::ValueTree load_value_tree_from_file (const juce::File& file, const juce::Identifier& expected_type,
                                           bool& ok, juce::String& error);
}
