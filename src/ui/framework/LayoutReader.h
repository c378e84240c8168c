#pragma once

#include "core/Logging.h"
#include "core/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The layout script: read once into numbered token lines (continuations, comments, macros and
// functions expanded), then built block by block into component registries. Message thread only.
namespace vexa
{
class PluginUi;
class UiKit;
class Layoutable;

struct LayoutLine
{
    juce::String text;
    juce::StringArray tokens;  // token 0 is the depth marker: "_" per level, one at column 0
    int number = 0;
};

class LayoutReader : public virtual Receiver, public juce::Timer, public Logging
{
public:
    using Factory = std::function<juce::Component*()>;

    // Reads the embedded "Layout" script; logs with the editor's instance id.
    LayoutReader (PluginUi* editor, const Logging& logging, const juce::File& layout_file);
    // Reads the given script text instead of the embedded one.
    LayoutReader (PluginUi* editor, const Logging& logging, const juce::String& script);
    ~LayoutReader() override;

    // Builds the block named like the kit into it; the kit leaves the reader when it is destroyed.
    void add (UiKit& kit);
    void remove_kit (UiKit* kit);
    // Names are not checked for duplicates: a lookup finds the first.
    void add_factory (const juce::String& name, Factory creator);

    // Two log lines quoting the current line; processing goes on.
    void report_error (const juce::String& message);

    void timerCallback() override {}

    // Reads a script into the line table, replacing it.
    void read (juce::InputStream& input);

    static void set_tooltip_recursive (juce::Component* component, const juce::String& text, bool include_root);

    std::vector<UiKit*> kits;
    std::vector<Factory> factories;
    juce::StringArray factory_names;
    std::vector<LayoutLine> lines;
    juce::StringArray parent_stack;
    int current_line_number = 0;
    juce::String current_line_text;

    juce::File layout_file;
    bool serve = false;
    std::function<void()> on_reload;
    PluginUi* root;

private:
    void _build (UiKit& kit);
    void _build_line (UiKit& kit, const LayoutLine& line);
    bool _try_layout (UiKit& kit, const LayoutLine& line);
    bool _try_nl (UiKit& kit, const LayoutLine& line);
    bool _try_widget (UiKit& kit, const LayoutLine& line);
    bool _try_bare_id (UiKit& kit, const LayoutLine& line);
    void _close_stack_to (const LayoutLine& line);
    void _attach_to_open_container (UiKit& kit, juce::Component* component);
    void _apply_params (Layoutable& layoutable, const juce::StringArray& tokens, int first);
    std::unique_ptr<juce::Component> _make_layout (const juce::String& kind);
    std::unique_ptr<juce::Component> _make_widget (const juce::String& kind);
};

// The text stages of the reader, each on its own for the tests; report receives the error
// message for the line that tokenise is working on.
namespace layout_text
{
juce::StringArray read_lines (juce::InputStream& input);
juce::StringArray expand_macros (const juce::StringArray& lines);
juce::StringArray expand_functions (const juce::StringArray& lines);
std::vector<LayoutLine> tokenise (const juce::StringArray& lines, const std::function<void (const LayoutLine&)>& on_bad_indent);
}
}
