/*
 * Drives one LFO page, bound to one mod source tree and a number; param_id turns templates such as
 * "cfo$_SYNC" into that LFO's ids. The MSEG shape and the two snap settings are properties of
 * source_tree, written through the editor's undo manager inside named transactions. Retrigger and
 * bipolar are plugin parameters, and set_mseg_curve bundles both kinds into one step. Menus offer
 * built-in shapes, snap grids and presets from the user LFO folder, which are saved and loaded as
 * small LFO trees. update refreshes the rate, bpm and retrigger labels each tick.
 */
#include "ui/pages/ModSrcCfoUix.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PathText.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "engine/EngineLog.h"
#include "ids/StateIds.h"
#include "model/TheModel.h"
#include "modulation/MSEGData.h"
#include "presets/StateFiles.h"
#include "ui/pages/PresetNameDialog.h"
#include "ui/widgets/MSEGDisplay.h"

namespace vexa
{
namespace
{
const juce::Identifier lfo_type { "LFO" };
const juce::Identifier retrig_id { "RETRIG" };
const juce::Identifier bipolar_id { "BIPOLAR" };

// The menu text of a preset file: its name without the extension, upper-cased.
juce::String preset_display_name (const juce::File& file)
{
    const auto name = file_name (file.getFullPathName());
    // For "/p/slow wave.lfo" the text is "SLOW WAVE"; a name without a dot is only upper-cased.
    return (name.containsChar ('.') ? base_name (name) : name).toUpperCase();
}
}

// The -1 entries are not grid sizes; make_snap_menu turns them into separators that group the
// values.
const juce::Array<int> ModSrcCfoUix::hsnap_values { 4, 8, 16, 32, -1, 3, 6, 9, 12, -1, 5, 10, 15, 20, 30, -1, 7, 14, 11, 13, 19 };
const juce::Array<int> ModSrcCfoUix::vsnap_values { 4, 8, 16, 32, -1, 3, 6, 9, 12, 24, -1, 5, 10, 15, 20, 30, -1, 7, 14, 11, 13, 19 };

ModSrcCfoUix::ModSrcCfoUix (PluginUi* editor_ui, TheModel* the_model, UiKit* page_kit, int number, juce::ValueTree tree)
    : TheUixBase (editor_ui, the_model), uikit (page_kit), lfo_number (number), source_tree (tree), tree_signals (tree)
{
}

ModSrcCfoUix::~ModSrcCfoUix()
{
    unlink_all();
}

juce::String ModSrcCfoUix::param_id (const juce::String& id_template) const
{
    // With lfo_number 2, "cfo$_SYNC" becomes "cfo2_SYNC"; every "$" is replaced.
    return id_template.replace ("$", juce::String (lfo_number));
}

juce::File ModSrcCfoUix::get_lfo_preset_dir()
{
    // The LFO folder sits under the user section presets dir and is created on first use.
    auto folder = get_user_section_presets_dir().getChildFile ("LFO");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

void ModSrcCfoUix::update()
{
    _update_rate_labels();
}

void ModSrcCfoUix::init_respond_to_pluginstate()
{
    // Only SNAP and VSNAP changes on the source tree refresh the snap labels.
    tree_signals._on_property_changed.add_connection (this, [this] (juce::ValueTree&, const juce::Identifier& property) {
        if (property == StateIds::SNAP || property == StateIds::VSNAP)
            _update_snap_labels();
    });
    // The bipolar id is built from the tree's MOD_SRC_INDEX, and the call below applies the
    // current value once at setup.
    const int number = (int) source_tree[StateIds::MOD_SRC_INDEX];
    on_param_change ("cfo" + juce::String (number) + "_BIPOLAR", [this] { _update_mseg_bipolar(); });
    _update_mseg_bipolar();
}

void ModSrcCfoUix::init_respond_to_useractions()
{
    on_click ("rate_label", [this] { show_rate_popup ("rate_label", "rate", "set lfo rate", false); });
    on_right_mouse_down ("rate", [this] { show_rate_popup ("rate", "rate", "set lfo rate", false); });
    for (const auto* id : { "bpm_txt", "bpm" })
    {
        const juce::String target (id);
        // Both the bpm text and the bpm control open the same popup for this LFO's SYNC and BPM
        // parameters.
        on_click (target, [this, target] { show_bpm_popup (target, param_id ("cfo$_SYNC"), param_id ("cfo$_BPM"), "change LFO bpm"); });
    }
    // A snap button and its value label open the same menu, anchored at the value label.
    on_click ("hsnap", [this] { show_snap_popup ("hsnap_val"); });
    on_click ("hsnap_val", [this] { show_snap_popup ("hsnap_val"); });
    on_click ("vsnap", [this] { show_vsnap_popup ("vsnap_val"); });
    on_click ("vsnap_val", [this] { show_vsnap_popup ("vsnap_val"); });
    on_click ("flip", [this] { flip_mseg(); });
    on_click ("flop", [this] { flop_mseg(); });
    on_click ("burger", [this] { show_burger_popup ("burger"); });
}

void ModSrcCfoUix::init_the_ui()
{
    _update_retrig_hint (true);
    _update_snap_labels();
    _update_rate_labels();
}

void ModSrcCfoUix::_update_mseg_bipolar()
{
    const bool bipolar = is_param_on ("cfo" + juce::String ((int) source_tree[StateIds::MOD_SRC_INDEX]) + "_BIPOLAR");
    if (auto* mseg = get<MSEGDisplay> ("mseg"); mseg != nullptr && mseg->bipolar != bipolar)
        mseg->set_bipolar (bipolar);
}

void ModSrcCfoUix::_update_snap_labels()
{
    struct Axis { const juce::Identifier& property; const char* label; const char* value_label; bool vertical; };
    for (const auto& axis : { Axis { StateIds::SNAP, "hsnap", "hsnap_val", false }, Axis { StateIds::VSNAP, "vsnap", "vsnap_val", true } })
    {
        // A tree without the property shows 8. Any value below 1 dims both labels, and only -1
        // reads "OFF".
        const int s = source_tree.hasProperty (axis.property) ? (int) source_tree[axis.property] : 8;
        const juce::String colour = s >= 1 ? "lfo_snap_clr" : "text_off";
        set_label_colour (axis.label, colour);
        set_label_colour (axis.value_label, colour);
        if (auto* mseg = get<MSEGDisplay> ("mseg"))
        {
            if (axis.vertical)
                mseg->set_vsnap (s);
            else
                mseg->set_hsnap (s);
        }
        set_label_text (axis.value_label, s == -1 ? juce::String ("OFF") : juce::String (s));
    }
}

void ModSrcCfoUix::_update_retrig_hint (bool force)
{
    // One-shot means cfo$_LOOPS is off. Because update calls this every tick, the tooltip and
    // colour are rewritten only when that state changes, unless forced.
    const bool one = is_param_off (param_id ("cfo$_LOOPS"));
    if (! force && one == one_shot)
        return;
    one_shot = one;
    if (one)
    {
        set_tooltip ("retrig", "The LFO is in ONE_SHOT mode and hence re-triggers on note on when it had reached end before.");
        set_button_text_colour ("retrig", "mseg_retrig_forced_on");
    }
    else
    {
        set_tooltip ("retrig", "When active the LFO starts again with every note on. Click to toggle.");
        set_button_text_colour ("retrig", "text_off");
    }
}

void ModSrcCfoUix::_update_lfo_bpm_label()
{
    _update_bpm_label (param_id ("cfo$_SYNC"), param_id ("cfo$_BPM"), "bpm", cached_bpm);
}

void ModSrcCfoUix::_update_rate_labels()
{
    _update_synced_rate_label ("rate", "rate_label", cached_rate);
    _update_lfo_bpm_label();
    _update_retrig_hint (false);
}

juce::PopupMenu ModSrcCfoUix::make_snap_menu (bool vertical)
{
    juce::PopupMenu menu;
    // Each pick passes true, so it opens its own transaction and becomes one undo step.
    auto choose = [this, vertical] (int value) {
        if (vertical)
            set_vsnap (value, true);
        else
            set_snap (value, true);
    };
    menu.addItem ("OFF", [choose] { choose (-1); });
    menu.addSeparator();
    // A -1 in the value list becomes a separator, so the OFF item above is the only way to choose
    // -1.
    for (const int value : vertical ? vsnap_values : hsnap_values)
    {
        if (value == -1)
            menu.addSeparator();
        else
            menu.addItem (juce::String (value), [choose, value] { choose (value); });
    }
    return menu;
}

void ModSrcCfoUix::show_snap_popup (const juce::String& target_id)
{
    auto menu = make_snap_menu (false);
    run_popup_at (menu, target_id, 1);
}

void ModSrcCfoUix::show_vsnap_popup (const juce::String& target_id)
{
    auto menu = make_snap_menu (true);
    run_popup_at (menu, target_id, 1);
}

juce::PopupMenu ModSrcCfoUix::make_burger_menu()
{
    const auto folder = get_lfo_preset_dir();
    juce::PopupMenu menu;
    menu.addItem ("SAVE AS PRESET ... ", [this] { ask_lfo_preset_name(); });
    menu.addSeparator();
    // ramp and flat are built once per menu and captured by value; the other shapes are built when
    // chosen.
    const auto ramp = MSEGData::create_ramp_shape().points;
    const auto flat = MSEGData::create_flat_shape().points;
    // The trailing -2, -2 leave both snaps alone, and a negative retrig or bipolar leaves that
    // parameter alone. SINE therefore sets bipolar to 1 and keeps retrig, while ADSR sets retrig
    // to 1 and bipolar to 0.
    menu.addItem ("SINE", [this] { set_mseg_curve ("SINE", MSEGData::create_sine_shape().points, -1.0f, 1.0f, -2, -2); });
    menu.addItem ("RAMP", [this, ramp] { set_mseg_curve ("RAMP", ramp, -1.0f, 0.0f, -2, -2); });
    menu.addItem ("SQUARE", [this] { set_mseg_curve ("SQUARE", MSEGData::create_square_shape().points, -1.0f, 1.0f, -2, -2); });
    menu.addItem ("TRI", [this] { set_mseg_curve ("TRI", MSEGData::create_tri_shape().points, -1.0f, 1.0f, -2, -2); });
    menu.addItem ("ADSR", [this] { set_mseg_curve ("ADSR", MSEGData::create_adsr_shape().points, 1.0f, 0.0f, -2, -2); });
    menu.addItem ("FLAT", [this, flat] { set_mseg_curve ("FLAT", flat, 1.0f, 1.0f, -2, -2); });

    // In the order the file system lists them.
    const auto files = find_files_sorted (folder, false, false);
    if (! files.isEmpty())
    {
        menu.addSeparator();
        for (const auto& file : files)
        {
            const auto text = preset_display_name (file);
            // The display name also becomes the undo step's name when the preset is loaded.
            menu.addItem (text, [this, file, text] { load_lfo_preset (file, text); });
        }
    }
    menu.addSeparator();
    menu.addItem ("REVEAL DIR", [folder] { folder.revealToUser(); });
    return menu;
}

void ModSrcCfoUix::show_burger_popup (const juce::String& target_id)
{
    auto menu = make_burger_menu();
    run_popup_at (menu, target_id, 1);
}

void ModSrcCfoUix::_write_shape (const std::vector<MSEGPoint>& points)
{
    // The shape is stored as a var on the source tree; without an editor, no undo manager is
    // passed.
    source_tree.setProperty (StateIds::MSEG, MSEGData (points).to_var(), editor != nullptr ? editor->undo_manager : nullptr);
}

std::vector<MSEGPoint> ModSrcCfoUix::_read_shape() const
{
    // A tree without a stored shape counts as a ramp, so flip and flop start from a ramp.
    if (! source_tree.hasProperty (StateIds::MSEG))
        return MSEGData::create_ramp_shape().points;
    return MSEGData::from_value_tree (source_tree[StateIds::MSEG]).points;
}

void ModSrcCfoUix::set_mseg_curve (const juce::String& name, const std::vector<MSEGPoint>& points, float retrig, float bipolar,
                                   int snap, int vsnap)
{
    // Sentinels: retrig or bipolar below 0, and snap or vsnap equal to -2, mean leave unchanged.
    // -1 cannot serve as the skip marker because it is a real snap value meaning off.
    begin_transaction ("Change MSEG curve to " + name);
    if (retrig >= 0.0f)
        set_param_value (param_id ("cfo$_RETRIG"), retrig);
    if (bipolar >= 0.0f)
        set_param_value (param_id ("cfo$_BIPOLAR"), bipolar);
    _write_shape (points);
    // false makes the snap setters join this transaction instead of opening their own.
    if (snap != -2)
        set_snap (snap, false);
    if (vsnap != -2)
        set_vsnap (vsnap, false);
    end_transaction();
}

void ModSrcCfoUix::_set_snap_property (const juce::Identifier& id, const juce::String& undo_name, int value, bool own_transaction)
{
    // Callers that already hold a transaction pass false, so the change folds into their undo
    // step.
    if (own_transaction)
        begin_transaction (undo_name);
    source_tree.setProperty (id, value, editor != nullptr ? editor->undo_manager : nullptr);
    if (own_transaction)
        end_transaction();
}

void ModSrcCfoUix::set_snap (int value, bool own_transaction)
{
    _set_snap_property (StateIds::SNAP, "Change SNAP for MSEG", value, own_transaction);
}

void ModSrcCfoUix::set_vsnap (int value, bool own_transaction)
{
    _set_snap_property (StateIds::VSNAP, "Change VSNAP for MSEG", value, own_transaction);
}

void ModSrcCfoUix::flip_mseg()
{
    begin_transaction ("Flip MSEG curve");
    // The current shape (a ramp if none is stored) is transformed and written back as one undo
    // step.
    _write_shape (MSEGData (_read_shape()).flip().points);
    end_transaction();
}

void ModSrcCfoUix::flop_mseg()
{
    begin_transaction ("Flop MSEG curve");
    _write_shape (MSEGData (_read_shape()).flop().points);
    end_transaction();
}

void ModSrcCfoUix::load_lfo_preset (const juce::File& file, const juce::String& display_name)
{
    bool ok = false;
    juce::String error;
    const auto preset = load_value_tree_from_file (file, lfo_type, ok, error);
    if (! ok)
    {
        log_with_text ("Cant read LFO as reading value tree failed.", error);
        return;
    }
    const auto points = MSEGData::from_value_tree (preset[StateIds::MSEG]).points;
    // Missing keys fall back to the sentinels, -1 for retrig and bipolar and -2 for the snaps, so
    // a preset without them leaves those settings untouched.
    set_mseg_curve (display_name, points, (float) (double) preset.getProperty (retrig_id, -1.0),
                    (float) (double) preset.getProperty (bipolar_id, -1.0), (int) preset.getProperty (StateIds::SNAP, -2),
                    (int) preset.getProperty (StateIds::VSNAP, -2));
}

void ModSrcCfoUix::ask_lfo_preset_name()
{
    const auto patch = model != nullptr && model->state != nullptr ? model->state->get_patch_name() : juce::String();
    // The proposed name is made unique against the LFO folder before it is shown.
    const auto file = get_lfo_preset_dir().getNonexistentChildFile (patch.toUpperCase(), "", true);
    const auto proposal = preset_display_name (file);
    const auto area = editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>();
    // Saving runs only from the dialog's callback.
    show_preset_name_dialog ("LFO", "ENTER THE NAME OF THE PRESET:", proposal, area,
                             [this] (const juce::String& name) { save_lfo_preset (name); });
}

void ModSrcCfoUix::save_lfo_preset (const juce::String& name)
{
    juce::ValueTree preset (lfo_type);
    preset.setProperty (StateIds::MSEG, source_tree[StateIds::MSEG], nullptr);
    // Retrig and bipolar are stored as doubles, matching the double read in load_lfo_preset.
    preset.setProperty (retrig_id, (double) get_param_value (param_id ("cfo$_RETRIG")), nullptr);
    preset.setProperty (bipolar_id, (double) get_param_value (param_id ("cfo$_BIPOLAR")), nullptr);
    // A snap that was never set is written as -1, so loading the preset sets that axis to -1,
    // shown as OFF.
    preset.setProperty (StateIds::SNAP, source_tree.hasProperty (StateIds::SNAP) ? (int) source_tree[StateIds::SNAP] : -1, nullptr);
    preset.setProperty (StateIds::VSNAP, source_tree.hasProperty (StateIds::VSNAP) ? (int) source_tree[StateIds::VSNAP] : -1, nullptr);
    // A failed save is not only logged: the user learns of it in the message bar.
    if (! save_value_tree_to_file (preset, get_lfo_preset_dir().getChildFile (name)))
        show_error_message ("Could not save the current state");
}
}
