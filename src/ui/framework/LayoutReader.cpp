/*
 * Turns the layout script into components. Text runs through four stages in order. read_lines
 * joins '&&' continuations and strips comments, expand_macros substitutes SET definitions,
 * expand_functions inlines DEF ... END bodies, and tokenise splits each line into tokens led by a
 * depth marker. Building a kit finds the block whose top-level NL line names it and handles its
 * lines one by one: it creates layouts and widgets or looks up registered ids, and applies
 * key=value parameters. A stack of open container ids, cut by indentation depth, gives each
 * component its parent.
 */
#include "ui/framework/LayoutReader.h"

#include "core/PluginLog.h"
#include "ui/framework/PaintBackground.h"
#include "ui/framework/Resources.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/widgets/ATVSlider.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ChoiceWidget.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace layout_text
{
namespace
{
// Separators for every split. Double quotes group, so a quoted value with spaces stays one token.
const char* const token_breaks = " \t\r\n";

// Counts whitespace characters one each, so a tab counts as one column in tokenise's
// multiple-of-four check.
int leading_whitespace (const juce::String& s)
{
    int n = 0;
    for (auto p = s.getCharPointer(); ! p.isEmpty() && p.isWhitespace(); ++p)
        ++n;
    return n;
}

// Tests whether name k stands as its own word: between spaces, next to an '=', or as the whole,
// first or last word of the trimmed line. With k = W1, 'HL W=W1' matches through '=W1', while 'HL
// W1x' does not.
bool macro_applies (const juce::String& s, const juce::String& k)
{
    if (s.contains (" " + k + " ") || s.contains ("=" + k) || s.contains (k + "="))
        return true;
    const auto t = s.trim();
    return t.endsWith (" " + k) || t == k || t.startsWith (k + " ");
}

// Macros are visited in hash-map order, not definition order. Each matching, non-empty name has
// every occurrence in the line replaced by its value, since only the test is word-based.
juce::String apply_macros (juce::String s, const juce::HashMap<juce::String, juce::String>& macros)
{
    for (juce::HashMap<juce::String, juce::String>::Iterator it (macros); it.next();)
        if (macro_applies (s, it.getKey()) && it.getKey().isNotEmpty())
            s = s.replace (it.getKey(), it.getValue());
    return s;
}

// One DEF block: its name, parameter names and body lines, with the body already expanded by the
// functions defined before it.
struct LayoutFunction
{
    juce::String name;
    juce::StringArray params;
    juce::StringArray body;
};

// The body lines in place of the call, or the line itself when no function applies.
juce::StringArray expand_line (const juce::String& line, const std::vector<LayoutFunction>& functions)
{
    // Only the first function whose name occurs in the line and is followed by '(' applies. The
    // whole line is then replaced by the body, so text around the call does not survive.
    for (const auto& f : functions)
    {
        const int at = line.indexOf (f.name);
        if (at < 0)
            continue;
        const auto after = line.substring (at + f.name.length());
        if (! after.trim().startsWith ("("))
            continue;

        // Arguments run from the first '(' after the name to the last ')' of the line; with no ')'
        // the rest of the line is taken.
        auto arg_text = after.fromFirstOccurrenceOf ("(", false, false);
        const int close = arg_text.lastIndexOf (")");
        if (close >= 0)
            arg_text = arg_text.substring (0, close);
        juce::StringArray args;
        // Commas outside quotes split the arguments, and the quotes stay in the token: 'box(10,
        // "a,b")' gives 10 and "a,b".
        args.addTokens (arg_text, ",", "\"'");
        for (auto& a : args)
            a = a.trim();

        // Each body line gets the calling line's indentation on top of its own, so the expansion
        // nests at the call's depth.
        const juce::String indent = juce::String::repeatedString (" ", leading_whitespace (line));
        juce::StringArray result;
        for (auto body_line : f.body)
        {
            // Parameters are replaced in declaration order by plain substring replacement; a
            // parameter with no matching argument becomes empty.
            for (int i = 0; i < f.params.size(); ++i)
                body_line = body_line.replace (f.params[i], i < args.size() ? args[i] : juce::String());
            result.add (indent + body_line);
        }
        return result;
    }
    return juce::StringArray (line);
}

juce::StringArray expand_all (const juce::StringArray& lines, const std::vector<LayoutFunction>& functions)
{
    juce::StringArray result;
    for (const auto& line : lines)
        result.addArray (expand_line (line, functions));
    return result;
}
}

// A line containing '&&' pulls in following lines until one lacks '&&', and then every '&' in the
// joined text is removed. '#' and '//' cut the rest of a line, even inside quotes, and lines left
// blank are dropped.
juce::StringArray read_lines (juce::InputStream& input)
{
    juce::StringArray kept;
    while (! input.isExhausted())
    {
        auto text = input.readNextLine();
        if (text.contains ("&&"))
        {
            auto last = text;
            while (last.contains ("&&") && ! input.isExhausted())
            {
                last = input.readNextLine();
                text += last;
            }
            text = text.removeCharacters ("&");
        }
        text = text.upToFirstOccurrenceOf ("#", false, false);
        text = text.upToFirstOccurrenceOf ("//", false, false);
        if (text.containsNonWhitespaceChars())
            kept.add (text);
    }
    return kept;
}

juce::StringArray expand_macros (const juce::StringArray& lines)
{
    juce::HashMap<juce::String, juce::String> macros;
    juce::StringArray rest;
    for (const auto& line : lines)
    {
        // 'SET name value' defines a macro. Definition lines are removed from the output, and all
        // other lines are expanded only after every definition has been collected, so a macro used
        // above its SET line still expands.
        const auto t = line.trimStart();
        if (! t.startsWith ("SET "))
        {
            rest.add (line);
            continue;
        }
        const auto definition = t.substring (4);
        juce::StringArray first;
        first.addTokens (definition, token_breaks, "\"");
        // The first token is the name, and the value is the text after it. An empty definition
        // gives an empty name, which apply_macros never applies.
        const auto name = first.isEmpty() ? juce::String() : first[0];
        const auto value = name.isEmpty() ? definition.trim()
                                          : definition.fromFirstOccurrenceOf (name, false, false).trim();
        // The value is expanded with the macros known so far. 'SET M 10' followed by 'SET N M'
        // stores 10 for N. Redefining a name overwrites it.
        macros.set (name, apply_macros (value, macros));
    }

    juce::StringArray result;
    for (const auto& line : rest)
        result.add (apply_macros (line, macros));
    return result;
}

// 'DEF name(a, b)' starts a function whose body runs to the next line beginning with 'END'. DEF
// blocks and their END lines leave the output, and the remaining lines are expanded with every
// function collected.
juce::StringArray expand_functions (const juce::StringArray& lines)
{
    std::vector<LayoutFunction> functions;
    juce::StringArray outside;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto t = lines[i].trimStart();
        if (! t.startsWith ("DEF "))
        {
            outside.add (lines[i]);
            continue;
        }
        const auto rest = t.substring (4).trimStart();
        LayoutFunction f;
        f.name = rest.upToFirstOccurrenceOf ("(", false, false).trim();
        // Commas become spaces, so the parameter list splits on whitespace like any token line.
        const auto param_text = rest.substring (rest.upToFirstOccurrenceOf ("(", false, false).length()).trim().replaceCharacter (',', ' ');
        if (param_text.contains ("("))
        {
            auto inside = param_text.fromFirstOccurrenceOf ("(", false, false);
            inside = inside.upToFirstOccurrenceOf (")", false, false);
            juce::StringArray params;
            params.addTokens (inside, token_breaks, "\"");
            for (auto& p : params)
                if (p.trim().isNotEmpty())
                    f.params.add (p.trim());
        }
        juce::StringArray body;
        // The loop stops on the END line, which the outer ++i then steps over. A DEF without END
        // takes the rest of the script as its body.
        for (++i; i < lines.size() && ! lines[i].trimStart().startsWith ("END"); ++i)
            body.add (lines[i]);
        // Calls inside a body are expanded now, so a body can use only functions defined before
        // it.
        f.body = expand_all (body, functions);
        functions.push_back (f);
    }
    return expand_all (outside, functions);
}

// Lines are numbered from 1 after all expansion, so reported numbers count expanded lines, not
// file lines. Bad indentation is reported but still used: the marker is indent / 4 + 1
// underscores, so 8 spaces give '___' and 6 spaces give '__'.
std::vector<LayoutLine> tokenise (const juce::StringArray& lines, const std::function<void (const LayoutLine&)>& on_bad_indent)
{
    std::vector<LayoutLine> table;
    int number = 0;
    for (const auto& text : lines)
    {
        LayoutLine line;
        line.number = ++number;
        line.text = text;
        const int indent = leading_whitespace (text);
        if (indent % 4 != 0 && on_bad_indent)
            on_bad_indent (line);

        juce::StringArray raw;
        raw.addTokens (juce::String::repeatedString ("_", indent / 4 + 1) + " " + text.trimStart(), token_breaks, "\"");
        for (const auto& token : raw)
        {
            // 'key=value' splits into key, '=' and value, so parameters end up as triples. 'W = 3'
            // gives the same three tokens, and 'key=' gives only key and '='.
            if (! token.contains ("="))
            {
                line.tokens.add (token);
                continue;
            }
            const auto key = token.upToFirstOccurrenceOf ("=", false, false);
            const auto value = token.fromFirstOccurrenceOf ("=", false, false);
            if (key.isNotEmpty())
                line.tokens.add (key);
            line.tokens.add ("=");
            if (value.isNotEmpty())
                line.tokens.add (value);
        }
        line.tokens.removeEmptyStrings (false);
        table.push_back (line);
    }
    return table;
}
}

// Reads the embedded 'Layout' resource. A negative size is clamped to zero, which gives an empty
// script. The file argument is only stored here.
LayoutReader::LayoutReader (PluginUi* editor, const Logging& logging, const juce::File& file)
    : Logging (logging), layout_file (file), root (editor)
{
    int size = 0;
    const char* data = get_named_resource ("Layout", size);
    juce::MemoryInputStream input (data, (size_t) juce::jmax (0, size), false);
    read (input);
}

LayoutReader::LayoutReader (PluginUi* editor, const Logging& logging, const juce::String& script)
    : Logging (logging), root (editor)
{
    // The stream reads the script's UTF-8 bytes in place; read consumes them before the
    // constructor returns.
    juce::MemoryInputStream input (script.toRawUTF8(), script.getNumBytesAsUTF8(), false);
    read (input);
}

LayoutReader::~LayoutReader()
{
    unlink_all();
}

void LayoutReader::read (juce::InputStream& input)
{
    lines.clear();
    const auto expanded = layout_text::expand_functions (layout_text::expand_macros (layout_text::read_lines (input)));
    // report_error quotes current_line_number and current_line_text, so the callback sets them to
    // the offending line first.
    lines = layout_text::tokenise (expanded, [this] (const LayoutLine& line)
    {
        current_line_number = line.number;
        current_line_text = line.text;
        report_error ("invalid indentation");
    });
    // The current line is left at the last line, so a later error with no line of its own quotes
    // that one.
    if (! lines.empty())
    {
        current_line_number = lines.back().number;
        current_line_text = lines.back().text;
    }
    log ("Read dynamic layout from binary description.");
}

void LayoutReader::report_error (const juce::String& message)
{
    log ("ERROR: while parsing dynamic layout <line " + juce::String (current_line_number) + " > " + message);
    log ("   '" + current_line_text + "'");
}

void LayoutReader::add (UiKit& kit)
{
    // The kit is built at once. Its destruction hook removes it from kits again.
    kits.push_back (&kit);
    UiKit* kit_pointer = &kit;
    kit.UiKit_on_dtor.add_connection (this, [this, kit_pointer] { remove_kit (kit_pointer); });
    _build (kit);
}

void LayoutReader::remove_kit (UiKit* kit)
{
    // Erase-remove drops every copy of the pointer if the kit was added more than once.
    kits.erase (std::remove (kits.begin(), kits.end(), kit), kits.end());
}

void LayoutReader::add_factory (const juce::String& name, Factory creator)
{
    // The two containers stay parallel: factory_names[i] names factories[i].
    factory_names.add (name);
    factories.push_back (std::move (creator));
}

void LayoutReader::_build (UiKit& kit)
{
    // Each build starts with the kit's anonymous entries cleared and an empty parent stack, so
    // nothing nests under containers of an earlier kit.
    kit._on_build_start.emit();
    kit.clear_anonymous();
    parent_stack.clear();
    // The debug flags are reset only for the kit named plugin_ui, so FLAG lines in other blocks
    // add to whatever is set.
    if (kit.name == "plugin_ui")
        LayoutDebugOptions::outer_rect = LayoutDebugOptions::inner_rect = false;

    // A block starts at a depth-0 line '_ NL = name'; tokens[3] is the name. It ends before the
    // next such line with a different name, while NL lines repeating the same name stay inside.
    auto starts_block = [] (const LayoutLine& l) { return l.tokens.size() > 3 && l.tokens[0] == "_" && l.tokens[1] == "NL"; };

    size_t i = 0;
    while (i < lines.size() && ! (starts_block (lines[i]) && lines[i].tokens[3] == kit.name))
        ++i;

    // With no block found, the error is logged and the kit stays empty; both build signals still
    // fire.
    if (i == lines.size())
        report_error ("Did not found definition of '" + kit.name + "'");
    else
        for (size_t j = i; j < lines.size(); ++j)
        {
            if (j > i && starts_block (lines[j]) && lines[j].tokens[3] != kit.name)
                break;
            _build_line (kit, lines[j]);
        }

    kit._on_build_done.emit();
}

void LayoutReader::_build_line (UiKit& kit, const LayoutLine& line)
{
    current_line_number = line.number;
    current_line_text = line.text;
    if (line.tokens.size() < 2)
    {
        _try_bare_id (kit, line);
        return;
    }

    // Depth-0 options end the line and are matched case-insensitively. 'ASPECT_RATIO 1.5' sets the
    // kit's ratio to 1.5.
    if (line.tokens[0] == "_")
    {
        const auto option = line.tokens[1].toUpperCase();
        if (option == "FLAG_OUTER_RECT")
            return void (LayoutDebugOptions::outer_rect = true);
        if (option == "FLAG_INNER_RECT")
            return void (LayoutDebugOptions::inner_rect = true);
        if (option == "ASPECT_RATIO")
            return void (kit.aspect_ratio = (float) line.tokens[2].getDoubleValue());
    }

    // Kinds are tried in the order layout, NL, widget, bare id. The first three return false only
    // when their kind does not apply, so the first match takes the line.
    if (! _try_layout (kit, line) && ! _try_nl (kit, line) && ! _try_widget (kit, line))
        _try_bare_id (kit, line);
}

void LayoutReader::_close_stack_to (const LayoutLine& line)
{
    // Depth is the underscore count minus one. The stack is cut to that many entries, so its top
    // is the nearest shallower container: a '___' line keeps two open entries and attaches to the
    // second.
    const int depth = line.tokens[0].length() - 1;
    while (parent_stack.size() > depth)
        parent_stack.remove (parent_stack.size() - 1);
}

void LayoutReader::_attach_to_open_container (UiKit& kit, juce::Component* component)
{
    if (parent_stack.isEmpty() || component == nullptr)
        return;
    // The parent is the component registered under the top id. If it is not a Layoutable, the
    // child is not attached.
    if (auto* parent = dynamic_cast<Layoutable*> (kit.get (parent_stack[parent_stack.size() - 1])))
        parent->add_child (component, true);
}

std::unique_ptr<juce::Component> LayoutReader::_make_layout (const juce::String& kind)
{
    // A fresh default geometry; _apply_params resets it again and fills in the line's values.
    const LayoutGeometry g;
    if (kind == "VL") return std::make_unique<V_Layout> (root, g);
    if (kind == "HL") return std::make_unique<H_Layout> (root, g);
    if (kind == "HFDL") return std::make_unique<HFileDropLayout> (root, g);
    if (kind == "VFDL") return std::make_unique<VFileDropLayout> (root, g);
    if (kind == "F2DL") return std::make_unique<File2DropLayout> (root, g);
    if (kind == "TL") return std::make_unique<TabbedLayout> (root);
    if (kind == "SVL") return std::make_unique<SelectableLayout<V_Layout>> (root, g);
    if (kind == "SHL") return std::make_unique<SelectableLayout<H_Layout>> (root, g);
    if (kind == "LL") return std::make_unique<Layered_Layout> (root, g);
    if (kind == "FPL") return std::make_unique<FixedPosLayout> (root, g);
    if (kind == "ArcLayout") return std::make_unique<ArcLayout> (root);
    return nullptr;
}

std::unique_ptr<juce::Component> LayoutReader::_make_widget (const juce::String& kind)
{
    // Built-in kinds are checked before registered factories, so a factory cannot take over a
    // built-in name. 'Slider' passes true and 'NonSelectableSlider' false.
    if (kind == "Label")
        return std::make_unique<TextLabel> (root, juce::String());
    if (kind == "TextEditor")
    {
        auto label = std::make_unique<TextLabel> (root, juce::String());
        label->make_editable();
        return label;
    }
    if (kind == "TextEdit")
        return std::make_unique<TextEdit> (root);
    if (kind == "TextButton")
        return std::make_unique<TextToggleButton> (root);
    if (kind == "TextActionBtn")
        return std::make_unique<TextActionButton> (root, "text");
    if (kind == "Choice")
        return std::make_unique<ChoiceWidget> (root);
    if (kind == "LED")
        return std::make_unique<SimpleLed> (root);
    if (kind == "ATVSlider")
        return std::make_unique<ATVSlider> (root);
    if (kind == "Slider" || kind == "NonSelectableSlider")
        return std::make_unique<LabeledSlider> (root, kind == "Slider");
    const int index = factory_names.indexOf (kind);
    // A factory returns a raw pointer, and ownership is taken here.
    if (index >= 0)
        return std::unique_ptr<juce::Component> (factories[(size_t) index]());
    return nullptr;
}

bool LayoutReader::_try_layout (UiKit& kit, const LayoutLine& line)
{
    auto layout = _make_layout (line.tokens[1]);
    if (layout == nullptr)
        return false;
    const bool has_id = line.tokens.size() > 3 && line.tokens[2] == "=";
    const auto id = has_id ? line.tokens[3] : line.tokens[1] + "_" + juce::String (line.number) + "_";
    // The stack is cut before the layout is attached and pushed afterwards, so deeper lines that
    // follow nest inside it.
    _close_stack_to (line);
    auto* registered = kit.add_owned (id, std::move (layout), false);
    _attach_to_open_container (kit, registered);
    parent_stack.add (id);
    if (auto* l = dynamic_cast<Layoutable*> (registered))
        _apply_params (*l, line.tokens, has_id ? 4 : 2);
    return true;
}

bool LayoutReader::_try_nl (UiKit& kit, const LayoutLine& line)
{
    // 'NL = id' reopens a component the kit already holds and makes it a container. If get_checked
    // finds nothing, the line is still taken and nothing is pushed.
    if (line.tokens[1] != "NL")
        return false;
    const auto id = line.tokens[3];
    _close_stack_to (line);
    auto* component = kit.get_checked (id);
    if (component == nullptr)
        return true;
    _attach_to_open_container (kit, component);
    parent_stack.add (id);
    if (auto* l = dynamic_cast<Layoutable*> (component))
        _apply_params (*l, line.tokens, 4);
    return true;
}

bool LayoutReader::_try_widget (UiKit& kit, const LayoutLine& line)
{
    auto widget = _make_widget (line.tokens[1]);
    if (widget == nullptr)
        return false;
    // The id rule is the same as for layouts.
    const bool has_id = line.tokens.size() > 3 && line.tokens[2] == "=";
    const auto id = has_id ? line.tokens[3] : line.tokens[1] + "_" + juce::String (line.number) + "_";
    auto* registered = kit.add_owned (id, std::move (widget), has_id);
    _close_stack_to (line);
    // A widget is never pushed, so script lines cannot give it children. Its parameters are
    // applied before it is attached.
    if (auto* l = dynamic_cast<Layoutable*> (registered))
        _apply_params (*l, line.tokens, has_id ? 4 : 2);
    _attach_to_open_container (kit, registered);
    return true;
}

bool LayoutReader::_try_bare_id (UiKit& kit, const LayoutLine& line)
{
    // A bare identifier places a component already registered in the kit under that id. Ids with
    // other characters return false, and an unknown id still counts as handled.
    const auto id = line.tokens[1];
    if (! id.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"))
        return false;
    auto* l = dynamic_cast<Layoutable*> (kit.get_checked (id));
    if (l == nullptr)
        return true;
    _close_stack_to (line);
    _apply_params (*l, line.tokens, 2);
    _attach_to_open_container (kit, &l->get_component());
    return true;
}

void LayoutReader::_apply_params (Layoutable& layoutable, const juce::StringArray& tokens, int first)
{
    // The geometry is reset first, so geometry keys missing from the line fall back to defaults.
    layoutable.geometry = LayoutGeometry {};
    // Tokens are read as triples key, '=', value starting at first.
    for (int i = first; i < tokens.size(); i += 3)
    {
        const auto key = tokens[i];
        const auto value = tokens[i + 2];
        // A value starting with a double quote is a string parameter and loses its quotes;
        // on_params_applied also runs after each one.
        if (value.startsWith ("\""))
        {
            if (! layoutable.has_string_param (key))
            {
                report_error ("invalid parameter: '" + key + "'");
                continue;
            }
            layoutable.set_string_param (key, value.removeCharacters ("\""));
            layoutable.on_params_applied();
        }
        else if (! layoutable.has_float_param (key))
            report_error ("invalid parameter: '" + key + "'");
        else
            *layoutable.get_float_param (key) = (float) value.getDoubleValue();
    }
    // Texts are applied once all parameters are set, so desc, help and tooltip from the line take
    // effect together.
    layoutable.apply_texts();
    layoutable.on_params_applied();
}

void LayoutReader::set_tooltip_recursive (juce::Component* component, const juce::String& text, bool include_root)
{
    // Only H_Layout and V_Layout components receive the tooltip, and the root only when
    // include_root is true. Descendants are visited at every depth, including those under
    // components of other kinds.
    if (component == nullptr)
        return;
    if (include_root)
        if (dynamic_cast<H_Layout*> (component) != nullptr || dynamic_cast<V_Layout*> (component) != nullptr)
            dynamic_cast<Layoutable*> (component)->set_tooltip (text);
    for (auto* child : component->getChildren())
        set_tooltip_recursive (child, text, true);
}
}
