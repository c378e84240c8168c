/*
 * Turns an audio file into the oscillator's NMF set through a chain of deferred steps. A drop on
 * the iris layout or a file picked in the chooser calls decompose, which waits, runs the
 * replaceable run_decomposer dialog, and posts a valid result to the message thread, where _apply
 * stores it inside one "re-synthesis" transaction. Each hop captures only a weak reference, so a
 * controller that is destroyed part-way through drops the result. Before storing, _apply looks for
 * an LFO already tuned to the old sample's length that modulates the position, and retunes it to
 * the new duration. The menus come from static name/value tables, and the iris picture is redrawn
 * whenever the model reports a new set.
 */
#include "ui/pages/OscUix.h"

#include "core/Paths.h"
#include "core/PluginLog.h"
#include "engine/TheSynth.h"
#include "ids/SettingsKeys.h"
#include "ids/StateIds.h"
#include "model/TheModel.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "sources/NMFSet.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/pages/MainTabUix.h"
#include "ui/widgets/DecomposerWidget.h"
#include "ui/widgets/IrisDisplay.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/styles/SymbolLooks.h"

namespace vexa
{
// Parallel to fm_ratio_values: the name at index i labels the value at index i, e.g. "2.5" is
// 2.5f. The second eight entries mirror the first eight with a negative sign.
const juce::StringArray OscUix::fm_ratio_names { "1/3", "1/2", "2/3", "1", "2", "2.5", "3", "4",
                                                 "-1/3", "-1/2", "-2/3", "-1", "-2", "-2.5", "-3", "-4" };
const juce::Array<float> OscUix::fm_ratio_values { 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f, 2.0f, 2.5f, 3.0f, 4.0f,
                                                   -1.0f / 3.0f, -0.5f, -2.0f / 3.0f, -1.0f, -2.0f, -2.5f, -3.0f, -4.0f };
// Paired with reference_pitch_values by index, e.g. index 9 is "A" at 440 Hz, so both tables must
// keep the same length and order.
const juce::StringArray OscUix::reference_pitch_names { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };
const juce::Array<float> OscUix::reference_pitch_values { 261.63f, 277.18f, 293.66f, 311.13f, 329.63f, 349.23f,
                                                          369.99f, 392.0f,  415.3f,  440.0f,  466.16f, 493.88f };

// The default runner passes the file's full path to the modal DecomposerWidget and moves on_result
// into it.
OscUix::DecomposerRunner OscUix::run_decomposer = [] (const juce::File& file, PluginUi& editor, ResultFn on_result, int osc,
                                                       bool is_v2, const juce::String& colour) {
    DecomposerWidget::run_modal (file.getFullPathName(), editor, std::move (on_result), osc, is_v2, colour);
};

namespace
{
// Yields an empty array when the model or its strip state is missing, so loops over the result
// simply run zero times.
juce::Array<juce::ValueTree> lfo_sources_of (TheModel* model)
{
    if (model == nullptr || model->mod_strip_state == nullptr)
        return {};
    return model->mod_strip_state->get_mod_srcs_of_type ("CFO");
}

// E.g. osc 1 gives "osc1_pos". The same id serves as the modulation destination and as the widget
// to select.
juce::String position_param_of (int osc)
{
    return "osc" + juce::String (osc) + "_pos";
}
}

OscUix::OscUix (PluginUi* e) : TheUixBase (e) {}

OscUix::OscUix (PluginUi* e, TheModel* m) : TheUixBase (e, m) {}

OscUix::~OscUix()
{
    unlink_all();
}

void OscUix::init_respond_to_pluginstate()
{
    // Redraws the iris each time the model reports a changed NMF set.
    if (model != nullptr)
        model->_on_nmf_set_changed.add_connection (this, [this] { update_iris_display(); });
}

void OscUix::init_respond_to_useractions()
{
    // Only oscillator 1 gets the drop zone, the FM-ratio menu on "osc1_p5" and the tuning-fork
    // button.
    init_wave_drop (1);
    add_slider_context_menu_on_right_mouse_down ("osc1_p5", nullptr, fm_ratio_names, fm_ratio_values);
    on_click ("fork1", [this] { show_reference_pitch_popup (1); });
}

void OscUix::init_the_ui()
{
    // Draws any set that is already stored; with none, update_iris_display returns early.
    update_iris_display();
    show_slider_values_always ("osc1_oct", "OCT", "");
}

void OscUix::init_wave_drop (int osc)
{
    auto* layout = get<File2DropLayout> ("osc1_layout");
    if (layout == nullptr)
        return;
    // Only the first dropped file is checked, and any further files are ignored.
    layout->is_interested_in_files = [] (const juce::StringArray& files) {
        return ! files.isEmpty() && is_existing_audio_file (files[0]);
    };
    // right_zone becomes is_v2, so the right half of the area runs the V2 analysis. The file is
    // checked again at drop time.
    layout->on_files_dropped = [this, osc] (const juce::StringArray& files, bool right_zone) {
        log_static ("File drop to iris", juce::String (osc), files.joinIntoString (", "));
        if (! files.isEmpty() && is_existing_audio_file (files[0]))
            decompose (juce::File (files[0]), osc, right_zone);
    };
    layout->observer._on_right_mouse_down.add_connection (this, [this, osc] { show_popup (osc); });
}

juce::PopupMenu OscUix::make_popup (int osc)
{
    if (editor == nullptr)
        return {};
    auto& settings = editor->get_settings();
    const auto samples = get_common_product_dir().getChildFile ("SAMPLES");
    // Starts from the last import folder, defaulting to SAMPLES under the product directory.
    juce::String folder = settings.getValue (SettingsKeys::LAST_AUDIO_IMPORT_DIR, samples.getFullPathName());
    // A stored value that is relative or no longer a directory falls back to SAMPLES.
    if (! juce::File::isAbsolutePath (folder) || ! juce::File (folder).isDirectory())
        folder = samples.getFullPathName();

    juce::PopupMenu menu;
    // The folder is captured when the menu is built, not when an item is picked.
    menu.addItem ("RE-SYN CLASSIC ...", true, false, [this, osc, folder] { choose_file_and_decompose (osc, false, folder); });
    menu.addItem ("RE-SYN V2 ...", true, false, [this, osc, folder] { choose_file_and_decompose (osc, true, folder); });
    menu.addSectionHeader ("LFO");
    // One item per "CFO" source, labelled with its MOD_SRC_INDEX; each lambda keeps its own copy
    // of the source tree handle.
    for (auto& source : lfo_sources_of (model))
    {
        const int n = (int) source.getProperty (StateIds::MOD_SRC_INDEX);
        menu.addItem ("SET AND USE LFO " + juce::String (n), true, false, [this, osc, source, n] { set_and_use_lfo (osc, source, n); });
    }
    menu.addSectionHeader ("TRANSFORMERS");
    menu.addItem ("RESET", true, false, [this, osc] {
        log_static ("OscUix - reset transformers");
        if (model != nullptr)
            model->reset_cockpit (osc);
    });
    menu.addItem ("REMOVE ALL MODS", true, false, [this, osc] {
        log_static ("OscUix - reset all mods from transformers");
        if (model != nullptr)
            model->remove_cockpit_modulations (osc);
    });
    return menu;
}

void OscUix::show_popup (int osc)
{
    auto menu = make_popup (osc);
    run_popup (menu, nullptr, 1);
}

void OscUix::choose_file_and_decompose (int osc, bool is_v2, const juce::String& folder)
{
    // Kept as a member because an async chooser must stay alive until its callback has run; a new
    // call replaces any earlier chooser.
    chooser = std::make_unique<juce::FileChooser> ("Choose audio source for the iris ...", juce::File (folder), "*", true);
    juce::WeakReference<Receiver> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self, osc, is_v2] (const juce::FileChooser& fc) {
                              // The editor may have closed while the chooser was open.
                              auto* uix = dynamic_cast<OscUix*> (self.get());
                              if (uix == nullptr || fc.getResults().isEmpty())
                                  return;
                              const auto file = fc.getResults()[0];
                              auto& settings = uix->editor->get_settings();
                              // Remembers the chosen file's folder even when the file turns out
                              // not to be audio, so the next chooser opens there.
                              settings.setValue (SettingsKeys::LAST_AUDIO_IMPORT_DIR, file.getParentDirectory().getFullPathName());
                              settings.saveIfNeeded();
                              if (is_existing_audio_file (file.getFullPathName()))
                                  uix->decompose (file, osc, is_v2);
                              else if (uix->editor != nullptr)
                                  uix->editor->show_error_message ("The audio format is not supported.");
                          });
}

void OscUix::decompose (juce::File file, int osc, bool is_v2)
{
    juce::WeakReference<Receiver> self (this);
    // The weak reference is checked when the timer fires, so a closed editor drops the job.
    juce::Timer::callAfterDelay (100, [self, file, osc, is_v2] {
        if (auto* uix = dynamic_cast<OscUix*> (self.get()))
            uix->_run_decomposer (file, osc, is_v2);
    });
}

void OscUix::_run_decomposer (const juce::File& file, int osc, bool is_v2)
{
    log_static ("OscUix::decompose for", "osc1_or_2=" + juce::String (osc), "file=" + file.getFullPathName());
    if (editor == nullptr)
        return;
    // An empty runner shows an error instead of calling into nothing.
    if (! run_decomposer)
    {
        show_error_message ("The re-synthesis is not available.");
        return;
    }
    juce::WeakReference<Receiver> self (this);
    // The colour given to the dialog is "pos_bar_v2" for V2 and "decomp_cancel" for the classic
    // analysis.
    run_decomposer (file, *editor, [self, osc] (std::shared_ptr<NMFSet> set) {
        if (auto* uix = dynamic_cast<OscUix*> (self.get()))
            uix->on_decomposed (set, osc);
    }, osc, is_v2, is_v2 ? "pos_bar_v2" : "decomp_cancel");
}

void OscUix::on_decomposed (std::shared_ptr<NMFSet> set, int osc)
{
    // A null or invalid set, from a failure or a cancel, is dropped silently: nothing is stored
    // and no transaction is opened.
    if (set == nullptr || ! set->is_valid())
        return;
    juce::WeakReference<Receiver> self (this);
    // The store is posted to the message thread, since the result may come from the dialog's
    // thread.
    juce::MessageManager::callAsync ([self, set, osc] { apply_decomposed (self, set, osc); });
}

// Static, so the posted lambda holds no raw this, only the weak reference.
void OscUix::apply_decomposed (juce::WeakReference<Receiver> self, std::shared_ptr<NMFSet> set, int osc)
{
    if (auto* uix = dynamic_cast<OscUix*> (self.get()))
        uix->_apply (std::move (set), osc);
}

void OscUix::_apply (std::shared_ptr<NMFSet> set, int osc)
{
    if (model == nullptr)
        return;
    // Storing the set, retuning a following LFO and switching the oscillator on form one undo
    // step.
    begin_transaction ("re-synthesis");
    log ("Re-syn: set sample " + juce::String (osc));
    // Read before store_nmf_set replaces the sample; without a synth, 1.0 is used as the old
    // length.
    const double old_length = model->synth != nullptr ? model->synth->get_sample_length (osc) : 1.0;
    // The rate and bpm an LFO would need to match the old sample length.
    const auto [target_rate, target_bpm] = model->_compute_lfo_rate_for_length (old_length);

    int following_lfo = -1;
    for (auto& source : lfo_sources_of (model))
    {
        const int n = (int) source.getProperty (StateIds::MOD_SRC_INDEX);
        // Index 0 is logged as an error, but that LFO is still checked.
        if (n == 0)
            log_instance_error ("The LFO has not been fully created - this should not happen!");
        const auto prefix = "cfo" + juce::String (n);
        const double bpm = get_param_value (prefix + "_BPM");
        const double rate = get_param_value (prefix + "_RATE");
        // Both values must lie within 0.0001 of the target, and the LFO must also modulate this
        // oscillator's position. The first LFO that passes wins through the break.
        if (std::abs (bpm - target_bpm) < 0.0001 && std::abs (rate - target_rate) < 0.0001)
        {
            const bool on_pos = model->modulation_registry != nullptr
                                && model->modulation_registry->has_modulation (source.getProperty (StateIds::object_id).toString(),
                                                                               position_param_of (osc));
            log ("mod_is_on_pos=" + juce::String (on_pos ? "true" : "false"));
            if (on_pos)
            {
                following_lfo = n;
                break;
            }
        }
        // Logged for each LFO that was not chosen, including one that matched but did not modulate
        // the position.
        log_static ("ignored: crt_bpm=" + juce::String (bpm, 10), "crt_rate=" + juce::String (rate, 10),
                    "iris_rate=" + juce::String (target_rate, 10), "iris_bpm=" + juce::String (target_bpm, 10));
    }

    // The set is stored whether or not an LFO follows it.
    model->store_nmf_set (set->to_var(), osc);
    if (following_lfo >= 0)
    {
        log ("Auto adjusted LFO rate and bpm for lfo " + juce::String (following_lfo));
        // Retunes to the new duration, so the LFO matches the new sample as it matched the old
        // one.
        model->set_lfo_rate_for_length (following_lfo, set->get_duration());
    }
    // E.g. osc 1 sets "osc1_active" to 1.
    set_param_value ("osc" + juce::String (osc) + "_active", 1.0f);
    end_transaction();
}

void OscUix::update_iris_display()
{
    // Without a valid set the display keeps its previous picture.
    auto set = model != nullptr ? model->get_nmf_set() : nullptr;
    auto info = set != nullptr && set->is_valid() ? set->make_iris_info() : nullptr;
    if (info == nullptr)
        return;
    log_static ("update iris 1");
    if (auto* iris = get<IrisDisplay> ("osc1_iris"))
        iris->set_iris_data (info);
    set_tooltip ("osc1_iris_pos", "This was re-synthesized based on sample:   " + set->name);
    if (auto* pos = get<IrisPosDisplay> ("osc1_iris_pos"))
    {
        pos->mode = info->mode;
        pos->repaint();
    }
    // Mode 2 changes the ring colour and shows "osc1_i2_mode"; every other mode hides it.
    set_iris_pos_colour ("osc1_pos", info->mode);
    set_visible ("osc1_i2_mode", info->mode == 2);
}

void OscUix::set_iris_pos_colour (const juce::String& slider_id, int mode)
{
    auto* slider = get<LabeledSlider> (slider_id);
    if (slider == nullptr || slider->slider == nullptr)
        return;
    // Only sliders drawn with IrisPosStyle are recoloured; any other style is left as it is.
    if (auto* style = dynamic_cast<IrisPosStyle*> (slider->slider->style.get()))
    {
        style->ring_clr = NamedColour (mode == 2 ? "pos_bar_v2" : "iris_pos_ring_clr");
        slider->repaint();
    }
}

juce::PopupMenu OscUix::make_reference_pitch_menu (int osc)
{
    juce::PopupMenu menu;
    for (int i = 0; i < reference_pitch_names.size(); ++i)
    {
        const auto name = reference_pitch_names[i];
        const float hz = reference_pitch_values[i];
        // hz and name are captured by value for each item, so each item sends its own pitch.
        menu.addItem (name, true, false, [this, osc, hz, name] {
            if (model != nullptr)
                model->change_reference_pitch (osc, hz, name);
        });
    }
    return menu;
}

void OscUix::show_reference_pitch_popup (int osc)
{
    auto menu = make_reference_pitch_menu (osc);
    run_popup (menu, nullptr, 1);
}

void OscUix::set_and_use_lfo (int osc, juce::ValueTree lfo_source, int lfo)
{
    log_static ("OscUix - set and use LFO", "mod_src_nbr=" + juce::String (lfo), "for iris", juce::String (osc));
    // Clearing the position's modulations, handing the source to set_lfo_to_sample and the view
    // changes all fall inside one undo step.
    begin_transaction ("Set and use LFO " + juce::String (lfo) + " for Iris " + juce::String (osc));
    if (model != nullptr)
    {
        if (model->modulation_registry != nullptr)
            model->modulation_registry->remove_modulations_of_dest (position_param_of (osc));
        model->set_lfo_to_sample (osc, lfo_source);
    }
    show_lfo_and_position (osc, lfo_source);
    end_transaction();
}

void OscUix::show_lfo_and_position (int osc, juce::ValueTree lfo_source)
{
    // Selects the LFO in the mod strip, switches to the "mod_btn" tab and selects the position
    // widget, so the link shows on both sides.
    if (model != nullptr && model->mod_strip_state != nullptr)
        model->mod_strip_state->_selected_mod_src_uuid->set (lfo_source.getProperty (StateIds::object_id).toString());
    if (uix_set != nullptr)
        if (auto* tabs = uix_set->get<MainTabUix>())
            tabs->switch_to_tab ("mod_btn");
    if (editor != nullptr)
        editor->select_param_widget (position_param_of (osc));
}
}
