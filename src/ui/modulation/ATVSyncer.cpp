/*
 * Keeps one modulation source's depth dial in step with the slider currently selected. The
 * constructor subscribes to the registry's add and remove signals, the shared selection and the
 * dial's value, then runs on_selection_changed once so the dial starts matched. The selection
 * becomes a destination parameter id. refresh then either binds the dial to the depth of the
 * modulation from the source to that destination, or zeros and unbinds it. Moving the dial off
 * zero where no modulation exists creates one.
 */
#include "ui/modulation/ATVSyncer.h"

#include "core/PluginLog.h"
#include "modulation/ModSrcProvider.h"
#include "ui/widgets/ATVSlider.h"
#include "ui/widgets/LabeledSlider.h"

namespace vexa
{
namespace
{
// Marks that the selection is not a slider with a parameter.
const juce::String no_destination { "INVALID" };
}

ATVSyncer::ATVSyncer (const juce::String& src_uuid, SharedProperty<Selectable*> selected, std::shared_ptr<ModulationRegistry> reg,
                      ATVSlider* dial, VexaUndoManager* undo_manager)
    : mod_src_uuid (src_uuid), selection (selected), registry (std::move (reg)), atv (dial), undo (undo_manager)
{
    jassert (atv != nullptr && registry != nullptr);
    if (! _source_exists())
        log_static ("ATVSyncer::ctor with non-xisting ModSrc " + mod_src_uuid);
    if (registry != nullptr)
    {
        registry->_on_modulation_added.connect (this, &ATVSyncer::_on_registry_change);
        registry->_on_modulation_removed.connect (this, &ATVSyncer::_on_registry_change);
    }
    selection._on_change.connect (this, &ATVSyncer::on_selection_changed);
    if (atv != nullptr)
        atv->_value._on_change.connect (this, &ATVSyncer::on_atv_value);
    on_selection_changed (selection->value);
}

ATVSyncer::~ATVSyncer()
{
    unlink_all();
}

bool ATVSyncer::_source_exists() const
{
    auto sys = registry != nullptr ? registry->get_mod_sys() : nullptr;
    return sys != nullptr && sys->mod_src_provider != nullptr && sys->mod_src_provider->has_mod_src (mod_src_uuid);
}

void ATVSyncer::_on_registry_change (const juce::String& src_uuid, const juce::String&)
{
    // Any modulation added or removed for this source triggers a refresh, whatever its
    // destination, since the selected one may be among them.
    if (src_uuid == mod_src_uuid)
        refresh();
}

void ATVSyncer::on_selection_changed (Selectable* selected)
{
    crt_slider_uuid = no_destination;
    // Only a LabeledSlider with a param gives a destination; any other selection, or none, leaves
    // the marker.
    if (auto* slider = dynamic_cast<LabeledSlider*> (selected); slider != nullptr && slider->param != nullptr)
        crt_slider_uuid = slider->param->description.id;
    refresh();
}

void ATVSyncer::refresh()
{
    if (atv == nullptr)
        return;
    bool enabled = false;
    // With no destination the dial is unbound, shows 0 and is disabled.
    if (crt_slider_uuid == no_destination)
    {
        atv->sync_to (std::shared_ptr<PluginParam>(), nullptr);
        set_atv_value (0.0f);
    }
    else
    {
        auto modulation = registry != nullptr ? registry->get_modulation (mod_src_uuid, crt_slider_uuid) : nullptr;
        if (modulation != nullptr && modulation->depth != nullptr)
        {
            // Every depth carries the same type name, so the binding is compared by the value
            // itself: a dial bound to another modulation's depth moves to this one.
            atv->sync_to (std::static_pointer_cast<FloatValue> (modulation->depth), undo);
        }
        else
        {
            // Unbinds only when something is bound, then shows 0; the dial stays enabled so a
            // nonzero move can create the modulation.
            if (atv->syncer != nullptr)
                atv->sync_to (std::shared_ptr<PluginParam>(), nullptr);
            set_atv_value (0.0f);
        }
        enabled = true;
    }
    atv->_is_enabled->set (enabled);
}

void ATVSyncer::set_atv_value (float v)
{
    atv->_value->set (v);
    // Both the dial's property and the slider itself are set; the slider change is announced
    // asynchronously.
    atv->setValue (v, juce::sendNotificationAsync);
}

void ATVSyncer::on_atv_value (float x)
{
    // Zero never creates a modulation, so returning the dial to 0 adds nothing.
    if (x == 0.0f || registry == nullptr)
        return;
    // An existing modulation changes through the bound depth, not here.
    if (registry->has_modulation (mod_src_uuid, crt_slider_uuid))
        return;
    if (! _source_exists())
    {
        log_static_error ("ATVSyncer wants to create modulation for non-existing ModSrc=" + mod_src_uuid);
        return;
    }
    // The new modulation starts at depth x; if the registry announces it through
    // _on_modulation_added, refresh then binds the dial to its depth.
    registry->add_modulation (mod_src_uuid, crt_slider_uuid, x, true);
    if (undo != nullptr)
        undo->begin_transaction ("Change mod-depth");
}
}
