#pragma once

#include "core/PluginLog.h"
#include "core/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The registry of one tree of widgets (the editor's, a block widget's, a dialog's): id to
// component, owner of what the layout reader made for it. Message thread only.
namespace vexa
{
class LabeledSlider;
class ParamRegistry;
class PluginParam;

class UiKit : public virtual Receiver
{
public:
    explicit UiKit (const juce::String& kit_name);
    ~UiKit() override;

    // Registers a component made elsewhere; with take_ownership the kit keeps it alive when the
    // id was new. An id that another component holds already keeps it: the offer is not
    // registered (an error line), and one handed over is deleted, as add_owned does. Returns the
    // component registered under id afterwards. The component must be a Layoutable.
    juce::Component* add (const juce::String& id, juce::Component* component, bool take_ownership);

    // Registers a component made for the kit (named: the script gave the id). When the id is
    // already an external or named one the offer is deleted and the registered component stays.
    // Returns the component registered under id afterwards (null when there is none).
    juce::Component* add_owned (const juce::String& id, std::unique_ptr<juce::Component> component, bool named);

    // Null for an unknown id, silently.
    juce::Component* get (const juce::String& id) const;
    juce::Component* find (const juce::String& id) const { return get (id); }
    // As get, but a missing id writes "uikit <id> failed" to the static error log.
    juce::Component* get_checked (const juce::String& id) const;

    // The first labeled slider of the kit, in the order of its id map, bound to the parameter;
    // null for a null parameter or when none is.
    LabeledSlider* find_slider_for (const std::shared_ptr<PluginParam>& param) const;

    // Forgets and frees the anonymous components, so a rebuild makes only them anew.
    void clear_anonymous();

    // Binds every Syncable widget by its "sync_to" text; "$" there takes the tree's
    // "MOD_SRC_INDEX", two digits first, plain when no such parameter exists. Then _on_synced.
    void sync_widgets_to_params (const juce::ValueTree& tree, ParamRegistry* registry);

    juce::HashMap<juce::String, juce::Component*> ids;
    std::vector<std::shared_ptr<juce::Component>> named_components;
    std::vector<std::shared_ptr<juce::Component>> anonymous_components;
    juce::StringArray external_ids;
    juce::StringArray named_ids;
    float aspect_ratio = 1.0f;
    juce::String name;

    Signal<> UiKit_on_dtor { "UiKit_on_dtor" };
    Signal<> _on_build_start;
    Signal<> _on_build_done;
    Signal<> _on_synced;

private:
    void _register (const juce::String& id, juce::Component* component);
};

// get, cast to T; a missing id or another type writes "uikit <id> failed" to the static error log.
template <typename T>
T* uikit_get (const UiKit& kit, const juce::String& id)
{
    auto* result = dynamic_cast<T*> (kit.get (id));
    if (result == nullptr)
        log_static_error (concat ("uikit ", id, " failed"));
    return result;
}

// text1, text2 and the decimal n without separators.
juce::String concat_texts_and_number (const juce::String& text1, const juce::String& text2, int n);
}
