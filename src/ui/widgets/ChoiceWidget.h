#pragma once

#include "core/Signal.h"
#include "params/PluginParam.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"
#include "ui/widgets/ParamBinding.h"
#include "ui/widgets/Syncable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A parameter with a few named values: the current name over a row of dots. A left click steps
// to the next choice, a right click opens a menu of all of them; "as_switch" shows a two-choice
// parameter as one word that changes colour. Message thread only.
namespace vexa
{
class ChoiceWidget : public juce::Component, public Layoutable, public Syncable, public ParamBinding, public virtual Receiver
{
public:
    explicit ChoiceWidget (PluginUi* root);
    ~ChoiceWidget() override;

    void sync_to (std::shared_ptr<PluginParam> new_param, VexaUndoManager* undo) override;
    std::shared_ptr<PluginParam> get_bound_param() const override { return param; }

    void on_click();
    // One gesture and one undo transaction, then changed.
    void make_choice (int index);
    int get_choice() const;
    int num_choices() const;
    bool in_switch_mode() const;

    void paint (juce::Graphics& g) override;

    NamedColour dot_on_clr { "dot_on_clr" };
    NamedColour dot_off_clr { "dot_off_clr" };
    NamedColour text_clr { "text_normal" };
    NamedColour text_off_clr { "text_off" };
    float text_h = 1.0f;
    float dot_area_h = 0.2f;
    float dot_size = 0.5f;
    float zero_is_off = 0.0f;
    float as_switch = 0.0f;
    std::shared_ptr<PluginParam> param;
    std::shared_ptr<FloatValueSyncer> syncer;
    Signal<> changed;

private:
    void _on_value (float) { repaint(); }
};
}
