/*
 * Runs the preset load, save and export flows for a page controller. The choosers return a File,
 * loading goes through the model, and the folder last used is kept in the model's save_folder as
 * the next chooser's starting folder. Choosers come from run_file_chooser when it is set, and
 * otherwise from the native modal one. The save and file-exists dialogs are held by the editor, so
 * it keeps only one of each at a time.
 */
#include "ui/pages/TheUixBase.h"

#include "core/PathText.h"
#include "core/Paths.h"
#include "core/TheState.h"
#include "ids/ProductConstants.h"
#include "model/TheModel.h"
#include "modulation/ModStripState.h"
#include "presets/PresetBrowser.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/pages/FileExistsDialog.h"
#include "ui/pages/SavePresetDialog.h"

// The preset-file actions every page controller shares: the save dialog, the file-exists
// question, loading, the file choosers and stepping through the browser's list.
namespace vexa
{
namespace
{
// Returns an empty File on cancel; saving asks before overwriting an existing file.
juce::File run_native_chooser (const juce::String& title, const juce::File& start, const juce::String& patterns, bool save)
{
    juce::FileChooser chooser (title, start, patterns);
    if (save ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen())
        return chooser.getResult();
    return {};
}

// Two extensions ".a" and ".b" give "*.a;*.b"; an empty list gives "*", so every file is offered.
juce::String preset_patterns()
{
    juce::StringArray patterns;
    for (auto& ext : PRESET_EXTENSIONS)
        patterns.add ("*" + ext);
    return patterns.isEmpty() ? juce::String ("*") : patterns.joinIntoString (";");
}
}

void TheUixBase::show_file_exists_dialog (const juce::String& path, std::function<void (juce::File)> on_answer)
{
    if (editor == nullptr)
        return;
    // The dialog is made on first use and kept by the editor for later questions.
    if (editor->file_exists_dialog == nullptr)
        editor->file_exists_dialog = std::make_shared<FileExistsDialog> (editor);
    editor->file_exists_dialog->show (path, std::move (on_answer));
}

void TheUixBase::do_save()
{
    if (model == nullptr || model->state == nullptr)
        return;
    // The model outlives the editor and every dialog of it.
    auto* m = model;
    show_save_dialog (model->state->get_patch_filename(), [m] (juce::File file) { m->store_last_user_preset_subdir (file, true); });
}

void TheUixBase::show_save_dialog (const juce::String& path, std::function<void (juce::File)> on_save)
{
    if (editor == nullptr)
        return;
    // An open save dialog is closed and replaced, so a new call never shows two.
    if (editor->save_preset_dialog != nullptr)
        editor->save_preset_dialog->close();
    editor->save_preset_dialog = std::make_shared<SavePresetDialog> (editor);
    editor->save_preset_dialog->show (path, std::move (on_save));
}

bool TheUixBase::load_preset_file (const juce::String& path, const juce::StringArray& keep_param_ids)
{
    if (model == nullptr)
        return false;
    // The selected modulation source is read before loading, since the new state may change it;
    // afterwards it is set back if its tab still exists.
    auto& selected = model->mod_strip_state->_selected_mod_src_uuid;
    const auto shown_source = selected->value;

    // A relative path fails without touching the file, and the error is shown.
    const bool ok = juce::File::isAbsolutePath (path)
                    && model->set_plugin_state_from_file (juce::File (path), true, keep_param_ids, [] {});
    if (ok)
        log ("Preset " + model->state->get_patch_name() + " has been imported from " + path);
    else
        show_error_message ("Can't load file " + path);

    // The folder is remembered even when loading failed, as long as it exists.
    if (juce::File::isAbsolutePath (path) && juce::File (path).getParentDirectory().isDirectory())
        model->save_folder.set (juce::File (path).getParentDirectory());

    if (shown_source != "NOSRC" && editor != nullptr)
        if (auto* tabs = dynamic_cast<TabbedLayout*> (editor->kit.get ("mod_tab")))
            if (tabs->get_tab_names().contains (shown_source))
                selected->set (shown_source);
    return ok;
}

juce::File TheUixBase::_chooser_start_folder() const
{
    // Falls back to the user's documents folder until a valid folder has been used.
    if (model != nullptr && model->save_folder.value.isDirectory())
        return model->save_folder.value;
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void TheUixBase::show_load_preset_chooser (const juce::StringArray& keep_param_ids)
{
    auto chooser = run_file_chooser ? run_file_chooser : run_native_chooser;
    // The host may close the editor while the chooser's loop runs.
    juce::WeakReference<Receiver> alive (this);
    const auto file = chooser ("Load Preset", _chooser_start_folder(), preset_patterns(), false);
    if (alive == nullptr || file == juce::File())
        return;
    // A backup such as "x.ombrex.bak" has another last extension and is left alone.
    if (PRESET_EXTENSIONS.contains (extension (file.getFullPathName())))
        load_preset_file (file.getFullPathName(), keep_param_ids);
}

void TheUixBase::export_preset()
{
    if (model == nullptr)
        return;
    const auto name = model->state->get_patch_name();
    // The suggested name never matches an existing file: with Pad taken, it becomes "Pad (2)" plus
    // the extension.
    const auto suggested = _chooser_start_folder().getNonexistentChildFile (name, PRESET_EXTENSION, true);
    auto chooser = run_file_chooser ? run_file_chooser : run_native_chooser;
    juce::WeakReference<Receiver> alive (this);
    const auto file = chooser ("Save Patch " + name, suggested, "*" + PRESET_EXTENSION, true);
    if (alive == nullptr || file == juce::File())
        return;

    // The message is logged and shown only when the model reports success for the chosen file.
    if (model->store_last_user_preset_subdir (file, false))
    {
        const auto text = "Current state has been exported as file '" + file.getFullPathName() + "'";
        log (text);
        if (editor != nullptr)
            editor->show_message (text);
    }
    if (file.getParentDirectory().isDirectory())
        model->save_folder.set (file.getParentDirectory());
}

void TheUixBase::load_previous_preset()
{
    if (model == nullptr || model->preset_browser == nullptr)
        return;
    // The browser picks the neighbour of the current patch file; an empty answer loads nothing.
    load_and_locate_preset (model->preset_browser->get_previous_preset (model->get_patch_file()));
}

void TheUixBase::load_next_preset()
{
    if (model == nullptr || model->preset_browser == nullptr)
        return;
    load_and_locate_preset (model->preset_browser->get_next_preset (model->get_patch_file()));
}

void TheUixBase::load_and_locate_preset (const juce::String& path)
{
    if (path.isEmpty() || model == nullptr)
        return;
    load_preset_file (path, {});
    // Unlike a pick from the patch bar menu, both show_location flags are false here.
    if (model->preset_browser != nullptr)
        model->preset_browser->show_location (juce::File (path), false, false);
}
}
