/*
 * Drives the panel's miscellaneous controls: the mono and portamento switches grey their rows, the
 * preset notes follow the plugin state, the tooltip switch persists in the settings, plus the
 * logo, panic, dragging out the last recording as a wav file, and the menu of proposed preset
 * names. update does cheap checks on every call, while refresh_countdown lets _refresh_slow_items
 * run only every eleventh call. Writing -1 into refresh_countdown forces the slow refresh on the
 * next call. Widgets are looked up by id, and each lookup that fails is skipped.
 */
#include "ui/pages/OtherUix.h"

#include "core/Paths.h"
#include "core/ThePluginState.h"
#include "core/TheState.h"
#include "engine/BlockChain.h"
#include "ids/ProductConstants.h"
#include "model/TheModel.h"
#include "modulation/ModSrcProvider.h"
#include "presets/NameGenerator.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/MPEWidget.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
    // The settings key of the tooltip switch; a missing value reads as on.
    const juce::String tooltips_key { "SHOW_TOOLTIPS" };
    // Names longer than this are cut at their last blanks, so that they fit the name field.
    constexpr int longest_offered_name = 25;
}

OtherUix::OtherUix (PluginUi* e, TheModel* m) : TheUixBase (e, m) {}

OtherUix::~OtherUix()
{
    // The detector exists only if the editor was present in init_the_ui, and its listener is
    // removed before the detector is destroyed.
    if (inactivity != nullptr)
        inactivity->removeListener (&no_reaction);
}

void OtherUix::init_respond_to_pluginstate()
{
    // A switch greys what it disables, never itself: an unlit MONO or GLISS must still read as
    // a control to click.
    connect_on_off ("mono_mode", "legato_row");
    // GLISS (porta_mode) greys only the glide time "leg_time".
    connect_on_off ("porta_mode", "leg_time");
    // Reloads the notes field whenever the plugin state reports changed notes.
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->_on_preset_notes_change.add_connection (this, [this] { update_preset_notes(); });
}

void OtherUix::init_respond_to_ui_state()
{
    // Notes are written back only when the field loses focus, not on each keystroke.
    if (auto* notes = get<TextEdit> ("preset_notes"))
        notes->on_focus_lost.add_connection (this, [this] (juce::String)
        {
            log_static ("preset notes text editor lost focus");
            store_preset_notes();
        });
}

void OtherUix::init_respond_to_useractions()
{
    if (auto* button = get<TextToggleButton> ("tooltips_on"))
        button->on_new_state.add_connection (this, [this] (bool on) { toggle_tooltips (on); });
    on_click ("vexa_logo", [this] { on_logo_clicked(); });
    on_click ("panic", [this] { on_panic_clicked(); });
    if (auto* l = get<Layoutable> ("wave_drag"))
        l->observer._on_left_mouse_down.connect_async (this, [this] { start_wave_drag(); });
    // A right click on the drag area opens the menu of renders.
    on_right_mouse_down ("wave_drag", [this] { show_renders_menu(); });
}

void OtherUix::init_the_ui()
{
    if (editor != nullptr)
    {
        inactivity = std::make_unique<juce::MouseInactivityDetector> (*editor);
        inactivity->addListener (&no_reaction);
    }
    set_label_text ("version", "1.05");
    connect_user_message_widget ("user_message");
    update_preset_notes();
}

void OtherUix::update()
{
    // After a refresh the countdown is 10, so calls take it to 9 … 0 and the eleventh call takes
    // it to -1 and refreshes. A -1 set from outside goes to -2 and refreshes at once.
    if (--refresh_countdown < 0)
        _refresh_slow_items();

    if (model != nullptr && model->fx_chain != nullptr)
    {
        auto sequence = model->fx_chain->get_latest_sequence();
        // A null sequence or one without blocks greys "fx1_send_lo"; set_greyed_out is called only
        // when the state changes.
        const bool empty = sequence == nullptr || sequence->blocks.isEmpty();
        if (auto* l = editor != nullptr ? dynamic_cast<Layoutable*> (editor->kit.get ("fx1_send_lo")) : nullptr)
            if (l->greyed_out != empty)
                l->set_greyed_out (empty);
    }

    const bool available = _wave_drag_available();
    // wave_drag_look_pending forces the look to be written even when availability has not changed.
    if (available != wave_drag_shown || wave_drag_look_pending)
    {
        // on_clr and off_clr get the same colour, so the area looks the same in either state:
        // "acc_2" with a recording, "shade4" without.
        const juce::String colour = available ? "acc_2" : "shade4";
        set_layout_property ("wave_drag", "off_clr", colour);
        set_layout_property ("wave_drag", "on_clr", colour);
        set_tooltip ("wave_drag", available ? "Drag from here to get the last played note(s) as wav file"
                                            : "After you played a note you can drag from here a wav file of the last played note(s)");
        wave_drag_shown = available;
        wave_drag_look_pending = false;
    }
}

void OtherUix::_refresh_slow_items()
{
    if (editor != nullptr)
        if (auto* button = get<TextToggleButton> ("tooltips_on"))
            button->setToggleState (editor->get_settings().getBoolValue (tooltips_key, true), juce::dontSendNotification);
    refresh_countdown = 10;
    _update_mpe_margins();
}

void OtherUix::_update_mpe_margins()
{
    auto* tabs = get<TabbedLayout> ("mod_tab");
    if (tabs == nullptr || model == nullptr || model->mod_src_provider == nullptr)
        return;
    const auto id = tabs->get_current_tab_name();
    // For "NOSRC" or an id the provider does not know, the margins are left untouched.
    if (id == "NOSRC" || ! model->mod_src_provider->has_mod_src (id))
        return;
    auto source = model->mod_src_provider->get_mod_src (id);
    if (source == nullptr)
        return;
    // The keytrack page draws its curve over the display, which leaves room at both sides.
    const bool keytrack = source->get_type_name() == "KEYTRACK";
    auto* display = get<MPEWidget> ("mpe_display");
    if (display == nullptr)
        return;
    auto geometry = display->geometry;
    // E.g. keytrack gives L = 0.04 and R = 0.15; every other source type gives 0 on both sides.
    geometry.L = keytrack ? 0.04f : 0.0f;
    geometry.R = keytrack ? 0.15f : 0.0f;
    const auto& g = display->geometry;
    // Every field is compared, so the parent is laid out again only when the margins really
    // change, not on every slow refresh.
    const bool same = g.W == geometry.W && g.H == geometry.H && g.L == geometry.L && g.R == geometry.R && g.S == geometry.S
                      && g.V == geometry.V && g.A == geometry.A && g.T == geometry.T && g.B == geometry.B && g.X == geometry.X
                      && g.Y == geometry.Y;
    if (same)
        return;
    display->geometry = geometry;
    if (auto* parent = display->getParentComponent())
        parent->resized();
}

bool OtherUix::_wave_drag_available() const
{
    // Availability follows the recorder alone; start_wave_drag and update both depend on it.
    return model != nullptr && model->recorder.has_recording();
}

void OtherUix::update_preset_notes()
{
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    if (auto* notes = get<TextEdit> ("preset_notes"))
        notes->set_text (model->plugin_state->get_preset_notes());
}

void OtherUix::store_preset_notes()
{
    auto* notes = get<TextEdit> ("preset_notes");
    if (notes == nullptr || model == nullptr || model->plugin_state == nullptr)
        return;
    // The whole text is written on each loss of focus, even when it is unchanged.
    const auto text = notes->getText();
    log_static ("set preset notes", text);
    model->plugin_state->set_preset_notes (text);
}

void OtherUix::toggle_tooltips (bool on)
{
    log_static ("toggle tooltips", "tooltips_on=" + juce::String (on ? "true" : "false"));
    if (editor != nullptr)
    {
        auto& settings = editor->get_settings();
        settings.setValue (tooltips_key, on);
        settings.saveIfNeeded();
    }
    // Forces the button to be read back from the settings on the next update.
    refresh_countdown = -1;
}

void OtherUix::on_logo_clicked()
{
    log_static ("vexa-logo clicked");
    juce::URL (MAKER_WEB_LINK).launchInDefaultBrowser();
}

void OtherUix::on_panic_clicked()
{
    log_static ("PANIC btn clicked");
    // The MPE display is cleared along with the model's panic.
    if (model != nullptr)
        model->panic();
    if (auto* display = get<MPEWidget> ("mpe_display"))
        display->clear_notes();
    if (editor == nullptr)
        return;
    // Notes still on their way from the host when the first panic ran are caught by the later
    // ones; each call keeps the model alive, as the editor may close in between.
    auto held = editor->get_the_model();
    if (held == nullptr)
        return;
    // Two more panics follow, at 100 ms and 200 ms.
    for (int delay : { 100, 200 })
        juce::Timer::callAfterDelay (delay, [held] { held->panic(); });
}

void OtherUix::start_wave_drag()
{
    // Returns when there is no recording; a true result also guarantees that model is not null.
    if (! _wave_drag_available())
        return;
    auto recording = model->recorder.snapshot();
    // Passes the patch name, or an empty string when there is no state.
    recording.initiate_wave_drag (model->state != nullptr ? model->state->get_patch_name() : juce::String());
}

juce::PopupMenu OtherUix::make_renders_menu()
{
    juce::PopupMenu menu;
    // The menu's only item opens the folder of rendered wavs.
    menu.addItem ("REVEAL RENDERS DIR", true, false, [] { get_rendered_wavs_dir().revealToUser(); });
    return menu;
}

void OtherUix::show_renders_menu()
{
    auto menu = make_renders_menu();
    run_popup (menu, nullptr, 1);
}

juce::PopupMenu OtherUix::get_new_name_popup (std::function<void (juce::String)> on_name)
{
    // Held by a shared_ptr so that the copied std::function keeps the generator alive while the
    // loop draws 15 names from it.
    auto generator = std::make_shared<NameGenerator>();
    generator->order = 3;
    generator->add_words (sanitize_names (get_stock_preset_names()));
    // Only what followed a context in the stock names, so the proposals read like them.
    return get_new_name_popup (std::move (on_name), [generator] { return generator->generate (0.0f); });
}

juce::PopupMenu OtherUix::get_new_name_popup (std::function<void (juce::String)> on_name, std::function<juce::String()> next_name)
{
    juce::PopupMenu menu;
    // Fifteen proposals, each shortened to longest_offered_name; repeated names are not removed.
    for (int i = 0; i < 15; ++i)
    {
        const auto name = shorten_name (next_name(), longest_offered_name);
        menu.addItem (name, true, false, [on_name, name]
        {
            // on_name is tested at click time, so an empty function turns every proposal into a
            // no-op.
            if (on_name)
                on_name (name);
        });
    }
    menu.addSeparator();
    // Declining leaves the name unchanged, as the item's callback does nothing.
    menu.addItem ("NO, THX, I KEEP THE NAME", true, false, [] {});
    return menu;
}
}
