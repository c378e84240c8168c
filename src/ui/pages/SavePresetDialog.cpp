/*
 * A save dialog placed over the editor's "ogl_master" component: show() sets the sub-folder field,
 * keeps the save callback and adds the dialog as a child; close() removes it from its parent.
 * While the name or folder is typed, update_buttons works out the target file under the user
 * presets folder. If that file exists, OVERWRITE is shown and SAVE reads VERSIONIZE. save() then
 * picks the next free versioned file, while overwrite() uses the target itself; both create the
 * sub-folder, pass the file to the callback and close. The tags and author sub-pages live inside
 * it, and a layout rebuild re-shows it if it was open.
 */
#include "ui/pages/SavePresetDialog.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PluginLog.h"
#include "core/ThePluginState.h"
#include "core/TheState.h"
#include "ids/ProductConstants.h"
#include "ids/SettingsKeys.h"
#include "model/TheModel.h"
#include "presets/NameGenerator.h"
#include "ui/framework/Resources.h"
#include "ui/pages/AuthorUix.h"
#include "ui/pages/OtherUix.h"
#include "ui/pages/TagsUix.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
// The dot is allowed in names, but target_file drops everything from the last dot, so "PAD.V2" is
// saved as "PAD".
const juce::String name_characters { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-" };
// A sub-folder name never holds a dot, so "." and ".." cannot be typed.
const juce::String folder_characters { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789+-" };
}

SavePresetDialog::SavePresetDialog (PluginUi* editor) : V_Layout (editor, LayoutGeometry {})
{
    // Without an editor the model stays null, and init_uix and show() stop early.
    model = editor != nullptr ? editor->get_the_model().get() : nullptr;
    tags_uix = std::make_unique<TagsDialogUix> (&kit, editor);
    author_uix = std::make_unique<AuthorDialogUix> (&kit, editor);

    back_clr.name = "trans_dark";
    kit.add ("SavePresetDialog", this, false);
    kit.add ("new_name", new ImageActionButton (editor, get_binary_image ("new_name_png"), 0.8f, 0.9f, 1.0f), true);
    // Seven tag lists, "tags0" to "tags6".
    for (int g = 0; g < 7; ++g)
        kit.add ("tags" + juce::String (g), new TagListWidget (editor), true);

    // Widgets are added to the kit before the layout reader gets it, and buttons are connected
    // only after that, because uikit_get looks them up in the kit.
    if (editor != nullptr)
        editor->layout_reader.add (kit);

    const std::pair<const char*, std::function<void()>> buttons[] = {
        { "cancel", [this] { close(); } },
        { "overwrite", [this] { overwrite(); } },
        { "save", [this] { save(); } },
    };
    // Buttons missing from the layout are skipped.
    for (auto& [id, action] : buttons)
        if (auto* button = uikit_get<Layoutable> (kit, id))
            button->observer._on_mouse_down.add_connection (this, action);

    setVisible (false);
    layout_tree();
    init_uix();
}

SavePresetDialog::~SavePresetDialog()
{
    // Connections are dropped before close() and before the sub-pages are destroyed.
    unlink_all();
    close();
    tags_uix.reset();
    author_uix.reset();
}

void SavePresetDialog::init_uix()
{
    kit._on_build_start.add_connection (this, [this]
    {
        // Records whether the dialog was open before the rebuild detaches it, so the done handler
        // can re-attach it.
        was_shown = is_shown();
        close();
    });
    kit._on_build_done.add_connection (this, [this]
    {
        layout_tree();
        // Re-attached and resized only if it was open and the master exists again.
        if (auto* master = _master(); was_shown && master != nullptr)
        {
            setVisible (true);
            master->addAndMakeVisible (this);
            setBounds (master->getLocalBounds());
        }
    });

    // Each sub-page runs the four init steps in the same order.
    for (TheUixBase* uix : { static_cast<TheUixBase*> (tags_uix.get()), static_cast<TheUixBase*> (author_uix.get()) })
    {
        uix->init_respond_to_pluginstate();
        uix->init_respond_to_ui_state();
        uix->init_respond_to_useractions();
        uix->init_the_ui();
    }
    if (model == nullptr)
        return;

    if (auto* preset = _label ("preset"))
    {
        preset->allowed_characters = name_characters;
        // The name field holds at most 36 and the folder field 30.
        preset->max_len = 36.0f;
        preset->set_text (_patch_name());
        // Keeps the field in step when the patch name changes elsewhere.
        model->state->_on_patch_name_change.add_connection (this, [this]
        {
            if (auto* label = _label ("preset"))
                label->set_text (_patch_name());
        });
        // Typing only updates the buttons; the name is committed to the model when editing ends.
        preset->on_text_changing.add_connection (this, [this] (juce::String typed) { update_buttons (typed.trim(), _directory()); });
        preset->on_text_edited.add_connection (this, [this] (juce::String text) { commit_name (text); });
    }

    if (auto* notes = uikit_get<TextEdit> (kit, "preset_notes"))
    {
        notes->set_text (model->plugin_state->get_preset_notes());
        // Notes are written to the plugin state only when the field loses focus.
        notes->on_focus_lost.add_connection (this, [this] (juce::String text)
        {
            log_static ("preset notes text editor lost focus");
            log_info2 ("set preset notes", text);
            model->plugin_state->set_preset_notes (text);
        });
    }

    if (auto* directory = _label ("directory"))
    {
        directory->allowed_characters = folder_characters;
        directory->max_len = 30.0f;
        directory->on_text_changing.add_connection (this, [this] (juce::String typed)
        {
            auto* preset = _label ("preset");
            // Checks the folder being typed against the name field's current text, or the patch
            // name when that field is missing.
            update_buttons (preset != nullptr ? preset->getText().trim() : _patch_name(), typed.trim());
        });
        directory->on_text_edited.add_connection (this, [this] (juce::String) { refresh_buttons(); });
    }

    if (auto* button = uikit_get<Layoutable> (kit, "new_name"))
        button->observer._on_mouse_down.add_connection (this, [this]
        {
            // A right-button press opens the naming menu; any other press generates a name
            // straight away.
            invent_name (juce::ModifierKeys::currentModifiers.isRightButtonDown());
        });
    if (auto* burger = uikit_get<Layoutable> (kit, "dir_burger"))
        burger->observer._on_mouse_down.add_connection (this, [this] { show_subdir_menu(); });
}

TextLabel* SavePresetDialog::_label (const juce::String& id) const
{
    return uikit_get<TextLabel> (kit, id);
}

juce::String SavePresetDialog::_directory() const
{
    auto* directory = _label ("directory");
    return directory != nullptr ? directory->getText().trim() : juce::String();
}

juce::String SavePresetDialog::_patch_name() const
{
    return model != nullptr ? model->state->get_patch_name() : juce::String();
}

juce::Component* SavePresetDialog::_master() const
{
    return root != nullptr ? root->kit.get_checked ("ogl_master") : nullptr;
}

bool SavePresetDialog::is_shown() const
{
    auto* master = _master();
    // Open means the dialog is a child of the master component.
    return master != nullptr && getParentComponent() == master;
}

void SavePresetDialog::show (const juce::String& path, std::function<void (juce::File)> save_callback)
{
    if (! save_callback || model == nullptr)
        return;

    // A relative path is replaced by juce::File(); a result of "<>" falls back to the last used
    // sub-folder stored in the settings.
    auto subdir = get_user_preset_subdir (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    if (subdir == "<>")
        subdir = model->get_settings().getValue (SettingsKeys::LAST_USER_PRESET_SUBDIR, {});
    if (auto* directory = _label ("directory"))
        directory->set_text (subdir);
    // The callback is kept even when no master is found below, but then the dialog stays hidden.
    on_save = std::move (save_callback);

    refresh_buttons();
    author_uix->update_author_field();

    auto* master = _master();
    if (master == nullptr)
        return;
    setVisible (true);
    master->addAndMakeVisible (this);
    setBounds (master->getLocalBounds());
    layout_tree();
    toFront (false);
}

void SavePresetDialog::close()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

juce::File SavePresetDialog::_subdir_folder (const juce::String& subdir) const
{
    const auto user = get_user_presets_dir();
    // A folder name from the settings or typed text never leads out of the user presets.
    return subdir.isEmpty() ? user : safe_child_file (user, subdir, {});
}

juce::File SavePresetDialog::target_file (const juce::String& name, const juce::String& subdir) const
{
    const auto folder = _subdir_folder (subdir);
    if (folder == juce::File())
        return {};
    const auto base = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    return safe_child_file (folder, base, PRESET_EXTENSION);
}

void SavePresetDialog::update_buttons (const juce::String& name, const juce::String& subdir)
{
    const auto target = target_file (name, subdir);
    // An empty target counts as not existing, so only SAVE is offered.
    const bool exists = target != juce::File() && target.existsAsFile();
    if (auto* overwrite_button = uikit_get<juce::Component> (kit, "overwrite"))
        overwrite_button->setVisible (exists);
    if (auto* save_button = uikit_get<TextActionButton> (kit, "save"))
    {
        save_button->set_text (exists ? "VERSIONIZE" : "SAVE");
        save_button->repaint();
    }
}

void SavePresetDialog::refresh_buttons()
{
    update_buttons (_patch_name(), _directory());
}

void SavePresetDialog::ensure_subdir()
{
    const auto folder = _subdir_folder (_directory());
    if (folder == juce::File() || folder.exists())
        return;
    log_static ("Create subdir in User Presets: " + folder.getFullPathName());
    folder.createDirectory();
}

void SavePresetDialog::commit_name (const juce::String& text)
{
    if (model != nullptr)
        model->state->set_patch_name (text, true);
    refresh_buttons();
}

void SavePresetDialog::set_subdir (const juce::String& text)
{
    if (auto* directory = _label ("directory"))
        directory->set_text (text);
    refresh_buttons();
}

void SavePresetDialog::save()
{
    if (on_save)
    {
        auto target = target_file (_patch_name(), _directory());
        if (target != juce::File())
        {
            // An existing file is never overwritten here; the save goes to the next free versioned
            // name.
            if (target.existsAsFile())
                target = next_free_versioned_file (target);
            ensure_subdir();
            on_save (target);
        }
    }
    // Closes even when there was no callback or no valid target.
    close();
}

void SavePresetDialog::overwrite()
{
    if (on_save)
    {
        const auto target = target_file (_patch_name(), _directory());
        if (target != juce::File())
        {
            ensure_subdir();
            on_save (target);
        }
    }
    close();
}

juce::PopupMenu SavePresetDialog::make_subdir_menu()
{
    juce::PopupMenu menu;
    // The SafePointer lets a menu action do nothing if the dialog was deleted while the menu was
    // open.
    juce::Component::SafePointer<SavePresetDialog> self (this);
    menu.addItem ("USER PRESETS/", true, false, [self] { if (self != nullptr) self->set_subdir ({}); });
    juce::StringArray names;
    for (auto& folder : list_subfolders (get_user_presets_dir(), true))
        names.addIfNotAlreadyThere (folder.getFileName().toUpperCase());
    for (auto& name : names)
        if (name.isNotEmpty())
            menu.addItem (name, true, false, [self, name] { if (self != nullptr) self->set_subdir (name); });
    menu.addSeparator();
    menu.addItem ("REVEAL USER PRESETS DIR", true, false, [] { get_user_presets_dir().revealToUser(); });
    return menu;
}

void SavePresetDialog::show_subdir_menu()
{
    auto menu = make_subdir_menu();
    tags_uix->run_popup (menu, nullptr, 1);
}

void SavePresetDialog::invent_name (bool with_menu)
{
    juce::Component::SafePointer<SavePresetDialog> self (this);
    if (with_menu)
    {
        // The chosen name is committed later, when the menu closes, and only if the dialog still
        // exists.
        auto menu = OtherUix::get_new_name_popup ([self] (juce::String name) { if (self != nullptr) self->commit_name (name); });
        juce::PopupMenu::dismissAllActiveMenus();
        auto options = juce::PopupMenu::Options();
        // Item height is a thirtieth of the root height, for example 20 for a 600-pixel root.
        if (root != nullptr)
            options = options.withParentComponent (root).withStandardItemHeight (root->getHeight() / 30).withDeletionCheck (*root);
        if (auto* button = kit.get ("new_name"))
            options = options.withTargetComponent (button);
        menu.showMenuAsync (options);
        return;
    }
    NameGenerator generator;
    generator.add_words (sanitize_names (get_stock_preset_names()));
    // The generated name is cut to 25 characters and then committed like a typed name.
    commit_name (shorten_name (generator.generate (0.0f), 25));
}

void SavePresetDialog::paint (juce::Graphics& g)
{
    g.fillAll (back_clr.get());
}
}
