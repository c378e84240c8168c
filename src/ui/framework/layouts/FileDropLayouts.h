#pragma once

#include "ui/framework/NamedColour.h"
#include "ui/framework/layouts/BoxLayouts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Row and column layouts that accept dragged files, drags from inside the editor and the region
// texts some hosts send, showing a drop zone while an accepted drag hovers. What a drop does is
// the installing controller's business. Message thread only.
namespace vexa
{
// What a host's region drag text names: the path of an existing regular file, or nothing.
// Anything else is refused and written to the static log on one shortened line when log is set.
struct DropText
{
    static juce::StringArray to_files (const juce::String& text, bool host_sends_regions, const juce::String& host_description,
                                       bool log);
    // Whether the host sends its regions as text drags; replaceable for tests.
    static inline std::function<bool()> host_sends_regions = []
    {
        juce::PluginHostType host;
        return host.isCubase() || host.isNuendo();
    };
    static juce::String host_description();
};

class FileDropPartner
{
public:
    virtual ~FileDropPartner() = default;
    virtual void partner_enter (const juce::DragAndDropTarget::SourceDetails& details) = 0;
    virtual void partner_exit (const juce::DragAndDropTarget::SourceDetails& details) = 0;
};

template <typename L>
class FileDropLayout : public L,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropTarget,
                       public juce::TextDragAndDropTarget,
                       public FileDropPartner
{
public:
    using Details = juce::DragAndDropTarget::SourceDetails;

    FileDropLayout (PluginUi* editor, const LayoutGeometry& geometry);
    ~FileDropLayout() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const Details& details) override;
    void itemDragEnter (const Details& details) override;
    void itemDragExit (const Details& details) override;
    void itemDropped (const Details& details) override;

    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    void partner_enter (const Details& details) override { _internal_enter (details); }
    void partner_exit (const Details& details) override { _internal_exit (details); }

    void paint (juce::Graphics& g) override;
    // The box the zone text is fitted into.
    juce::Rectangle<int> get_text_box() const;

    std::function<bool (const juce::StringArray&)> is_interested_in_files;
    std::function<void (const juce::StringArray&)> on_files_dropped;
    std::function<juce::String (const juce::StringArray&)> text_for_files;
    std::function<bool (const Details&)> is_interested_in_source;
    std::function<void (const Details&)> on_source_dropped;
    std::function<juce::String (const Details&)> text_for_source;
    std::function<void (juce::Graphics&, FileDropLayout&)> custom_paint;
    FileDropPartner* partner = nullptr;
    bool dragging = false;
    NamedColour drop_zone_clr { "green" };
    NamedColour text_clr { "shade9" };
    float text_h = 0.8f;
    juce::String text;
    juce::String drag_text;
    juce::Font font;
    float n_lines = 1.0f;
    float sides = 0.0f;

private:
    bool _interested (const juce::StringArray& files) const { return is_interested_in_files && is_interested_in_files (files); }
    bool _interested (const Details& d) const { return is_interested_in_source && is_interested_in_source (d); }
    void _show_zone (bool show);
    void _end_drag();
    void _internal_enter (const Details& details);
    void _internal_exit (const Details& details);
};

using HFileDropLayout = FileDropLayout<H_Layout>;
using VFileDropLayout = FileDropLayout<V_Layout>;

// The oscillator area: two drop zones side by side; a drop reports whether it landed right.
class File2DropLayout : public H_Layout, public juce::FileDragAndDropTarget, public juce::TextDragAndDropTarget, public juce::Timer
{
public:
    File2DropLayout (PluginUi* editor, const LayoutGeometry& geometry);
    ~File2DropLayout() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    // x > w / 2 and x < w.
    bool is_right_half (int x) const;

    std::function<bool (const juce::StringArray&)> is_interested_in_files;
    std::function<void (const juce::StringArray&, bool)> on_files_dropped;
    std::function<juce::String (const juce::StringArray&)> text_for_files;
    bool dragging = false;
    NamedColour drop_zone_clr { "green" };
    NamedColour text_clr_1 { "shade9" };
    NamedColour text_clr_2 { "shade9" };
    NamedColour text_clr { "shade6" };
    float text_h = 0.8f;
    juce::String text_1;
    juce::String text_2;
    juce::String drag_text;
    juce::Font font;
    float n_lines = 1.0f;
    float sides = 0.0f;

private:
    bool _interested (const juce::StringArray& files) const { return is_interested_in_files && is_interested_in_files (files); }
    void _end_drag();
};
}
