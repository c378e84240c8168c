/*
 * Serves the section menus, the section preset files, the prev/next arrows and the dice. A section
 * id such as OSC1, FIL, FX1 or ARP decides, through small static rules, the menu label, the preset
 * root type, the module-strip part, the folder and the id substitution. make_section_tree writes a
 * section with "1" ids turned into "$", and restore_section_preset maps "$" back to the section's
 * digit while merging into a copy of the whole state. Factory and user folders are listed sorted,
 * so the menu and the arrows share one order, and stepped keeps each section's place. update
 * drives the dice countdown that start_randomizing arms.
 */
#include "ui/pages/FreezeUix.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/TheState.h"
#include "engine/BlockStripState.h"
#include "model/TheModel.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "presets/PresetBrowser.h"
#include "presets/StateFiles.h"
#include "ui/framework/Layoutable.h"
#include "ui/pages/PresetNameDialog.h"

namespace vexa
{
namespace
{
const juce::Identifier param_type ("PARAM");
const juce::Identifier id_key ("id");
const juce::Identifier value_key ("value");
const juce::Identifier parts_type ("PARTS");

// "osc1" becomes "osc$" on save for the sections that exist once per oscillator or effect slot.
std::pair<juce::String, juce::String> save_substitution (const juce::String& section)
{
    if (section == "OSC1")
        return { "osc1", "osc$" };
    if (section == "FX1")
        return { "fx1", "fx$" };
    return {};
}

std::pair<juce::String, juce::String> restore_substitution (const juce::String& section)
{
    // A section ending in 1 or 2 maps "$" back to that digit: restoring into OSC1 turns
    // "osc$_gain" into "osc1_gain". FIL or ARP get an empty pair.
    const auto last = section.getLastCharacter();
    if (last == '1' || last == '2')
        return { "$", juce::String::charToString (last) };
    return {};
}

juce::String substituted (const juce::String& text, const std::pair<juce::String, juce::String>& s)
{
    // The empty-search case never reaches replace.
    return s.first.isEmpty() ? text : text.replace (s.first, s.second);
}

// Every dice firing ends after the same ten-in-a-hundred draw per parameter.
constexpr float move_chance = 0.1f;
// start_randomizing sets countdown to 0, so the first update fires at once (0 becomes -1) and
// resets it to 5. The next firing comes on the fifth update after that (4, 3, 2, 1, 0).
constexpr int ticks_between_firings = 5;
}

FreezeUix::FreezeUix (PluginUi* e, TheModel* m) : TheUixBase (e, m)
{
    // The name dialog is placed by the editor's screen bounds; without an editor, an empty
    // rectangle is passed.
    ask_section_preset_name = [this] (const juce::String& title, const juce::String& default_name,
                                      std::function<void (const juce::String&)> on_name)
    {
        const auto area = editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>();
        show_preset_name_dialog (title, "ENTER THE NAME OF THE PRESET:", default_name, area, std::move (on_name));
    };
    // These seams are public, and all menu code calls through them rather than calling the dialog
    // or the file actions directly.
    reveal_folder = [] (const juce::File& folder) { folder.revealToUser(); };
    load_and_locate = [this] (const juce::String& path) { load_and_locate_preset (path); };
}

FreezeUix::~FreezeUix()
{
    sections.clear();
    unlink_all();
}

// ----------------------------------------------------------------------------------------------
// Section rules

juce::String FreezeUix::menu_label (const juce::String& section)
{
    // Every '1' and '2' is removed: "OSC1" is shown as "OSC" and "FX1" as "FX".
    return section.removeCharacters ("12");
}

juce::String FreezeUix::preset_root_type (const juce::String& section)
{
    // ARP uses "midi". Every other section has each 1 and 2 replaced by "$", so OSC1 files carry
    // the type "OSC$".
    if (section == "ARP")
        return "midi";
    return section.replaceCharacter ('1', '$').replaceCharacter ('2', '$');
}

juce::String FreezeUix::strip_part (const juce::String& section)
{
    // This names the child of the state's PARTS node that holds the section's modules: "ARP" gives
    // "midi", "OSC1" gives "osc1".
    return section == "ARP" ? juce::String ("midi") : section.toLowerCase();
}

juce::String FreezeUix::folder_kind (const juce::String& section)
{
    // The first matching prefix wins. Sections such as IRIS1 or MOD match none and get an empty
    // kind.
    for (auto* kind : { "OSC", "FX", "ARP", "FIL" })
        if (section.startsWith (kind))
            return kind;
    return {};
}

juce::File FreezeUix::section_folder (const juce::File& base, const juce::String& section)
{
    auto folder = base.getChildFile (folder_kind (section));
    // The folder is made on demand, so callers can list it or save into it without checking first.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::Array<juce::File> FreezeUix::section_preset_files (const juce::File& base, const juce::String& section)
{
    // Only plain files directly in the folder are listed; subfolders are not searched.
    auto files = section_folder (base, section).findChildFiles (juce::File::findFiles, false);
    // The folder's own order differs between file systems; the menu and the arrows agree on this one.
    files.sort();
    return files;
}

juce::StringArray FreezeUix::list_section_presets (const juce::File& base, const juce::String& section)
{
    juce::StringArray names;
    // Names are upper-cased, so two files that differ only in case show up as the same name twice.
    for (const auto& file : section_preset_files (base, section))
        names.add (file.getFileNameWithoutExtension().toUpperCase());
    return names;
}

std::shared_ptr<BlockStripState> FreezeUix::_strip_of (const juce::String& section) const
{
    // Only OSC1, FIL, FX1 and ARP have a strip; for any other section, reset_section does nothing.
    if (model == nullptr)
        return nullptr;
    if (section == "OSC1")
        return model->osc_strip;
    if (section == "FIL")
        return model->fil_strip;
    if (section == "FX1")
        return model->fx_strip;
    if (section == "ARP")
        return model->midi_strip;
    return nullptr;
}

void FreezeUix::copy_properties_substituted (const juce::ValueTree& from, juce::ValueTree& to, const juce::String& find,
                                             const juce::String& replace)
{
    for (int i = 0; i < from.getNumProperties(); ++i)
    {
        const auto name = from.getPropertyName (i);
        // object_id is not copied, so the target keeps its own value.
        if (name.toString() == "object_id")
            continue;
        // With find "$" and replace "1", a property "osc$_mode" is written to the target as
        // "osc1_mode".
        const auto target = find.isNotEmpty() ? name.toString().replace (find, replace) : name.toString();
        to.setProperty (juce::Identifier (target), from.getProperty (name), nullptr);
    }
}

// ----------------------------------------------------------------------------------------------
// Bindings and menu

void FreezeUix::init_respond_to_useractions()
{
    on_click ("random", [this] { random_preset(); });
    on_click ("dice", [this] { start_randomizing(); });
    // Pressing starts the countdown and releasing stops it; the firings themselves happen in
    // update.
    on_mouse_up ("dice", this, [this] { stop_randomizing(); });
    on_click ("osc1_burger", [this] { show_popup_for_section ("OSC1"); });
    on_click ("freeze_prev", [this] { step_section_preset ("OSC1", -1); });
    on_click ("freeze_next", [this] { step_section_preset ("OSC1", 1); });
    on_click ("fx1_burger", [this] { show_popup_for_section ("FX1"); });
    on_click ("fil_burger", [this] { show_popup_for_section ("FIL"); });
    // A right click on a tab button opens the same menu that the section's burger button opens on
    // a click.
    on_right_mouse_down ("midi_btn", [this] { show_popup_for_section ("ARP"); });
    on_right_mouse_down ("osc1_btn", [this] { show_popup_for_section ("OSC1"); });
    on_right_mouse_down ("fx1_btn", [this] { show_popup_for_section ("FX1"); });
    on_right_mouse_down ("fil_btn", [this] { show_popup_for_section ("FIL"); });
}

juce::PopupMenu FreezeUix::make_section_menu (const juce::String& section)
{
    juce::PopupMenu menu;
    menu.addItem ("SAVE " + menu_label (section) + " AS PRESET ... ", [this, section]
    {
        // The weak reference lets the callback check whether this object still exists before it
        // saves.
        juce::WeakReference<Receiver> alive (this);
        ask_section_preset_name (section, default_section_preset_name (section), [this, alive, section] (const juce::String& name)
        {
            // The dialog runs a modal loop, during which the editor may have been closed.
            if (alive.get() != nullptr)
                save_section_preset (section, name.toUpperCase());
        });
    });
    menu.addSeparator();
    if (section != "ARP")
        menu.addItem ("REMOVE ALL MODULES", [this, section] { reset_section (section); });

    // Factory presets come before user presets, and each non-empty group sits behind its own
    // separator. step_section_preset walks the same order.
    for (const auto& base : { get_factory_section_presets_dir(), get_user_section_presets_dir() })
    {
        const auto folder = section_folder (base, section);
        const auto files = section_preset_files (base, section);
        if (files.isEmpty())
            continue;
        menu.addSeparator();
        // Shown upper-cased, restored by the file's own name: "pad" and "PAD" are two presets.
        for (const auto& file : files)
            menu.addItem (file.getFileNameWithoutExtension().toUpperCase(),
                          [this, folder, section, name = file.getFileName()] { restore_section_preset (folder, section, name); });
    }
    menu.addSeparator();
    // REVEAL DIR always opens the user folder, which section_folder creates if needed.
    menu.addItem ("REVEAL DIR", [this, section] { reveal_folder (section_folder (get_user_section_presets_dir(), section)); });
    return menu;
}

void FreezeUix::show_popup_for_section (const juce::String& section)
{
    auto menu = make_section_menu (section);
    run_popup (menu, nullptr, 1);
}

// ----------------------------------------------------------------------------------------------
// Section presets

juce::String FreezeUix::default_section_preset_name (const juce::String& section)
{
    // The name falls back to "PRESET" when there is no model, state or patch name.
    // getNonexistentChildFile then adds a number if the user folder already holds that name.
    auto name = model != nullptr && model->state != nullptr ? model->state->get_patch_name() : juce::String();
    if (name.isEmpty())
        name = "PRESET";
    const auto folder = section_folder (get_user_section_presets_dir(), section);
    return folder.getNonexistentChildFile (name.toUpperCase(), "", true).getFileNameWithoutExtension().toUpperCase();
}

juce::ValueTree FreezeUix::make_section_tree (const juce::String& section)
{
    juce::ValueTree result (juce::Identifier (preset_root_type (section)));
    // Without a model or state, an empty tree of the section's root type is returned.
    if (model == nullptr || model->value_tree_state == nullptr)
        return result;
    // One copy at the start, so that the preset is one consistent picture of the sound.
    const auto state = model->value_tree_state->copyState();
    const auto sub = save_substitution (section);

    for (const auto& child : state)
    {
        if (child.getType() != param_type)
            continue;
        const auto id = child[id_key].toString();
        auto param = _param (id);
        // Only PARAM children whose registered parameter belongs to the section's group are kept;
        // ids with no registered parameter are skipped.
        if (param == nullptr || param->description.group != section)
            continue;
        juce::ValueTree entry (param_type);
        entry.setProperty (id_key, substituted (id, sub), nullptr);
        entry.setProperty (value_key, child[value_key], nullptr);
        result.appendChild (entry, nullptr);
    }

    // The part's properties get the same id substitution, but its children are copied deeply
    // without it.
    const auto part = state.getChildWithName (parts_type).getChildWithName (juce::Identifier (strip_part (section)));
    if (part.isValid())
    {
        // The strip node takes the lower-cased root type, e.g. "osc$" for OSC1, "fil" for FIL and
        // "midi" for ARP. The restore side turns this back into strip_part's name with its own
        // substitution.
        juce::ValueTree strip (juce::Identifier (preset_root_type (section).toLowerCase()));
        for (int i = 0; i < part.getNumProperties(); ++i)
        {
            const auto name = part.getPropertyName (i);
            strip.setProperty (juce::Identifier (substituted (name.toString(), sub)), part.getProperty (name), nullptr);
        }
        for (const auto& child : part)
            strip.appendChild (child.createCopy(), nullptr);
        result.appendChild (strip, nullptr);
    }
    return result;
}

bool FreezeUix::save_section_preset (const juce::String& section, const juce::String& name)
{
    // A typed name never leads out of the folder.
    const auto file = safe_child_file (section_folder (get_user_section_presets_dir(), section), name.toUpperCase(), {});
    // safe_child_file signals a refused name with a default File. That case and a failed write
    // both end in a log entry, a shown error and false.
    if (file == juce::File() || ! save_value_tree_to_file (make_section_tree (section), file))
    {
        log_static_error ("Could not save the current state");
        show_error_message ("Could not save the section preset " + name);
        return false;
    }
    return true;
}

void FreezeUix::step_section_preset (const juce::String& section, int step)
{
    juce::Array<juce::File> presets;
    for (const auto& base : { get_factory_section_presets_dir(), get_user_section_presets_dir() })
        presets.addArray (section_preset_files (base, section));
    if (presets.isEmpty())
    {
        log_static ("No section presets of " + section + " to step through");
        return;
    }
    const int n = presets.size();
    auto found = stepped.find (section);
    // On first use the walk starts at an end: step 1 gives index 0 and step -1 gives n-1. After
    // that, the double modulo keeps the index in 0..n-1 even for negative sums: with n = 3, index
    // 0 and step -1, ((0-1)%3+3)%3 = 2. A stored index beyond a list that has since shrunk wraps
    // the same way.
    int i = found == stepped.end() ? (step > 0 ? 0 : n - 1) : ((found->second + step) % n + n) % n;
    stepped[section] = i;
    // By the file's own name, as the menu restores it.
    restore_section_preset (presets[i].getParentDirectory(), section, presets[i].getFileName());
}

void FreezeUix::restore_section_preset (const juce::File& folder, const juce::String& section, const juce::String& name)
{
    // The menu lists the names upper-cased; on a file system that tells cases apart the file may
    // be spelled otherwise (or carry an extension).
    auto file = folder.getChildFile (name);
    // The exact name is tried first. Otherwise the first file whose name without extension matches
    // case-insensitively is used, in the folder's listing order.
    if (! file.existsAsFile())
        for (const auto& candidate : folder.findChildFiles (juce::File::findFiles, false))
            if (candidate.getFileNameWithoutExtension().equalsIgnoreCase (name))
            {
                file = candidate;
                break;
            }
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        log_static_error ("Cant read section as the file", file.getFullPathName(), "does not exist");
        return;
    }
    bool ok = false;
    juce::String error;
    // The section's root type is passed as the expected type of the loaded tree.
    const auto preset = load_value_tree_from_file (file, juce::Identifier (preset_root_type (section)), ok, error);
    if (! ok)
    {
        log_read_section_failed (error);
        return;
    }
    // The state is touched only after the file has loaded; without a model or state, nothing
    // changes.
    if (model == nullptr || model->value_tree_state == nullptr || model->state == nullptr)
        return;

    const auto [find, replace] = restore_substitution (section);
    auto copy = model->value_tree_state->copyState();
    // The preset root's own properties are merged into the root of the state copy, with "$" names
    // mapped to this section's digit.
    copy_properties_substituted (preset, copy, find, replace);

    juce::StringArray ids;
    juce::Array<float> values;
    // Values are gathered first and then written into matching PARAM children of the copy.
    // Parameters absent from the file keep their current values, and file ids with no PARAM child
    // in the state are ignored.
    for (const auto& child : preset)
    {
        if (child.getType() != param_type)
            continue;
        ids.add (substituted (child[id_key].toString(), { find, replace }));
        values.add ((float) child[value_key]);
    }
    // child is taken by value, but a juce::ValueTree refers to shared data, so setProperty still
    // changes copy.
    for (auto child : copy)
    {
        if (child.getType() != param_type)
            continue;
        const int at = ids.indexOf (child[id_key].toString());
        if (at >= 0)
            child.setProperty (value_key, values[at], nullptr);
    }

    auto parts = copy.getChildWithName (parts_type);
    for (const auto& child : preset)
    {
        if (child.getType() == param_type)
            continue;
        // Every non-PARAM child is treated as a strip part, and one with no matching PARTS child
        // is skipped. A match gets its properties merged and its children replaced wholesale by
        // the preset's.
        auto target = parts.getChildWithName (juce::Identifier (substituted (child.getType().toString(), { find, replace })));
        if (! target.isValid())
            continue;
        copy_properties_substituted (child, target, find, replace);
        target.removeAllChildren (nullptr);
        for (const auto& grandchild : child)
            target.appendChild (grandchild.createCopy(), nullptr);
    }

    // The section is applied by replacing the whole plugin state with the edited copy, between the
    // model's begin and end signals.
    model->_on_state_switch_begin.emit();
    model->state->set_plugin_state (copy, "Restored section " + section + " with " + name, {}, true);
    model->_on_state_switch_end.emit();
}

void FreezeUix::reset_section (const juce::String& section)
{
    auto strip = _strip_of (section);
    if (strip == nullptr)
        return;
    // All blocks are removed inside one transaction named after the section.
    begin_transaction ("Reset section " + section);
    strip->remove_all_blocks();
    end_transaction();
}

// ----------------------------------------------------------------------------------------------
// Dice and random preset

void FreezeUix::start_randomizing()
{
    auto_random = true;
    countdown = 0;
}

void FreezeUix::update()
{
    auto* kit = get_uikit();
    // Every tick first lifts the grey from the dice, so a firing leaves it greyed for just one
    // tick.
    if (auto* dice = kit != nullptr ? dynamic_cast<Layoutable*> (kit->get ("dice")) : nullptr; dice != nullptr && dice->is_greyed_out())
        set_grayed_out ("dice", false);
    if (! auto_random)
        return;
    if (--countdown <= 0)
    {
        set_grayed_out ("dice", true);
        randomize_parameters();
        countdown = ticks_between_firings;
    }
}

void FreezeUix::randomize_parameters()
{
    if (model == nullptr || model->param_registry == nullptr)
        return;
    begin_transaction ("Randomize preset parameters");
    // osc1_active is read before anything moves. If the dice switched a sounding oscillator off,
    // it is set back on afterwards.
    const bool osc1_was_on = is_param_on ("osc1_active");
    auto& random = juce::Random::getSystemRandom();
    for (const auto& id : model->param_registry->get_preset_param_ids())
    {
        auto param = _param (id);
        // Only parameters of the listed sections are candidates, and each moves with its own draw
        // against move_chance. With 200 candidates, about 20 move.
        if (param == nullptr || ! sections.contains (param->description.group))
            continue;
        if (random.nextFloat() >= move_chance)
            continue;
        // Oscillator gain and pan get 0.1 passed to randomize instead of 0.3.
        const bool fine = id.startsWith ("osc") && (id.endsWith ("_gain") || id.endsWith ("_pan"));
        param->randomize (fine ? 0.1f : 0.3f);
    }
    if (osc1_was_on && ! is_param_on ("osc1_active"))
        set_param_value ("osc1_active", 1.0f);
    end_transaction();
}

void FreezeUix::random_preset()
{
    auto* browser = model != nullptr ? model->preset_browser.get() : nullptr;
    if (browser == nullptr || browser->get_result().isEmpty())
    {
        log_static_error ("Cant pick random preset - as there is no preset in the selection list!");
        return;
    }
    const auto& list = browser->get_result();
    // The list was checked to be non-empty, so nextInt(size) yields an index from 0 to size-1.
    const auto chosen = list.getReference (juce::Random::getSystemRandom().nextInt (list.size()));
    if (chosen.info == nullptr || chosen.is_empty())
    {
        log_static_error ("Cant pick random preset - the selected preset_info is invalid");
        return;
    }
    const auto file = chosen->file;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        log_static_error ("Cant pick random preset - the selected preset file does not exist");
        return;
    }
    log ("Load random preset " + file.getFileName());
    // The load goes through the load_and_locate seam with the full path.
    load_and_locate (file.getFullPathName());
}
}
