#include "ui/widgets/BlockUixSetups.h"

#include "blocks/catalogue/FxBlocks.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "fx/MicroLooper.h"
#include "params/PluginParam.h"
#include "ui/framework/Resources.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/BlockDisplays.h"
#include "ui/widgets/BlockUix.h"
#include "ui/widgets/BlockWidget.h"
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
    for (const auto& id : generic_ids)
        if (auto p = block.find_param (block.make_specific_param_id (id)))
            p->float_value->_on_value01_changed.connect_async (&uix, [update] (float) { update(); });
    update();
}

int choice_of (VoiceBlock& block, const juce::String& generic_id)
{
    auto p = block.find_param (block.make_specific_param_id (generic_id));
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
    if (ms < 1.0f)
        return juce::String (ms, 2) + "ms";
    if (ms < 10.0f)
        return juce::String (ms, 1) + "ms";
    return juce::String ((int) (ms + 0.5f)) + "ms";
}

const std::map<juce::String, UixSetup>& uix_setups()
{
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
                      const bool idle = juce::roundToInt (p->get_value()) == 0 && ! p->is_modulated();
                      slider->set_greyed_out (idle && zero_seen);
                      zero_seen = zero_seen || idle;
                  }
              };
          } },
        { "MultiFil",
          [] (VoiceBlock& block, UiKit&, BlockUix& uix, BlockWidget&) {
              value_popups (uix, { "p_0" });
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
                  uix.set_grayed_out ("p_3", wave < 1 || wave > 4);
              });
          } },
        { "J60Chorus",
          [] (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget&) {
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
                      mode->float_value->set_value01 ((float) k / (float) (n_modes - 1));
                      mode->float_value->end_gesture();
                  };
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
        { "RndTrig",
          [] (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget& widget) {
              auto* trig = dynamic_cast<ModSysRndTrigBlock*> (&block);
              auto* lamp = dynamic_cast<Layoutable*> (kit.find ("led"));
              if (trig == nullptr || lamp == nullptr)
                  return;
              lamp->set_greyed_out (true);
              juce::ignoreUnused (uix);
              // Lit for about two ticks after each new draw.
              widget.timer_hook = [trig, lamp] {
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
                                       if (auto engine = looper->engine.get())
                                           for (auto c : engine->get_play_positions (width))
                                               columns.add ((int) c);
                                       return columns;
                                   }),
                 true);
}

void init_block_type_uix (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget& widget)
{
    const auto& setups = uix_setups();
    if (auto it = setups.find (block.type_id); it != setups.end())
        it->second (block, kit, uix, widget);
}
}
