/*
 * Rebuilds a destination's offset computer from every modulation the registry holds for it, each
 * time the registry announces one added or removed, and publishes the result on the destination
 * parameter. The constructor hooks itself into the hub and connects to the registry's two signals.
 * The destructor clears the hub pointer only while it still names this updater.
 */
#include "modulation/ModulationUpdater.h"

#include "modulation/ModulationRegistry.h"
#include "params/ParamRegistry.h"

namespace vexa
{
ModulationUpdater::ModulationUpdater (std::shared_ptr<IModSys> sys) : _mod_sys (std::move (sys))
{
    jassert (_mod_sys != nullptr);
    if (_mod_sys == nullptr)
        return;
    _mod_sys->modulation_updater = this;
    // If the hub has no registry at this point, the signals stay unconnected and the updater never
    // hears a change.
    if (auto* registry = _mod_sys->modulation_registry)
    {
        registry->_on_modulation_added.connect (this, &ModulationUpdater::on_modulation_added);
        registry->_on_modulation_removed.connect (this, &ModulationUpdater::on_modulation_removed);
    }
}

ModulationUpdater::~ModulationUpdater()
{
    unlink_all();
    if (_mod_sys != nullptr && _mod_sys->modulation_updater == this)
        _mod_sys->modulation_updater = nullptr;
}

void ModulationUpdater::on_modulation_added (juce::String, juce::String dest_id)
{
    if (_mod_sys->modulation_registry == nullptr || _mod_sys->param_registry == nullptr)
        return;
    // The source id is ignored: the computer covers every modulation of the destination, so one
    // rebuild accounts for the new pair and the existing ones.
    auto computer = _mod_sys->modulation_registry->create_mod_value_offset_computer (dest_id);
    auto param = _mod_sys->param_registry->get_param (dest_id);
    if (param == nullptr)
        return;
    param->modulation.publish (std::move (computer));
    // The parameter joins the registry's modulated list only after its new computer is published.
    _mod_sys->param_registry->add_modulated_param (param);
}

void ModulationUpdater::on_modulation_removed (juce::String, juce::String dest_id)
{
    if (_mod_sys->modulation_registry == nullptr || _mod_sys->param_registry == nullptr)
        return;
    auto computer = _mod_sys->modulation_registry->create_mod_value_offset_computer (dest_id);
    auto param = _mod_sys->param_registry->get_param (dest_id);
    if (param == nullptr)
        return;
    // This is read before the move, since std::move leaves computer empty. An empty computer is
    // still published, and only afterwards is the parameter's modulation updated.
    const bool emptied = ! computer->has_modulations();
    param->modulation.publish (std::move (computer));
    if (emptied)
        _mod_sys->param_registry->update_param_modulation (param);
}
}
