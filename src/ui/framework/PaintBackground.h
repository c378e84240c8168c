#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The frame or background a layout-script line asks for through the frame keys of a Layoutable.
// Message thread only.
namespace vexa
{
class Layoutable;

// Process-wide debug outlines switched by the layout script's options; both off at start.
struct LayoutDebugOptions
{
    static inline bool outer_rect = false;
    static inline bool inner_rect = false;
};

// Draws the frame chosen by frame_type over what the component drew itself; only the
// component's width and height are used.
void paint_background (const Layoutable& layoutable, juce::Graphics& g, const juce::Component& component);

// A sunken frame: lines 2 px thick in the frame colour along the four edges, 1 px lines in the
// outer colour along the bottom and the right outside them.
void draw_bevel_frame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour outer, juce::Colour frame);
}
