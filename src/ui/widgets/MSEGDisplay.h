#pragma once

#include "core/Signal.h"
#include "core/ValueTreeSignals.h"
#include "modulation/MSEGData.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The editor of an LFO's shape: the break-points with their curvature handles over a snap grid,
// edited by drags, double-clicks and step painting, each gesture one undo step written into the
// source tree's MSEG property; a moving dot per playing LFO state shows where it is. The drawing
// is kept in paths rebuilt only when the shape, the size or the snap changes, so painting stays
// cheap while the position dots move. Message thread only.
namespace vexa
{
class ModSrcCFO;
class VexaUndoManager;

class MSEGDisplay : public juce::Component, public Layoutable, public juce::Timer
{
public:
    // One LFO state's position: voice 0 to 23, or 24 for the global LFO.
    class DotComponent : public juce::Component
    {
    public:
        DotComponent (int state_index, juce::Colour dot_colour);
        void paint (juce::Graphics& g) override;

        const int index;
        const juce::Colour colour;
    };

    // Without an undo manager the editor only displays; without an editor there is no LFO to follow.
    MSEGDisplay (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager);
    ~MSEGDisplay() override;

    void set_hsnap (int count);
    void set_vsnap (int count);
    void set_bipolar (bool is_bipolar);
    void reload_points();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // Geometry: the dot diameter, the margin of half a dot, the drawing span.
    float dot_diameter() const { return (float) getHeight() * dot_size; }
    float margin() const { return dot_diameter() / 2.0f; }
    float span_w() const { return (float) getWidth() - dot_diameter(); }
    float span_h() const { return (float) getHeight() - dot_diameter(); }
    juce::Point<float> to_pixels (float x, float y) const;
    // With the vertical magnet applied.
    juce::Point<float> to_normalised (juce::Point<float> pixel) const;
    float apply_vertical_magnet (float y) const;

    // The weight of each of the count + 1 grid lines: lines on larger musical groups weigh more.
    static std::vector<int> grid_weights (int count);

    NamedColour line_clr { "mseg_line_clr" };
    NamedColour area_clr { "mseg_area_clr" };
    NamedColour dot_clr { "mseg_dot_clr" };
    NamedColour crv_dot_clr { "mseg_crv_dot_clr" };
    NamedColour snap_clr { "mseg_snap_line_clr" };
    NamedColour zero_clr { "mseg_zero_line_clr" };
    NamedColour pos_dot_clr { "mseg_pos_dot_clr" };
    float dot_size = 0.02f;
    float thick = 0.01f;
    float grab_rad = 1.0f;
    float snap_thick = 0.5f;
    float zero_thick = 0.5f;
    float pos_dot_size = 0.02f;
    int resolution = 20;
    int hsnap = 8;
    int vsnap = 12;
    bool bipolar = false;

    juce::ValueTree source_tree;
    juce::Identifier property;
    ValueTreeSignals tree_signals;
    VexaUndoManager* undo_manager;

    juce::Path line_path, area_path, dots_path, handles_path, hsnap_path, vsnap_path;
    MSEGData points;
    int drag_index = -1;
    bool bars_mode = false;
    bool curve_mode = false;
    float start_curve = -666.0f;
    bool rising = false;
    MSEGData drag_start_points;
    std::shared_ptr<ModSrcCFO> source;
    std::vector<std::unique_ptr<DotComponent>> position_dots;

    // How often the shape paths were built; painting must never add to it.
    int shape_builds = 0;

private:
    void _rebuild_paths();
    void _rebuild_hsnap_lines();
    void _rebuild_vsnap_lines();
    void _write (const MSEGData& shape);
    bool _is_state_shown (int index) const;
};
}
