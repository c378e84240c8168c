/*
 * Turns drags into drop-zone feedback and controller callbacks: file drags, drags started inside
 * the editor, and host text drags, which DropText::to_files first turns into a file list. Each
 * entry point asks the installed is_interested_* callback and does nothing when it is missing or
 * says no. An accepted enter hides the children, sets dragging and the root's file_drag_hover
 * flag, and paint then draws the zone instead of the layout. A drop runs the installed handler and
 * then ends the drag, restoring the children and the flag. File2DropLayout splits the zone into
 * halves, repaints on a timer so the highlight follows the mouse, and tells its handler which half
 * was hit.
 */
#include "ui/framework/layouts/FileDropLayouts.h"

#include "core/PluginLog.h"
#include "ui/framework/PluginUi.h"

namespace vexa
{
namespace
{
// One line of at most 200 characters, whatever the drag carried.
juce::String one_short_line (const juce::String& text)
{
    // Each of CR, LF and tab becomes a space so the log line never breaks; a 250-character text
    // keeps its first 200 characters plus "...".
    auto line = text.replaceCharacters ("\r\n\t", "   ");
    return line.length() > 200 ? line.substring (0, 200) + "..." : line;
}

void set_file_drag_flag (PluginUi* root, bool on)
{
    if (root != nullptr)
        root->file_drag_hover = on;
}

// Acts on every direct child alike, so the visibility a child had before the drag is not kept.
void show_children (juce::Component& c, bool visible)
{
    for (auto* child : c.getChildren())
        child->setVisible (visible);
}
}

juce::String DropText::host_description()
{
    return juce::PluginHostType().getHostDescription();
}

// There are three outcomes. A host that does not send regions gives an empty array, logged. Text
// that is not vst-xml with region/filename, or whose path fails the file check, gives one empty
// string, which still goes to is_interested_in_files to decide. Otherwise the result is the one
// path.
juce::StringArray DropText::to_files (const juce::String& text, bool host_sends, const juce::String& host, bool log)
{
    if (! host_sends)
    {
        if (log)
            log_static (one_short_line ("Unknown DnD: " + text + " " + host));
        return {};
    }
    auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->hasTagName ("vst-xml"))
        return { juce::String() };
    auto* region = xml->getChildByName ("region");
    auto* filename = region != nullptr ? region->getChildByName ("filename") : nullptr;
    if (filename == nullptr)
        return { juce::String() };
    // getAllSubText joins all text under the filename element, so the path is its whole text
    // content.
    const auto path = filename->getAllSubText();
    // A host text is taken only when it names an existing regular file.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        if (log)
            log_static (one_short_line ("Refused DnD: " + path));
        return { juce::String() };
    }
    return { path };
}

// ----------------------------------------------------------------------------------------------
template <typename L>
FileDropLayout<L>::FileDropLayout (PluginUi* editor, const LayoutGeometry& geometry) : L (editor, geometry)
{
    // Registers each script key together with the address of the member it names.
    this->add_string_param ("drop_zone_clr", &drop_zone_clr.name);
    this->add_string_param ("text_clr", &text_clr.name);
    this->add_float_param ("text_h", &text_h);
    this->add_string_param ("text", &text);
    this->add_float_param ("n_lines", &n_lines);
    this->add_float_param ("sides", &sides);
}

template <typename L>
FileDropLayout<L>::~FileDropLayout()
{
    this->unlink_all();
}

template <typename L>
void FileDropLayout<L>::_show_zone (bool show)
{
    // The children are hidden so only the zone's painting shows; the repaint picks up the new
    // dragging state.
    show_children (*this, ! show);
    dragging = show;
    this->repaint();
}

template <typename L>
void FileDropLayout<L>::_end_drag()
{
    _show_zone (false);
    set_file_drag_flag (this->root, false);
    // Cleared so the next drag shows the fallback text unless its own text_for_* supplies one.
    drag_text = {};
    this->repaint();
}

template <typename L>
bool FileDropLayout<L>::isInterestedInFileDrag (const juce::StringArray& files)
{
    return _interested (files);
}

template <typename L>
void FileDropLayout<L>::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (! _interested (files))
        return;
    set_file_drag_flag (this->root, true);
    _show_zone (true);
    // Set after _show_zone, because repaint only schedules a paint, so the text is in place when
    // paint runs.
    drag_text = text_for_files ? text_for_files (files) : juce::String();
}

template <typename L>
void FileDropLayout<L>::fileDragExit (const juce::StringArray& files)
{
    if (_interested (files))
        _end_drag();
}

template <typename L>
void FileDropLayout<L>::filesDropped (const juce::StringArray& files, int, int)
{
    if (! _interested (files) || ! on_files_dropped)
        return;
    // The handler runs before _end_drag, so it still sees dragging set and the children hidden.
    on_files_dropped (files);
    _end_drag();
}

template <typename L>
bool FileDropLayout<L>::isInterestedInDragSource (const Details& details)
{
    return _interested (details);
}

template <typename L>
void FileDropLayout<L>::_internal_enter (const Details& details)
{
    if (_interested (details))
    {
        _show_zone (true);
        drag_text = text_for_source ? text_for_source (details) : juce::String();
    }
    // The partner hears about every internal drag, whether this layout wants it or not, so two
    // zones can react to one drag, each by its own is_interested_in_source.
    if (partner != nullptr)
        partner->partner_enter (details);
}

template <typename L>
void FileDropLayout<L>::_internal_exit (const Details& details)
{
    if (_interested (details))
    {
        _show_zone (false);
        drag_text = {};
    }
    if (partner != nullptr)
        partner->partner_exit (details);
}

template <typename L>
void FileDropLayout<L>::itemDragEnter (const Details& details)
{
    _internal_enter (details);
}

template <typename L>
void FileDropLayout<L>::itemDragExit (const Details& details)
{
    _internal_exit (details);
}

template <typename L>
void FileDropLayout<L>::itemDropped (const Details& details)
{
    if (! _interested (details) || ! on_source_dropped)
        return;
    on_source_dropped (details);
    // Ends through itemDragExit, so the zone hides and the partner also hears the exit.
    itemDragExit (details);
}

template <typename L>
bool FileDropLayout<L>::isInterestedInTextDrag (const juce::String& t)
{
    // Logging is on, so each text callback for a refused text or a non-region host writes one log
    // line; acceptance then works as for a real file drag.
    return isInterestedInFileDrag (DropText::to_files (t, DropText::host_sends_regions(), DropText::host_description(), true));
}

template <typename L>
void FileDropLayout<L>::textDragEnter (const juce::String& t, int x, int y)
{
    const auto files = DropText::to_files (t, DropText::host_sends_regions(), DropText::host_description(), true);
    if (_interested (files))
        fileDragEnter (files, x, y);
}

template <typename L>
void FileDropLayout<L>::textDragExit (const juce::String& t)
{
    const auto files = DropText::to_files (t, DropText::host_sends_regions(), DropText::host_description(), true);
    if (_interested (files))
        fileDragExit (files);
}

template <typename L>
void FileDropLayout<L>::textDropped (const juce::String& t, int x, int y)
{
    const auto files = DropText::to_files (t, DropText::host_sends_regions(), DropText::host_description(), true);
    if (_interested (files))
        filesDropped (files, x, y);
}

template <typename L>
juce::Rectangle<int> FileDropLayout<L>::get_text_box() const
{
    const int w = this->getWidth();
    // Narrows the box by sides times 40% of the width and centres it: w = 300 and sides = 1 give
    // tw = 180 at x = 60, and sides = 0 uses the full width.
    const int tw = (int) ((1.0f - sides * 0.4f) * (float) w);
    return { (w - tw) / 2, 0, tw, this->getHeight() };
}

template <typename L>
void FileDropLayout<L>::paint (juce::Graphics& g)
{
    if (! dragging)
    {
        L::paint (g);
        return;
    }
    const auto zone = drop_zone_clr.get();
    // A transparent zone colour skips the fill, leaving the parent visible behind the hidden
    // children.
    if (! zone.isTransparent())
        g.fillAll (zone);
    g.setColour (text_clr.get());
    // custom_paint gets the text colour already set and replaces the default text entirely.
    if (custom_paint)
    {
        custom_paint (g, *this);
        return;
    }
    // Font height follows the component: h = 40 with text_h = 0.8 gives 32 px, and it never drops
    // below 2 px; n_lines is truncated to an int line limit.
    font.setHeight (juce::jmax ((float) this->getHeight() * text_h, 2.0f));
    g.setFont (font);
    g.drawFittedText (drag_text.isNotEmpty() ? drag_text : text, get_text_box(), juce::Justification::centred, (int) n_lines, 0.0f);
}

// The members are defined only here, so these two bases are the only usable forms.
template class FileDropLayout<H_Layout>;
template class FileDropLayout<V_Layout>;

// ----------------------------------------------------------------------------------------------
File2DropLayout::File2DropLayout (PluginUi* editor, const LayoutGeometry& geometry) : H_Layout (editor, geometry)
{
    // paint reads the mouse itself, so this repaint while dragging lets the highlight move between
    // halves without a drag-move handler.
    startTimer (200);
    add_string_param ("drop_zone_clr", &drop_zone_clr.name);
    add_string_param ("text_clr_1", &text_clr_1.name);
    add_string_param ("text_clr_2", &text_clr_2.name);
    add_string_param ("text_clr", &text_clr.name);
    add_float_param ("text_h", &text_h);
    add_string_param ("text_1", &text_1);
    add_string_param ("text_2", &text_2);
    add_float_param ("n_lines", &n_lines);
    add_float_param ("sides", &sides);
}

File2DropLayout::~File2DropLayout()
{
    stopTimer();
    unlink_all();
}

bool File2DropLayout::is_right_half (int x) const
{
    // Strict at both ends: with w = 100, a drop at x = 50 reports left, yet paint highlights
    // neither half there.
    return x > getWidth() / 2 && x < getWidth();
}

void File2DropLayout::_end_drag()
{
    show_children (*this, true);
    dragging = false;
    set_file_drag_flag (root, false);
    drag_text = {};
    repaint();
}

bool File2DropLayout::isInterestedInFileDrag (const juce::StringArray& files)
{
    return _interested (files);
}

void File2DropLayout::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (! _interested (files))
        return;
    set_file_drag_flag (root, true);
    show_children (*this, false);
    dragging = true;
    repaint();
    drag_text = text_for_files ? text_for_files (files) : juce::String();
}

void File2DropLayout::fileDragExit (const juce::StringArray& files)
{
    if (_interested (files))
        _end_drag();
}

void File2DropLayout::filesDropped (const juce::StringArray& files, int x, int)
{
    if (! _interested (files) || ! on_files_dropped)
        return;
    on_files_dropped (files, is_right_half (x));
    _end_drag();
}

bool File2DropLayout::isInterestedInTextDrag (const juce::String& t)
{
    return isInterestedInFileDrag (DropText::to_files (t, DropText::host_sends_regions(), {}, false));
}

void File2DropLayout::textDragEnter (const juce::String& t, int x, int y)
{
    const auto files = DropText::to_files (t, DropText::host_sends_regions(), {}, false);
    if (_interested (files))
        fileDragEnter (files, x, y);
}

void File2DropLayout::textDragExit (const juce::String& t)
{
    const auto files = DropText::to_files (t, DropText::host_sends_regions(), {}, false);
    if (_interested (files))
        fileDragExit (files);
}

void File2DropLayout::textDropped (const juce::String& t, int x, int y)
{
    const auto files = DropText::to_files (t, DropText::host_sends_regions(), {}, false);
    if (_interested (files))
        filesDropped (files, x, y);
}

void File2DropLayout::timerCallback()
{
    if (dragging)
        repaint();
}

void File2DropLayout::paint (juce::Graphics& g)
{
    if (! dragging)
    {
        H_Layout::paint (g);
        return;
    }
    const int w = getWidth(), h = getHeight();
    g.fillAll (drop_zone_clr.get());
    const float f = 1.0f - sides * 0.4f;
    font.setHeight (juce::jmax ((float) h * text_h, 2.0f));
    g.setFont (font);
    // Both text boxes use the right half's width: w = 200 and sides = 0.5 give half = rest = 100
    // and tw = 80, so the boxes sit at x = 10 and x = 110.
    const int half = w / 2, rest = juce::jmax (0, w - half), tw = (int) ((float) rest * f);
    // Read at paint time; a mouse outside the component lights neither half.
    const int mx = getMouseXYRelative().x;
    const bool in_left = mx >= 0 && mx < w / 2;
    const bool in_right = is_right_half (mx);
    // The ring's diameter depends on width only: w = 200 gives d = 98, drawn at x = 1 + offset and
    // centred vertically.
    const float d = (float) w / 2.0f - 2.0f;
    const auto draw_half = [&] (int offset, bool in, const NamedColour& own, const juce::String& fallback)
    {
        // The half under the mouse uses its own colour and gets the ring; the other uses text_clr.
        g.setColour (in ? own.get() : text_clr.get());
        g.drawFittedText (drag_text.isNotEmpty() ? drag_text : fallback, { (rest - tw) / 2 + offset, 0, tw, h },
                          juce::Justification::centred, (int) n_lines, 0.0f);
        if (in)
            g.drawEllipse (((float) rest - d) / 2.0f + (float) offset, ((float) h - d) / 2.0f, d, d, 2.0f);
    };
    draw_half (0, in_left, text_clr_1, text_1);
    draw_half (half, in_right, text_clr_2, text_2);
}
}
