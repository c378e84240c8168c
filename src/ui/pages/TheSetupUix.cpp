/*
 * Connects the setup panel's labels and menus to the model's TheSetup. Each user choice goes
 * through _set into the setup under a key such as MasterTune or CpuMode. The setup's change signal
 * then refreshes every label and rewrites the most recent setup file, so the popups update no
 * labels themselves except the CPU colour. The setup menu saves under the setup name, loads
 * factory or user setup files and reveals the user folder. Value menus are built from a range of
 * integers plus extra values, and the expression menus come from ModSrcMidiBase.
 */
#include "ui/pages/TheSetupUix.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/TheSetup.h"
#include "model/TheModel.h"
#include "modulation/ModSrcMidi.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
    // Indexed by CPU mode in the order of quality_names, from 0 ECO to 3 ULTRA.
    const char* const cpu_colour_names[] = { "eco_clr", "smart_clr", "high_clr", "ultra_clr" };
    const juce::String setup_extension { ".synsetup" };

    // 440.0 shows as "440"; a fractional value keeps its fraction.
    juce::String number_text (double value)
    {
        return juce::String (value);
    }

    // The store reports its outcome as the text for the user.
    bool saved (const juce::String& result) { return result.startsWith ("Saved setup as "); }

    // Searches all descendants depth first; a child is checked before its own children, and the
    // first TextLabel with that component name wins.
    TextLabel* find_child_label (juce::Component* parent, const juce::String& name)
    {
        if (parent == nullptr)
            return nullptr;
        for (auto* child : parent->getChildren())
        {
            if (auto* label = dynamic_cast<TextLabel*> (child); label != nullptr && child->getName() == name)
                return label;
            if (auto* found = find_child_label (child, name))
                return found;
        }
        return nullptr;
    }
}

TheSetupUix::TheSetupUix (PluginUi* e, TheModel* m) : TheUixBase (e, m) {}

TheSetupUix::~TheSetupUix() = default;

TheSetup* TheSetupUix::_the_setup() const
{
    return model != nullptr ? model->the_setup.get() : nullptr;
}

void TheSetupUix::init_respond_to_ui_state()
{
    auto* the_setup = _the_setup();
    if (the_setup == nullptr)
        return;
    // Two connections on the same signal, so each change both refreshes the labels and rewrites
    // the file.
    the_setup->_on_change.add_connection (this, [this] { update_setup_labels(); });
    the_setup->_on_change.add_connection (this, [this]
    {
        auto* s = _the_setup();
        const auto file = get_most_recent_setup_file();
        // The second argument is false here and true for a save the user asks for.
        const auto result = s->setup->save (file, false);
        // A most recent setup that cannot be written is reported in the log only: it is rewritten
        // at every change, and a message on each would bury everything else.
        if (! saved (result))
            log_instance_error (result);
    });
}

void TheSetupUix::init_respond_to_useractions()
{
    on_click ("pb_range", [this] { pb_range_popup(); });
    on_click ("pb_label", [this] { pb_range_popup(); });
    on_click ("glide_range", [this] { glide_range_popup(); });
    on_click ("glide_label", [this] { glide_range_popup(); });
    on_click ("master_pitch", [this] { mastertune_popup(); });
    on_click ("master_label", [this] { mastertune_popup(); });
    on_click ("cpu_label", [this] { cpu_popup(); });
    on_click ("cpu_value", [this] { cpu_popup(); });
    on_label_text_edited ("setup_name", [this] (juce::String text)
    {
        // Storing the name triggers the change signal, which redraws it in upper case with an
        // asterisk while the setup is modified.
        _set ("SetupName", text);
        log ("Changed setup name to " + text);
    });
    on_click ("setup_label", [this] { setup_popup(); });
    on_click ("setup_burger", [this] { setup_popup(); });
    for (int i = 1; i <= 3; ++i)
        if (auto* label = get_exp_source_label (i))
            label->observer._on_right_mouse_down.connect_async (this, [this, i] { exp_popup (i); });
}

void TheSetupUix::init_the_ui()
{
    if (auto* label = get<TextLabel> ("setup_name"))
        label->allowed_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
    update_setup_labels();
}

int TheSetupUix::_cpu_index() const
{
    auto* s = _the_setup();
    // Without a setup the index is -1, and update_cpu_colour then passes an empty colour name.
    return s != nullptr ? (int) s->cpu_mode.value : -1;
}

void TheSetupUix::update_setup_labels()
{
    auto* s = _the_setup();
    if (s == nullptr)
        return;
    // For example, 'Live rig' with unsaved changes shows as 'LIVE RIG*'.
    set_label_text ("setup_name", (s->setup_name.value + (s->setup->modified ? "*" : "")).toUpperCase());
    set_label_text ("master_pitch", number_text (s->master_tune.value));
    set_label_text ("glide_range", number_text (s->glide_range.value));
    set_label_text ("pb_range", number_text (s->pb_range.value));
    // quality_names is a juce::StringArray, so an index outside 0 to 3 shows an empty text.
    set_label_text ("cpu_value", quality_names[_cpu_index()]);
    for (int i = 1; i <= 3; ++i)
        if (auto* label = get_exp_source_label (i))
            label->set_text (exp_source_text (i));
    update_cpu_colour();
}

void TheSetupUix::update_cpu_colour()
{
    const int index = _cpu_index();
    // Modes outside 0 to 3 get an empty colour name instead of reading past the four entries.
    set_label_colour ("cpu_value", index >= 0 && index < 4 ? cpu_colour_names[index] : "");
}

TextLabel* TheSetupUix::get_exp_source_label (int i)
{
    const auto id = "exp" + juce::String (i);
    auto* kit = get_uikit();
    if (kit == nullptr)
        return nullptr;
    // A descendant named 'source' inside the item with that id is preferred over the panel's own
    // label.
    if (auto* label = find_child_label (kit->get (id), "source"))
        return label;
    // Until the expression items carry their own kit, the panel lays out a label of its own
    // beside each item.
    return get<TextLabel> (id + "_source");
}

juce::String TheSetupUix::abbreviate_source_name (const juce::String& name)
{
    // Names are matched whole before the cut, so a name such as 'PRESSURE (X)' is not shortened;
    // 'A (B)' becomes 'A ' with the space kept, because nothing is trimmed.
    auto shown = name;
    if (shown == "PRESSURE")
        shown = "PRESS";
    else if (shown == "MODWHEEL")
        shown = "MODW";
    else if (shown == "VELOCITY")
        shown = "VELO";
    return shown.upToFirstOccurrenceOf ("(", false, false);
}

juce::String TheSetupUix::exp_source_text (int i)
{
    auto* s = _the_setup();
    if (s == nullptr)
        return {};
    // i must be 1 to 3, since it picks entries 0 to 2 of these arrays; the callers loop over 1 to
    // 3 only.
    const SetupVal<int>* modes[] = { &s->e1_mode, &s->e2_mode, &s->e3_mode };
    const SetupVal<int>* ccs[] = { &s->e1_cc, &s->e2_cc, &s->e3_cc };
    return abbreviate_source_name (ModSrcMidiBase::get_src_name (modes[i - 1]->value, ccs[i - 1]->value));
}

void TheSetupUix::_set (const juce::String& key, const juce::var& value)
{
    if (auto* s = _the_setup())
        s->setup->set_value (key, value);
}

void TheSetupUix::_save_setup (const juce::File& file)
{
    auto* s = _the_setup();
    if (s == nullptr)
        return;
    const auto result = s->setup->save (file, true);
    if (! saved (result))
        show_error_message (result);
}

juce::PopupMenu TheSetupUix::make_setup_menu()
{
    juce::PopupMenu menu;
    auto* s = _the_setup();
    if (s == nullptr)
        return menu;

    const auto user_dir = get_user_setups_dir();
    // The name is the user's text: it becomes a path only as a legal child of the folder.
    const auto save_file = safe_child_file (user_dir, s->setup_name.value, setup_extension);
    // The label is chosen when the menu is built, from whether the file exists at that moment.
    menu.addItem (save_file.existsAsFile() ? "OVERWRITE" : "SAVE", true, false, [this, save_file] { _save_setup (save_file); });

    const auto most_recent = user_dir.getChildFile ("MOST RECENT" + setup_extension);
    // Factory files come before user files; a folder gets a separator only before its first listed
    // file, and the most recent file is never listed.
    for (const auto& dir : { get_factory_setups_dir(), user_dir })
    {
        bool first = true;
        for (const auto& file : find_files_with_extensions (dir, true, { "*" + setup_extension }))
        {
            if (file == most_recent)
                continue;
            if (first)
                menu.addSeparator();
            first = false;
            menu.addItem (file.getFileNameWithoutExtension(), true, false, [this, file]
            {
                if (auto* setup = _the_setup())
                    log (setup->setup->load (file));
            });
        }
    }

    menu.addSeparator();
    menu.addItem ("REVEAL SETUP DIR", true, false, [] { get_user_setups_dir().revealToUser(); });
    return menu;
}

void TheSetupUix::setup_popup()
{
    auto menu = make_setup_menu();
    run_popup_at (menu, "setup_burger", 1);
}

juce::PopupMenu TheSetupUix::make_exp_menu (int i)
{
    const auto suffix = juce::String (i);
    return ModSrcMidiBase::create_src_opup_menu ([this, suffix] (int kind, int cc)
    {
        // The kind is always stored, but the CC only when the choice gives one other than -1, so a
        // source without a CC keeps the previous CC value.
        _set ("E" + suffix + "Mode", kind);
        if (cc != -1)
            _set ("E" + suffix + "CC", cc);
    });
}

void TheSetupUix::exp_popup (int i)
{
    auto menu = make_exp_menu (i);
    run_popup_at (menu, "exp" + juce::String (i), 1);
}

juce::PopupMenu TheSetupUix::_make_value_menu (const juce::Array<int>& values, const juce::String& what, const juce::String& key)
{
    juce::PopupMenu menu;
    for (auto v : values)
        menu.addItem (juce::String (v), true, false, [this, what, key, v]
        {
            log_static ("Change " + what + " to", v);
            // Values are stored as doubles, so choosing 440 sets MasterTune to 440.0.
            _set (key, (double) v);
        });
    return menu;
}

namespace
{
    // Every value from first to last, then the extra ones.
    juce::Array<int> value_range (int first, int last, std::initializer_list<int> extra = {})
    {
        juce::Array<int> values;
        for (int v = first; v <= last; ++v)
            values.add (v);
        values.addArray (extra);
        return values;
    }
}

juce::PopupMenu TheSetupUix::make_mastertune_menu()
{
    // From 410 to 469 inclusive, which makes 60 entries.
    return _make_value_menu (value_range (410, 469), "mastertune", "MasterTune");
}

juce::PopupMenu TheSetupUix::make_glide_range_menu()
{
    // 0 to 12 plus five extras makes 18 entries; the pitch-bend menu below stops at 48 and has 17.
    return _make_value_menu (value_range (0, 12, { 18, 24, 36, 48, 60 }), "glide range", "GlideRange");
}

juce::PopupMenu TheSetupUix::make_pb_range_menu()
{
    return _make_value_menu (value_range (0, 12, { 18, 24, 36, 48 }), "pb range", "PBRange");
}

juce::PopupMenu TheSetupUix::make_cpu_menu()
{
    juce::PopupMenu menu;
    for (int k = 0; k < quality_names.size(); ++k)
        menu.addItem (quality_names[k], true, false, [this, k]
        {
            log_static ("Change cpu to", quality_names[k], "vidx=" + juce::String (k));
            _set ("CpuMode", (double) k);
            // The colour is refreshed right after storing, while the label text waits for the
            // change signal.
            update_cpu_colour();
        });
    return menu;
}

void TheSetupUix::mastertune_popup()
{
    auto menu = make_mastertune_menu();
    run_popup_at (menu, "master_pitch", 6);
}

void TheSetupUix::glide_range_popup()
{
    auto menu = make_glide_range_menu();
    run_popup_at (menu, "glide_range", 3);
}

void TheSetupUix::pb_range_popup()
{
    auto menu = make_pb_range_menu();
    run_popup_at (menu, "pb_range", 3);
}

void TheSetupUix::cpu_popup()
{
    auto menu = make_cpu_menu();
    run_popup_at (menu, "cpu_value", 1);
}
}
