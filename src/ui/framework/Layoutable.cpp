/*
 * Base behaviour of script-placed components. A Layoutable wraps a juce::Component and registers
 * its geometry and style fields by name, so the layout reader can set them from key=value tokens.
 * It reparents children into its component and greys out with a desaturating effect and lower
 * alpha. set_bounds_inside_margins and justified_square turn a layout cell into bounds from the
 * fractional margins.
 */
#include "ui/framework/Layoutable.h"

#include "core/PluginLog.h"
#include "ui/framework/LookAndFeel.h"

#include <typeinfo>

namespace vexa
{
void DesaturateEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    // Only RGB and ARGB images are desaturated; others are drawn unchanged, always at the given
    // alpha.
    if (image.getFormat() == juce::Image::RGB || image.getFormat() == juce::Image::ARGB)
        image.desaturate();
    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}

Layoutable::Layoutable (PluginUi* root_ui, juce::Component& component, const LayoutGeometry& layout_geometry)
    : geometry (layout_geometry), root (root_ui), component_ (&component), observer (component)
{
    // Each key maps to the address of a member, so float_params and string_params point into this
    // object and hold only while it lives. Colour keys write the name of the colour entry.
    const std::pair<const char*, float*> float_keys[] = { { "W", &geometry.W }, { "H", &geometry.H }, { "L", &geometry.L }, { "R", &geometry.R },
                               { "T", &geometry.T }, { "B", &geometry.B }, { "V", &geometry.V }, { "S", &geometry.S },
                               { "A", &geometry.A }, { "X", &geometry.X }, { "Y", &geometry.Y }, { "header_h", &header_h },
                               { "header_alpha", &header_alpha }, { "frame_thick", &frame_thick },
                               { "gray_out_alpha", &gray_out_alpha }, { "round_corners", &round_corners },
                               { "with_header", &with_header }, { "sharp_left", &sharp_left }, { "sharp_right", &sharp_right } };
    for (auto [key, field] : float_keys)
        add_float_param (key, field);

    const std::pair<const char*, juce::String*> string_keys[] = { { "tooltip", &tooltip }, { "frame_type", &frame_type }, { "frame_clr", &frame_clr.name },
                               { "frame_clr2", &frame_clr2.name }, { "frame_back_clr", &frame_back_clr.name },
                               { "desc", &desc }, { "help", &help } };
    for (auto [key, field] : string_keys)
        add_string_param (key, field);

    component.setName ("layoutable");
}

Layoutable::~Layoutable()
{
    // Listeners hear _on_dtor while the object is still whole. The effect is cleared because it
    // may be this object's desaturate effect.
    _on_dtor.emit();
    unlink_all();
    if (component_->getComponentEffect() != nullptr)
    {
        component_->setComponentEffect (nullptr);
        component_->repaint();
    }
}

void Layoutable::apply_texts()
{
    // A title set elsewhere is kept, and desc only fills an empty one. The help text falls back to
    // the tooltip.
    if (component_->getTitle().isEmpty())
        component_->setTitle (desc);
    component_->setDescription (desc);
    component_->setHelpText (help.isNotEmpty() ? help : get_tooltip());
}

juce::String Layoutable::get_debug_name() const
{
    return juce::String (typeid (Layoutable*).name()) + " $" + id;
}

void Layoutable::add_child (juce::Component* child, bool attach)
{
    // Only Layoutable children can be placed. Others are logged and left under their current
    // parent.
    auto* child_layout = dynamic_cast<Layoutable*> (child);
    jassert (child_layout != nullptr);
    if (child_layout == nullptr)
    {
        log_static_error (concat ("Layoutable ", id, ": a child without layout keys is not placed"));
        return;
    }

    // Visibility is taken before removal, so a moved child can get it back.
    const bool was_visible = child->isVisible();
    if (auto* parent = child->getParentComponent())
        parent->removeChildComponent (parent->getIndexOfChildComponent (child));

    if (attach)
    {
        // Placed for the first time: shown. Moved later: keeps its visibility.
        child->setVisible (true);
        component_->addChildComponent (child, -1);
        if (child_layout->placed)
            child->setVisible (was_visible);
    }

    // With attach false the child is only removed from its old parent, yet it is still marked as
    // placed under this id.
    child_layout->parent_id = id;
    child_layout->placed = true;
}

void Layoutable::layout_tree()
{
    // Lays out top-down: this component's resized runs before its children's, so each child sees
    // the bounds its parent has just set. Non-Layoutable children are not descended into.
    component_->resized();
    for (auto* child : component_->getChildren())
        if (auto* l = dynamic_cast<Layoutable*> (child))
            l->layout_tree();
}

void Layoutable::set_tooltip (const juce::String& text)
{
    tooltip = text;
    apply_texts();
}

void Layoutable::add_float_param (const juce::String& key, float* field)
{
    float_params.set (key, field);
}

void Layoutable::add_string_param (const juce::String& key, juce::String* field)
{
    string_params.set (key, field);
}

bool Layoutable::set_string_param (const juce::String& key, const juce::String& value)
{
    // Returns whether the value changed. An unknown key asserts in debug builds and returns false.
    jassert (string_params.contains (key));
    if (! string_params.contains (key))
        return false;
    auto* field = string_params[key];
    const bool changed = *field != value;
    *field = value;
    return changed;
}

bool Layoutable::set_property (const juce::String& key, const juce::String& value)
{
    return set_string_param (key, value);
}

void Layoutable::set_string_param_in_tree (juce::Component* component, const juce::String& old_value,
                                           const juce::String& new_value, bool recursive)
{
    // Matches by value, not by key: every string parameter whose text equals old_value gets
    // new_value. Recursion stops at a non-Layoutable component, and its children are skipped too.
    auto* layoutable = dynamic_cast<Layoutable*> (component);
    if (layoutable == nullptr)
        return;
    for (juce::HashMap<juce::String, juce::String*>::Iterator it (layoutable->string_params); it.next();)
        if (*it.getValue() == old_value)
            *it.getValue() = new_value;
    if (recursive)
        for (auto* child : component->getChildren())
            set_string_param_in_tree (child, old_value, new_value, true);
}

void Layoutable::set_greyed_out (bool g)
{
    // Setting the same state again does nothing. Only this component's alpha changes here.
    if (g == greyed_out)
        return;
    component_->setComponentEffect (g ? desaturate.get() : nullptr);
    greyed_out = g;
    apply_alpha (false);
}

bool Layoutable::is_greyed_out() const
{
    // True if this component or any Layoutable ancestor is greyed out. The walk stops at the first
    // parent that is not a Layoutable.
    for (auto* l = this; l != nullptr;)
    {
        if (l->greyed_out)
            return true;
        auto* parent = l->component_->getParentComponent();
        l = parent != nullptr ? dynamic_cast<const Layoutable*> (parent) : nullptr;
    }
    return false;
}

void Layoutable::apply_alpha (bool recursive)
{
    // The editor keeps the registry's flag in step with its own high-contrast state.
    const float alpha = ! greyed_out ? 1.0f : (ColourRegistry::high_contrast ? 0.9f : gray_out_alpha);
    // A greyed-out component gets 0.9 in high contrast, otherwise its gray_out_alpha; any other
    // component gets 1.
    component_->setAlpha (alpha);
    if (recursive)
        for (auto* child : component_->getChildren())
            if (auto* l = dynamic_cast<Layoutable*> (child))
                l->apply_alpha (true);
}

void Layoutable::set_look_and_feel_flag (bool wanted)
{
    if (auto* laf = dynamic_cast<LookAndFeel*> (&component_->getLookAndFeel()))
        laf->trash_cursor_wanted = wanted;
}

void set_bounds_inside_margins (juce::Component* component, juce::Rectangle<int> cell)
{
    // A plain component fills the whole cell.
    auto* l = dynamic_cast<Layoutable*> (component);
    if (l == nullptr)
    {
        component->setBounds (cell);
        return;
    }
    const auto& g = l->geometry;
    const float w = (float) cell.getWidth(), h = (float) cell.getHeight();
    // Margins are fractions of the cell, and S and A add to both sides horizontally, V and A
    // vertically. A 200×100 cell with L=0.1, S=0.05 and the rest 0 gives left 30 and right 10, so
    // width 160. Sizes clamp at zero when the margins exceed the cell.
    const int left = (int) ((g.S + g.L + g.A) * w);
    const int right = (int) ((g.S + g.R + g.A) * w);
    const int top = (int) ((g.V + g.T + g.A) * h);
    const int bottom = (int) ((g.V + g.B + g.A) * h);
    component->setBounds (cell.getX() + left, cell.getY() + top,
                          juce::jmax (0, juce::jmax (0, cell.getWidth() - left) - right),
                          juce::jmax (0, juce::jmax (0, cell.getHeight() - top) - bottom));
}

juce::Rectangle<int> justified_square (juce::Rectangle<int> rect, float h_align, float v_align)
{
    // Shrinks the rect on each axis to a square of the shorter side. An align of -1 or less keeps
    // the start, 1 or more the end, and exactly 0 centres; any other value leaves that axis as it
    // is. A 100×40 rect at x=0 with h_align 0 gives x=30, width 40.
    const int s = juce::jmin (rect.getWidth(), rect.getHeight());
    auto place = [s] (int& pos, int& size, float align)
    {
        if (align <= -1.0f)
            size = s;
        else if (align >= 1.0f)
        {
            pos += size - s;
            size = s;
        }
        else if (align == 0.0f)
        {
            pos += (size - s) / 2;
            size = s;
        }
    };
    int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    place (x, w, h_align);
    place (y, h, v_align);
    return { x, y, w, h };
}
}
