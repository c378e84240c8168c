/*
 * Builds the overwrite question from a layout kit, wires its cancel, overwrite and versionize
 * buttons, and shows it as a child of the root's "ogl_master" component. show stores the path and
 * callback, fills the labels and attaches the panel over the master's whole area. Each button
 * detaches the panel before calling the stored callback with the chosen file. Around a layout
 * rebuild the panel detaches itself and, if it was attached, shows again with the same path and
 * callback.
 */
#include "ui/pages/FileExistsDialog.h"

#include "core/FileHelpers.h"
#include "core/PluginLog.h"
#include "ui/framework/PluginUi.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
FileExistsDialog::FileExistsDialog (PluginUi* editor) : V_Layout (editor, LayoutGeometry {})
{
    back_clr.name = "trans_dark";
    add_string_param ("panel_clr", &panel_clr.name);
    add_float_param ("center_h", &center_h);
    add_float_param ("center_w", &center_w);
    kit.add ("FileExistsDialog", this, false);

    // was_shown carries the attached state from before the rebuild to after it. The re-show goes
    // through show's checks, so the panel stays hidden if the file no longer exists.
    kit._on_build_start.add_connection (this, [this]
    {
        was_shown = is_shown();
        close();
    });
    kit._on_build_done.add_connection (this, [this]
    {
        layout_tree();
        if (was_shown)
            show (path, on_answer);
    });

    if (editor != nullptr)
        editor->layout_reader.add (kit);

    // A button id missing from the kit leaves that action unbound. versionize answers with
    // next_free_versioned_file of the path rather than the path itself.
    const std::pair<const char*, std::function<void()>> buttons[] = {
        { "cancel", [this] { close(); } },
        { "overwrite", [this] { _answer (juce::File (path)); } },
        { "versionize", [this] { _answer (next_free_versioned_file (juce::File (path))); } },
    };
    for (auto& [id, action] : buttons)
        if (auto* button = uikit_get<Layoutable> (kit, id))
            button->observer._on_mouse_down.add_connection (this, action);
    setVisible (false);
}

FileExistsDialog::~FileExistsDialog()
{
    unlink_all();
    close();
}

juce::Component* FileExistsDialog::_master() const
{
    return root != nullptr ? root->kit.get_checked ("ogl_master") : nullptr;
}

bool FileExistsDialog::is_shown() const
{
    auto* master = _master();
    // Being shown means being attached to the master, not being visible: close leaves the visible
    // flag set.
    return master != nullptr && getParentComponent() == master;
}

void FileExistsDialog::show (const juce::String& shown_path, std::function<void (juce::File)> answer)
{
    // A rejected call returns before path and on_answer are touched, so they still hold the
    // previous question.
    if (! answer || shown_path.isEmpty() || ! juce::File::isAbsolutePath (shown_path) || ! juce::File (shown_path).existsAsFile())
        return;

    const juce::File file (shown_path);
    const auto separator = juce::File::getSeparatorString();
    if (auto* dir = uikit_get<TextLabel> (kit, "dir"))
        dir->set_text ("..." + separator + file.getParentDirectory().getFileName() + separator);
    if (auto* name = uikit_get<TextLabel> (kit, "filename"))
        name->set_text (file.getFileName());

    on_answer = std::move (answer);
    path = shown_path;

    auto* master = _master();
    if (master == nullptr)
        return;
    setVisible (true);
    master->addAndMakeVisible (this);
    setBounds (master->getLocalBounds());
    layout_tree();
    toFront (false);
}

void FileExistsDialog::close()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void FileExistsDialog::_answer (const juce::File& file)
{
    // Closed first: the answer may ask again and show this dialog anew.
    auto answer = on_answer;
    close();
    if (answer)
        answer (file);
}

void FileExistsDialog::paint (juce::Graphics& g)
{
    g.fillAll (back_clr.get());
    // center_w and center_h are fractions of the dialog's size: with 0.5 and 0.6 on an 800 by 500
    // area, the panel is 400 by 300 and starts at (200, 100).
    const float w = (float) getWidth() * center_w, h = (float) getHeight() * center_h;
    g.setColour (panel_clr.get());
    g.fillRect (((float) getWidth() - w) / 2.0f, ((float) getHeight() - h) / 2.0f, w, h);
}
}
