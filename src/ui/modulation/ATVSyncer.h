#pragma once

#include "core/Property.h"
#include "core/VexaUndoManager.h"
#include "modulation/ModulationRegistry.h"
#include "ui/framework/Selection.h"

#include <memory>

// Keeps a source item's depth dial and the modulation from that source to the selected
// parameter in step: disabled at 0 without a selected parameter, enabled at 0 without a
// modulation, bound to the depth with one. The first move of the dial away from 0 creates the
// modulation in its own undo step; the rest of the drag is one step "Change mod-depth".
// Message thread only.
namespace vexa
{
class ATVSlider;

class ATVSyncer : public virtual Receiver
{
public:
    ATVSyncer (const juce::String& src_uuid, SharedProperty<Selectable*> selection, std::shared_ptr<ModulationRegistry> registry,
               ATVSlider* atv, VexaUndoManager* undo);
    ~ATVSyncer() override;

    void on_selection_changed (Selectable* selected);
    void refresh();
    void set_atv_value (float v);
    void on_atv_value (float x);

    juce::String mod_src_uuid;
    // "INVALID" while no parameter is selected.
    juce::String crt_slider_uuid { "INVALID" };
    SharedProperty<Selectable*> selection;
    std::shared_ptr<ModulationRegistry> registry;
    ATVSlider* atv;
    VexaUndoManager* undo;

private:
    bool _source_exists() const;
    void _on_registry_change (const juce::String& src_uuid, const juce::String& dest_id);
};
}
