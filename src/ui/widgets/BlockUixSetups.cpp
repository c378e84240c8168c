/*
 * Gives each block type its extra widgets and behaviour. init_block_type_ui adds type-specific
 * display widgets to the block's kit. init_block_type_uix looks the block's type id up in a static
 * table and runs that type's setup. A setup may enable value popups, grey controls from parameter
 * values, wire click handlers, or install a timer_hook that the widget runs on its ticks. Types
 * missing from the table get nothing. The closures keep raw pointers and references to the block,
 * kit and controller, so those must outlive the connections and hooks.
 */
#include "ui/widgets/BlockUixSetups.h"

#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/FxBlocks.h"
#include "blocks/catalogue/MidiBlocks.h"
#include "core/FileHelpers.h"
#include "dsp/ModalBank.h"
#include "fx/BpmSync.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "fx/MicroLooper.h"
#include "params/PluginParam.h"
#include "ui/framework/Resources.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/BlockDisplays.h"
#include "ui/widgets/BlockUix.h"
#include "ui/widgets/BlockWidget.h"
#include "ui/widgets/ModSysVisWid.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "ui/widgets/SliderValueDisplay.h"

#include <map>

namespace vexa
{
namespace
{
using UixSetup = std::function<void (VoiceBlock&, UiKit&, BlockUix&, BlockWidget&)>;

// Runs update now and whenever one of the block's parameters named changes.
void follow_params (VoiceBlock& block, BlockUix& uix, const juce::StringArray& generic_ids, std::function<void()> update)
{
    // Ids are generic and made specific to this block. A parameter the block lacks is skipped
    // without notice.
    for (const auto& id : generic_ids)
        if (auto p = block.find_param (block.make_specific_param_id (id)))
            p->float_value->_on_value01_changed.connect_async (&uix, [update] (float) { update(); });
    // Run once now, so the controls match the current values before any change arrives.
    update();
}

int choice_of (VoiceBlock& block, const juce::String& generic_id)
{
    auto p = block.find_param (block.make_specific_param_id (generic_id));
    // Rounds the real value to a choice index. A missing parameter gives 0, which the callers
    // treat as the off or first choice.
    return p != nullptr ? juce::roundToInt (p->get_value()) : 0;
}

void value_popups (BlockUix& uix, std::initializer_list<const char*> slider_ids)
{
    for (auto* id : slider_ids)
        uix.enable_slider_values (id);
}

// Below 1 two decimals, below 10 one, else whole milliseconds.
juce::String milliseconds_text (float ms)
{
    // Examples: 0.456 gives "0.46ms", 4.3 gives "4.3ms", and 123.6 rounds to "124ms".
    if (ms < 1.0f)
        return juce::String (ms, 2) + "ms";
    if (ms < 10.0f)
        return juce::String (ms, 1) + "ms";
    return juce::String ((int) (ms + 0.5f)) + "ms";
}

// The tempo and rate labels of a tempo-synced block: a click on the rate label chooses a synced
// rate, one on the tempo labels a tempo; the widget's tick keeps them and the rate's tooltip fresh.
// The returned update is for the block's own additions to the tick.
std::function<void()> connect_tempo_labels (VoiceBlock& block, BlockUix& uix, std::shared_ptr<BpmSync> sync, float& shown_bpm,
                                            float& shown_rate, const juce::String& rate_tooltip, const juce::String& rate_undo_name)
{
    // Both cached values live in the block and are reset for each new widget.
    shown_bpm = -1.0f;
    shown_rate = -1.0f;
    const auto sync_id = block.make_specific_param_id ("Sync");
    const auto bpm_id = block.make_specific_param_id ("Bpm");
    uix.on_click ("rate_label", [&uix, rate_undo_name] { uix.show_rate_popup ("rate_label", "p_0", rate_undo_name, false); });
    for (auto* id : { "bpm", "bpm_value" })
        uix.on_click (id, [&uix, id, sync_id, bpm_id] { uix.show_bpm_popup (id, sync_id, bpm_id, "change LFO bpm"); });
    // The returned update holds references to uix and to the block's cached fields, so it must not
    // outlive them.
    return [&uix, sync, &shown_bpm, &shown_rate, sync_id, bpm_id, rate_tooltip] {
        uix._update_bpm_label (sync_id, bpm_id, "bpm_value", shown_bpm);
        uix._update_synced_rate_label ("p_0", "rate_label", shown_rate);
        auto* rate = dynamic_cast<Layoutable*> (uix.kit->find ("p_0"));
        if (sync == nullptr || rate == nullptr)
            return;
        // The help line shows the new period even while the dial is held.
        const auto tooltip = rate_tooltip + sync->get_period_text();
        // Leaves the tooltip alone when the text has not changed, so the tooltip widget is flagged
        // only on a real change.
        if (tooltip == rate->get_tooltip())
            return;
        rate->set_tooltip (tooltip);
        uix.flag_tooltip_widget();
    };
}

const std::map<juce::String, UixSetup>& uix_setups()
{
    // The table is built once, on the first call, and keyed by block type id.
    static const std::map<juce::String, UixSetup> setups {
        { "CarrierMod", [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) { value_popups (uix, { "p_1" }); } },
        { "CombFil", [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) { value_popups (uix, { "p_1" }); } },
        { "AnalogFil", [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) { value_popups (uix, { "p_0" }); } },
        { "ShimmerFx", [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) { value_popups (uix, { "p_1" }); } },
        { "ModSysJit", [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) { value_popups (uix, { "p_1" }); } },
        { "ModSysSoft",
          [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) {
              for (auto* id : { "p_0", "p_1" })
                  uix.enable_slider_values_with (id, milliseconds_text);
          } },
        { "TransposeBlock",
          [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) {
              uix.show_slider_values_always ("p_0", "TRANS", "");
              uix.show_slider_values_always ("p_2", "OCT", "");
              value_popups (uix, { "p_1" });
          } },
        { "MidiTransposer",
          [] (VoiceBlock&, UiKit&, BlockUix& uix, BlockWidget&) {
              uix.show_slider_values_always ("p_0", "TRANS ", "");
              uix.show_slider_values_always ("p_1", "OCT ", "");
          } },
        { "MidiChords",
          [] (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget& widget) {
              for (int k = 0; k < 6; ++k)
                  uix.show_slider_values_always ("p_" + juce::String (k), "T", "");
              // Repeated zero intervals add nothing: only the first of them is shown as active.
              auto* shown = &block;
              auto* controls = &kit;
              widget.timer_hook = [shown, controls] {
                  bool zero_seen = false;
                  for (int k = 0; k < 6 && k < shown->num_params; ++k)
                  {
                      auto* slider = dynamic_cast<Layoutable*> (controls->find ("p_" + juce::String (k)));
                      auto* p = shown->param (k);
                      if (slider == nullptr || p == nullptr)
                          continue;
                      // A slider is idle when its rounded value is 0 and it is unmodulated. The
                      // first idle one stays active and later ones are greyed. Example: values 4,
                      // 0, 7, 0, 0, 3 grey only the fourth and fifth sliders.
                      const bool idle = juce::roundToInt (p->get_value()) == 0 && ! p->is_modulated();
                      slider->set_greyed_out (idle && zero_seen);
                      zero_seen = zero_seen || idle;
                  }
              };
          } },
        { "MultiFil",
          [] (VoiceBlock& block, UiKit&, BlockUix& uix, BlockWidget&) {
              value_popups (uix, { "p_0" });
              // Blocks whose prefix starts with "fx" hide p_2.
              if (block.block_prefix.startsWith ("fx"))
                  uix.set_visible ("p_2", false);
              auto* shown = &block;
              follow_params (block, uix, { "Routing" },
                             [shown, &uix] { uix.set_grayed_out ("p_3", choice_of (*shown, "Routing") == 0); });
          } },
        { "WaveGenBlock",
          [] (VoiceBlock& block, UiKit&, BlockUix& uix, BlockWidget&) {
              auto* shown = &block;
              follow_params (block, uix, { "Unison", "WaveForm" }, [shown, &uix] {
                  const bool unison_off = choice_of (*shown, "Unison") == 0;
                  for (auto* id : { "p_1", "p_2", "s_2" })
                      uix.set_grayed_out (id, unison_off);
                  const int wave = choice_of (*shown, "WaveForm");
                  // p_3 is active only for waveform choices 1 to 4.
                  uix.set_grayed_out ("p_3", wave < 1 || wave > 4);
              });
          } },
        { "J60Chorus",
          [] (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget&) {
              // The mode slider is hidden and the mode buttons below stand in for it.
              if (auto* mode_choice = kit.find ("s_0"))
                  mode_choice->setVisible (false);
              auto mode = block.get_extra_param (0);
              if (mode == nullptr)
                  return;
              const int n_modes = 3;
              for (int k = 0; k < n_modes; ++k)
              {
                  auto choose = [mode, k] {
                      mode->float_value->begin_gesture();
                      // k / (n_modes - 1) gives 0, 0.5 and 1. The gesture brackets the single
                      // write, so it counts as one change.
                      mode->float_value->set_value01 ((float) k / (float) (n_modes - 1));
                      mode->float_value->end_gesture();
                  };
                  // The button and its label both choose the mode; any that the kit lacks is
                  // skipped.
                  for (auto* prefix : { "btn_", "lab_" })
                      if (kit.find (prefix + juce::String (k + 1)) != nullptr)
                          uix.on_click (prefix + juce::String (k + 1), choose);
              }
              auto* shown = &block;
              follow_params (block, uix, { "Mode" }, [shown, &uix, &kit] {
                  const int current = choice_of (*shown, "Mode");
                  for (int k = 0; k < n_modes; ++k)
                      if (kit.find ("led" + juce::String (k + 1)) != nullptr)
                          uix.set_grayed_out ("led" + juce::String (k + 1), k != current);
              });
          } },
        { "OttBlock",
          [] (VoiceBlock& block, UiKit&, BlockUix& uix, BlockWidget&) {
              auto* shown = &block;
              follow_params (block, uix, { "use_low", "use_high" }, [shown, &uix] {
                  uix.set_grayed_out ("low_lo", choice_of (*shown, "use_low") == 0);
                  uix.set_grayed_out ("high_lo", choice_of (*shown, "use_high") == 0);
              });
          } },
        { "ResoBlock",
          [] (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget&) {
              auto* reso = dynamic_cast<ResoBlock*> (&block);
              if (reso == nullptr)
                  return;
              if (block.block_prefix.startsWith ("fx"))
                  uix.set_visible ("p_2", false);
              uix.show_slider_values_always ("p_3", "PITCH", "");
              if (auto* drop = dynamic_cast<VFileDropLayout*> (kit.find ("drop_lo")))
              {
                  // Accepts a drop only when the first file exists and is an audio file; only that
                  // first file is used.
                  drop->is_interested_in_files = [] (const juce::StringArray& files) {
                      if (files.isEmpty())
                          return false;
                      const juce::File first (files[0]);
                      return first.existsAsFile() && is_audio_file (first);
                  };
                  drop->on_files_dropped = [reso] (const juce::StringArray& files) {
                      if (! files.isEmpty())
                          reso->set_fingerprint_from_file (files[0]);
                  };
              }
              // The trained bank's name, once there is one; the layout's hint until then.
              auto update_source_label = [reso, &uix] {
                  // The label changes only when the stored coefficients parse into a bank.
                  if (auto bank = ModalBank::from_var (reso->get_property ("coeffs_L")))
                      uix.set_label_text ("src_label", bank->name.toUpperCase());
              };
              // A change to either channel's coefficients refreshes the label.
              reso->_on_property_changed.add_connection (&uix, [update_source_label] (juce::String name) {
                  if (name == "coeffs_L" || name == "coeffs_R")
                      update_source_label();
              });
              update_source_label();
              if (kit.find ("src_label") != nullptr)
                  uix.on_click ("src_label", [reso, &uix] {
                      auto menu = reso->get_popup_menu_for_srcs();
                      uix.run_popup (menu, nullptr, 1);
                  });
              if (kit.find ("prev") != nullptr)
                  uix.on_click ("prev", [reso] { reso->step_fingerprint (true); });
              if (kit.find ("next") != nullptr)
                  uix.on_click ("next", [reso] { reso->step_fingerprint (false); });
          } },
        { "DelayFx",
          [] (VoiceBlock& block, UiKit&, BlockUix& uix, BlockWidget& widget) {
              auto* delay = dynamic_cast<FxDelayBlock*> (&block);
              if (delay == nullptr)
                  return;
              auto labels = connect_tempo_labels (block, uix, delay->bpm_sync, delay->last_shown_bpm, delay->last_shown_rate,
                                                  "The rate of the delay is ", "set delay rate");
              auto* shown = &block;
              // Refreshes the tempo labels first, then greys s_2 while PingPong is off.
              widget.timer_hook = [labels, shown, &uix] {
                  labels();
                  uix.set_grayed_out ("s_2", choice_of (*shown, "PingPong") == 0);
              };
              // Run once now so the labels are right before the first tick.
              widget.timer_hook();
          } },
        { "MidiArp",
          [] (VoiceBlock& block, UiKit&, BlockUix& uix, BlockWidget& widget) {
              auto* arp = dynamic_cast<MidiArpBlock*> (&block);
              if (arp == nullptr)
                  return;
              // Cleared so that the first tick writes the pattern name.
              arp->last_shown_pattern_name = {};
              uix.show_slider_values_always ("p_3", "OCT ", "");
              if (auto* steps = uix.get<LabeledSlider> ("p_5"))
                  SliderValuesDisplayer::show_always (&uix, steps, [] (float v) {
                      const int n = juce::roundToInt (v);
                      // Rounded step counts of 3 or less show "OFF". Examples: 3.4 shows "OFF" and
                      // 7 shows "STPS 7".
                      return n > 3 ? "STPS " + juce::String (n) : juce::String ("OFF");
                  });
              auto labels = connect_tempo_labels (block, uix, arp->bpm_sync, arp->last_shown_tempo, arp->last_shown_rate,
                                                  "The rate of the arp is ", "set arp rate");
              widget.timer_hook = [labels, arp, &uix] {
                  labels();
                  if (auto pattern = arp->find_param (arp->make_specific_param_id ("Pattern")))
                  {
                      const auto& value = *pattern->float_value;
                      // The name comes from the parameter's own text converter, or is empty when
                      // it has none.
                      const auto name = value.value_to_text ? value.value_to_text (value.get_value()) : juce::String();
                      if (name != arp->last_shown_pattern_name)
                      {
                          uix.set_slider_text ("p_2", name);
                          arp->last_shown_pattern_name = name;
                      }
                  }
                  if (auto steps = arp->find_param (arp->make_specific_param_id ("Steps")))
                  {
                      // Fewer than 4 steps greys both the step dial and the restart control.
                      const bool few = steps->get_value() < 4.0f;
                      uix.set_grayed_out ("p_5", few);
                      uix.set_grayed_out ("restart", few);
                  }
              };
              widget.timer_hook();
          } },
        { "RndTrig",
          [] (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget& widget) {
              auto* trig = dynamic_cast<ModSysRndTrigBlock*> (&block);
              auto* lamp = dynamic_cast<Layoutable*> (kit.find ("led"));
              if (trig == nullptr || lamp == nullptr)
                  return;
              // The lamp starts dark until a draw is counted.
              lamp->set_greyed_out (true);
              juce::ignoreUnused (uix);
              // Lit for about two ticks after each new draw.
              widget.timer_hook = [trig, lamp] {
                  // A stored 1 becomes 2 (lamp lit) on one tick and 0 (lamp dark) on the next. A
                  // count of 0 or less leaves the lamp as it is.
                  int count = trig->indicator_counter.load();
                  if (count <= 0)
                      return;
                  ++count;
                  if (count >= 3)
                      count = 0;
                  trig->indicator_counter.store (count);
                  lamp->set_greyed_out (count == 0);
              };
          } },
    };
    return setups;
}
}

void init_block_type_ui (VoiceBlock& block, UiKit& kit, PluginUi* root)
{
    if (block.type_id == "ResoBlock")
        for (auto* id : { "prev", "next" })
        {
            // Each button's image is the binary resource named after its id with "_png" appended,
            // used for both of its states.
            const auto image = get_binary_image (juce::String (id) + "_png");
            kit.add (id, new ImageActionButton (root, image, image, 0.8f, 0.9f, 1.0f), true);
        }
    else if (block.type_id == "ModSysCurve" && block.num_params > 0)
        kit.add ("curve_display", new CurveMapWidget (root, block.param_ptr (0)), true);
    else if (auto* looper = dynamic_cast<FxLoophole*> (&block))
        kit.add ("matrix",
                 new LooperMatrix (root,
                                   [looper] (int width) {
                                       juce::Array<int> columns;
                                       // The source reads the engine's play positions at the
                                       // requested width. With no engine it returns an empty
                                       // array, which lights nothing.
                                       if (auto engine = looper->engine.get())
                                           for (auto c : engine->get_play_positions (width))
                                               columns.add ((int) c);
                                       return columns;
                                   }),
                 true);
    else if (auto* vis = dynamic_cast<ModSysVisBlock*> (&block))
        kit.add ("Visu", new ModSysVisWid (root, vis), true);
}

void init_block_type_uix (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget& widget)
{
    const auto& setups = uix_setups();
    // A type without an entry is left with the controller's ordinary behaviour.
    if (auto it = setups.find (block.type_id); it != setups.end())
        it->second (block, kit, uix, widget);
}
}
