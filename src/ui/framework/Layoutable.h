#pragma once

#include "core/Signal.h"
#include "ui/framework/ComponentObserver.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The layout side of every widget and container: geometry, the layout-script keys, the frame
// parameters of the background painter, registry ids, greying out and the help texts.
// Message thread only.
namespace vexa
{
class PluginUi;

// Size weights, margins as fractions of the cell, and fixed positions, as the layout script gives them.
struct LayoutGeometry
{
    float W = 1.0f;
    float H = 1.0f;
    float L = 0.0f;
    float R = 0.0f;
    float S = 0.0f;  // added to L and R
    float V = 0.0f;  // added to T and B
    float A = 0.0f;  // added to all four sides
    float T = 0.0f;
    float B = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
};

// Draws a greyed-out component's snapshot desaturated at the given opacity.
class DesaturateEffect : public juce::ImageEffectFilter
{
public:
    void applyEffect (juce::Image& image, juce::Graphics& g, float scale_factor, float alpha) override;
};

// A class lists its juce::Component base before Layoutable: the mix-in observes the component
// from its own construction on.
class Layoutable : public virtual Receiver
{
public:
    // component is the juce::Component this object is part of; it must outlive this part.
    Layoutable (PluginUi* root, juce::Component& component, const LayoutGeometry& geometry);
    ~Layoutable() override;

    // Runs after layout-script parameters were applied to this object.
    virtual void on_params_applied() {}
    // Accessibility title (when empty) and description from desc; help text from help, else the tooltip.
    virtual void apply_texts();
    virtual juce::String get_debug_name() const;
    // Moves child (a Layoutable component) under this one; see the .cpp for the visibility rule.
    virtual void add_child (juce::Component* child, bool attach);
    // resized() of the component, then of every Layoutable child, recursively.
    virtual void layout_tree();
    // False for controls whose drags must never move the strip item holding them.
    virtual bool passes_drag_to_container() const { return true; }
    virtual void set_tooltip (const juce::String& text);
    virtual juce::String get_tooltip() const { return tooltip; }

    void add_float_param (const juce::String& key, float* field);
    void add_string_param (const juce::String& key, juce::String* field);
    // True when the text bound to key changed; an unbound key changes nothing.
    bool set_string_param (const juce::String& key, const juce::String& value);
    bool set_property (const juce::String& key, const juce::String& value);
    bool has_float_param (const juce::String& key) const { return float_params.contains (key); }
    bool has_string_param (const juce::String& key) const { return string_params.contains (key); }
    float* get_float_param (const juce::String& key) const { return float_params[key]; }

    // Every string parameter in the tree whose text is old_value becomes new_value, without hooks;
    // a component that is not a Layoutable is skipped with its children.
    static void set_string_param_in_tree (juce::Component* component, const juce::String& old_value,
                                          const juce::String& new_value, bool recursive);

    void set_greyed_out (bool g);
    // Greyed out itself or below a greyed-out Layoutable ancestor.
    bool is_greyed_out() const;
    void apply_alpha (bool recursive);
    // Asks the effective look-and-feel, when it is the editor's, for the trash-can cursor.
    void set_look_and_feel_flag (bool wanted);

    juce::Component& get_component() const noexcept { return *component_; }

    juce::String parent_id;
    juce::String id;
    LayoutGeometry geometry;
    PluginUi* root;

private:
    juce::Component* component_;

public:
    ComponentObserver observer;
    juce::HashMap<juce::String, float*> float_params;
    juce::HashMap<juce::String, juce::String*> string_params;
    bool placed = false;
    Signal<> _on_dtor { "Layoutable::_on_dtor" };

    juce::String tooltip;
    juce::String frame_type;
    NamedColour frame_clr { "shade4" };
    NamedColour frame_clr2 { "shade4" };
    float header_h = 0.0f;
    float header_alpha = 0.5f;
    float with_header = 0.0f;
    NamedColour frame_back_clr { "invisible" };
    NamedColour disabled_frame_clr { "block_disabled_frame_clr" };
    float frame_thick = 1.0f;
    float round_corners = 1.0f;
    float sharp_left = 0.0f;
    float sharp_right = 0.0f;
    std::shared_ptr<DesaturateEffect> desaturate = std::make_shared<DesaturateEffect>();
    bool greyed_out = false;
    float gray_out_alpha = 0.6f;
    // The tabbed layout showing this component as a page; a hidden page has no JUCE parent.
    Layoutable* tab_owner = nullptr;
    bool drag_enabled = true;
    juce::String desc;
    juce::String help;
};

// Places component inside cell by its margins; a component that is not a Layoutable fills the cell.
void set_bounds_inside_margins (juce::Component* component, juce::Rectangle<int> cell);

// The square of side min(w, h) inside rect: align -1 or less to the left/top, 1 or more to the
// right/bottom, exactly 0 centred; any other value keeps that axis as it is.
juce::Rectangle<int> justified_square (juce::Rectangle<int> rect, float h_align, float v_align);
}
