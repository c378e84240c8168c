/*
 * The kit maps each id to a component and owns through shared_ptrs what was handed to it:
 * components with an id go to named_components and the rest to anonymous_components. external_ids
 * and named_ids record which ids came from code and which from the script, and add_owned uses them
 * to refuse later offers for those ids. clear_anonymous frees only the anonymous part, so a
 * rebuild leaves code-made and named components as they are. sync_widgets_to_params binds Syncable
 * widgets to registry parameters.
 */
#include "ui/framework/UiKit.h"

#include "params/ParamRegistry.h"
#include "ui/framework/Layoutable.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/Syncable.h"

namespace vexa
{
UiKit::UiKit (const juce::String& kit_name) : name (kit_name)
{
}

UiKit::~UiKit()
{
    // The signal fires while the owned components are still alive, and only then are the owners
    // dropped.
    UiKit_on_dtor.emit();
    unlink_all();
    anonymous_components.clear();
    named_components.clear();
    ids.clear();
}

void UiKit::_register (const juce::String& id, juce::Component* component)
{
    // The first component stored for an id keeps its place in the map. The component passed in is
    // still given the id as its name.
    if (! ids.contains (id))
        ids.set (id, component);
    if (auto* layoutable = dynamic_cast<Layoutable*> (ids[id]))
        layoutable->id = id;
    else
    {
        jassertfalse;  // only Layoutables belong in a kit
        log_static_error (concat ("uikit ", name, ": ", id, " has no layout keys"));
    }
    component->setName (id);
}

juce::Component* UiKit::add (const juce::String& id, juce::Component* component, bool take_ownership)
{
    if (component == nullptr)
        return get (id);
    // The id is recorded as external even when the offer is refused, so a later add_owned for that
    // id is always dropped.
    external_ids.add (id);
    if (auto* registered = get (id); registered != nullptr && registered != component)
    {
        log_static_error (concat ("uikit ", name, ": ", id, " is taken, the second component is not registered"));
        // Handed over means its maker holds no other owner: kept nowhere, it would never be freed.
        if (take_ownership)
            delete component;
        return registered;
    }
    // Ownership is taken only for a new id. Adding the same component twice would otherwise create
    // two shared_ptrs that each delete it.
    const bool is_new = ! ids.contains (id);
    _register (id, component);
    if (is_new && take_ownership)
        named_components.push_back (std::shared_ptr<juce::Component> (component));
    return component;
}

juce::Component* UiKit::add_owned (const juce::String& id, std::unique_ptr<juce::Component> component, bool named)
{
    if (component == nullptr)
        return get (id);

    if (external_ids.contains (id) || named_ids.contains (id))
    {
        component.reset();
    }
    else
    {
        _register (id, component.get());
        auto& owners = named ? named_components : anonymous_components;
        owners.push_back (std::shared_ptr<juce::Component> (component.release()));
    }

    // The id is recorded even when the offer was dropped.
    if (named)
        named_ids.addIfNotAlreadyThere (id);
    return get (id);
}

juce::Component* UiKit::get (const juce::String& id) const
{
    return ids.contains (id) ? ids[id] : nullptr;
}

juce::Component* UiKit::get_checked (const juce::String& id) const
{
    auto* result = get (id);
    if (result == nullptr)
        log_static_error (concat ("uikit ", id, " failed"));
    return result;
}

LabeledSlider* UiKit::find_slider_for (const std::shared_ptr<PluginParam>& param) const
{
    if (param == nullptr)
        return nullptr;
    for (juce::HashMap<juce::String, juce::Component*>::Iterator it (ids); it.next();)
        if (auto* slider = dynamic_cast<LabeledSlider*> (it.getValue()))
            if (slider->param == param)
                return slider;
    return nullptr;
}

void UiKit::clear_anonymous()
{
    for (auto& component : anonymous_components)
    {
        // Removal uses the component's name, which _register set to its id.
        ids.remove (component->getName());
        for (int i = component->getNumChildComponents(); --i >= 0;)
            component->removeChildComponent (i);
        component.reset();
    }
    anonymous_components.clear();
}

void UiKit::sync_widgets_to_params (const juce::ValueTree& tree, ParamRegistry* registry)
{
    if (registry != nullptr)
    {
        for (juce::HashMap<juce::String, juce::Component*>::Iterator it (ids); it.next();)
        {
            auto* syncable = dynamic_cast<Syncable*> (it.getValue());
            if (syncable == nullptr || syncable->target_name.isEmpty())
                continue;
            auto id = syncable->target_name;
            if (id.contains ("$"))
            {
                // Take the target "mod$_amt" with MOD_SRC_INDEX 3: the code tries "mod03_amt" and
                // falls back to "mod3_amt". With 12 both forms are "mod12_amt". An invalid tree
                // gives 0, which becomes "mod00_amt" first.
                const int n = tree.isValid() ? (int) tree.getProperty ("MOD_SRC_INDEX", 0) : 0;
                const auto padded = id.replace ("$", n >= 0 && n < 10 ? "0" + juce::String (n) : juce::String (n));
                id = registry->get_param_in_context (tree, padded) != nullptr ? padded : id.replace ("$", juce::String (n));
            }
            if (auto param = registry->get_param_in_context (tree, id))
                syncable->sync_to (param, dynamic_cast<VexaUndoManager*> (registry->get_undo_manager()));
        }
    }
    // The signal is emitted even when the registry is null and nothing was bound.
    _on_synced.emit();
}

juce::String concat_texts_and_number (const juce::String& text1, const juce::String& text2, int n)
{
    return text1 + text2 + juce::String (n);
}
}
