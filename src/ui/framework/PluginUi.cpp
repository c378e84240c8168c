/*
 * Builds the editor: it reads the OpenGL setting, shares one look-and-feel among all open editors
 * of the process and counts itself in the processor's open editors, and the destructor undoes the
 * last two. set_plugin_dim and set_ui_scale size the window against the display area from
 * max_area, with size storage switched off while they set bounds. resized lays out the kit's
 * "ogl_master" and, when remembering is on, stores the height as a scale of 800 px. The remaining
 * methods find a parameter's widget across kits, switch tabs until it shows, and pass messages to
 * the log and the processor's user message.
 */
#include "ui/framework/PluginUi.h"

#include "core/UserMessage.h"
#include "core/VexaUndoManager.h"
#include "ids/SettingsDefaults.h"
#include "ids/SettingsKeys.h"
#include "model/TheModel.h"
#include "params/ParamRegistry.h"
#include "processor/PluginProcessor.h"
#include "ui/framework/LookAndFeel.h"
#include "ui/framework/OGL_Layout.h"
#include "ui/framework/Resources.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/SliderWidget.h"

#include <atomic>
#include <thread>

namespace vexa
{
namespace
{
// One look-and-feel for every editor of the process; the flag guards it and its user count.
std::atomic<int> look_and_feel_flag { 0 };
// Created by the first editor and deleted by the last; read or written only while a
// LookAndFeelLock holds the flag.
LookAndFeel* shared_look_and_feel = nullptr;
int look_and_feel_users = 0;

// A spin lock on the flag: the first 20 failed attempts retry at once and later ones yield between
// tries. It must not be nested in one thread, since the inner lock would spin forever.
struct LookAndFeelLock
{
    LookAndFeelLock()
    {
        for (int attempt = 0;; ++attempt)
        {
            int expected = 0;
            if (look_and_feel_flag.compare_exchange_strong (expected, 1))
                return;
            if (attempt >= 20)
                std::this_thread::yield();
        }
    }
    ~LookAndFeelLock() { look_and_feel_flag.store (0); }
};

juce::String rect_text (juce::Rectangle<int> r)
{
    return "Rect( " + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + juce::String (r.getWidth()) + ", "
           + juce::String (r.getHeight()) + " )";
}
}

PluginUi::PluginUi (PluginProcessor& p, juce::AudioProcessorValueTreeState& state, const juce::File& colour_file,
                    const juce::File& layout_file)
    : juce::AudioProcessorEditor (p),
      Layoutable (this, *this, LayoutGeometry {}),
      Logging (p.get_instance_id(), false),
      colour_updater (colour_file),
      layout_reader (this, *this, layout_file),
      value_tree_state (state),
      processor (&p),
      undo_manager (p.get_undo_manager())
{
    ColourRegistry::load_embedded();
    open_gl_disabled = p.get_settings().getBoolValue (SettingsKeys::DISABLE_OPEN_GL, SettingsDefaults::DISABLE_OPEN_GL);

    {
        LookAndFeelLock lock;
        // Only the editor that raises the count from 0 creates the object and makes it JUCE's
        // default; the others take the same pointer.
        if (look_and_feel_users++ == 0)
        {
            shared_look_and_feel = new LookAndFeel();
            juce::LookAndFeel::setDefaultLookAndFeel (shared_look_and_feel);
        }
        look_and_feel = shared_look_and_feel;
    }
    // Decremented again in the destructor.
    ++p.open_editor_count;
    id = "plugin_ui";

    // start_uikit_updater later hands this same handler to the layout reader, so colour and layout
    // reloads both relayout and resize.
    colour_updater.on_reload = [this]
    {
        on_layout_reloaded();
        set_plugin_dim();
        resized();
        repaint();
    };
    install_default_typeface();
    // Drives on_tick every 50 ms.
    startTimer (50);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

// Menus are dismissed and links removed before the kit leaves the layout reader. The look-and-feel
// is released only after both dialogs are gone.
PluginUi::~PluginUi()
{
    juce::PopupMenu::dismissAllActiveMenus();
    unlink_all();
    layout_reader.remove_kit (&kit);
    save_preset_dialog.reset();
    file_exists_dialog.reset();
    --processor->open_editor_count;
    _release_look_and_feel();
    uixs.reset();
    stopTimer();
}

// The last editor clears JUCE's default before deleting the object, so the default never holds the
// deleted pointer.
void PluginUi::_release_look_and_feel()
{
    LookAndFeelLock lock;
    if (--look_and_feel_users == 0)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        delete shared_look_and_feel;
        shared_look_and_feel = nullptr;
    }
    look_and_feel = nullptr;
}

LookAndFeel* PluginUi::get_shared_look_and_feel()
{
    LookAndFeelLock lock;
    return shared_look_and_feel;
}

void PluginUi::paint (juce::Graphics& g)
{
    // One static colour shared by every editor, built on the first paint.
    static const NamedColour back { "panel_back_clr" };
    g.fillAll (back.get());
}

std::shared_ptr<Model> PluginUi::get_model() const
{
    return processor->get_model();
}

std::shared_ptr<TheModel> PluginUi::get_the_model() const
{
    // Null when there is no model or it is not a TheModel.
    return std::dynamic_pointer_cast<TheModel> (processor->get_model());
}

juce::PropertiesFile& PluginUi::get_settings() const
{
    return processor->get_settings();
}

void PluginUi::add_component (const juce::String& component_id, juce::Component* component, bool owned)
{
    kit.add (component_id, component, owned);
}

juce::Component* PluginUi::find_widget_for_param (const juce::String& param_id)
{
    auto model = get_model();
    if (model == nullptr || model->param_registry == nullptr)
        return nullptr;
    return find_widget_for (model->param_registry->get_param (param_id));
}

// Searches this editor's kit first, then every other kit the layout reader holds, and returns the
// first match. Within a kit a labelled slider found by find_slider_for wins over a bare
// SliderWidget bound to the same parameter.
juce::Component* PluginUi::find_widget_for (const std::shared_ptr<PluginParam>& param)
{
    if (param == nullptr)
        return nullptr;
    auto find_in = [&param] (const UiKit& k) -> juce::Component*
    {
        if (auto* labeled = k.find_slider_for (param))
            return labeled->slider.get();
        // A slider the script placed without a label.
        for (juce::HashMap<juce::String, juce::Component*>::Iterator it (k.ids); it.next();)
            if (auto* slider = dynamic_cast<SliderWidget*> (it.getValue()))
                if (slider->param == param)
                    return slider;
        return nullptr;
    };
    if (auto* found = find_in (kit))
        return found;
    for (auto* other : layout_reader.kits)
        if (other != &kit)
            if (auto* found = find_in (*other))
                return found;
    return nullptr;
}

// Climbs from a hidden component to the nearest TabbedLayout, crossing to a Layoutable's tab_owner
// where a step has no parent. It selects the tab named after the child just below the tabs, then
// repeats from the tabs until the component shows. For a widget in a tab inside another tab's
// page, the inner tab is selected first, then the outer. A hidden chain without tabs returns
// false.
bool PluginUi::bring_up (juce::Component* component)
{
    while (component != nullptr && ! component->isShowing())
    {
        juce::Component* through = component;
        TabbedLayout* tabs = nullptr;
        for (auto* step = component; step != nullptr && tabs == nullptr;)
        {
            auto* parent = step->getParentComponent();
            if (parent == nullptr)
                if (auto* layoutable = dynamic_cast<Layoutable*> (step); layoutable != nullptr && layoutable->tab_owner != nullptr)
                    parent = &layoutable->tab_owner->get_component();
            through = step;
            tabs = dynamic_cast<TabbedLayout*> (parent);
            step = parent;
        }
        if (tabs == nullptr)
        {
            log_error ("Cant bring up component");
            return false;
        }
        tabs->select_tab (through->getName());
        component = tabs;
    }
    return component != nullptr;
}

// Only the nearest Selectable at or above the widget is selected, and only if it is not selected
// yet. A widget with no Selectable above it stays as it is.
void PluginUi::select_param_widget (const juce::String& param_id)
{
    auto* widget = find_widget_for_param (param_id);
    if (widget == nullptr)
        return;
    if (widget->isShowing() || bring_up (widget))
    {
        for (auto* c = widget; c != nullptr; c = c->getParentComponent())
            if (auto* selectable = dynamic_cast<Selectable*> (c))
            {
                if (! selectable->selected)
                    selectable->select();
                return;
            }
    }
    else
        log_error ("Cant bring up: " + param_id);
}

void PluginUi::show_error_message (const juce::String& text)
{
    log_error (text);
    if (auto* message = processor->get_user_message())
        message->show_error (text);
}

void PluginUi::show_message (const juce::String& text)
{
    log (text);
    if (auto* message = processor->get_user_message())
        message->show_info (text);
}

void PluginUi::show_user_message (const UserMessage::Msg& message)
{
    if (message.text.isEmpty())
        return;
    if (message.is_error)
        show_error_message (message.text);
    else
        show_message (message.text);
}

void PluginUi::start_uikit_updater()
{
    set_plugin_dim();
    layout_reader.on_reload = colour_updater.on_reload;
}

// Uses the display holding the editor's screen bounds, or a fixed 1920 x 1040 area if there is
// none. The upper limit is size_factor times the area less 24 px in height: 3840 x 2056 for 1920 x
// 1040 with the default 2. The aspect ratio is fixed only when the kit has a positive one. The
// onscreen amounts keep the whole height and at least 16 px on each side visible.
juce::Rectangle<int> PluginUi::max_area()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1920, 1040);
    log ("primary:  w=" + juce::String (area.getWidth()) + "\t  h=" + juce::String (area.getHeight()));
    log ("max_area: w=" + juce::String (area.getWidth()) + "\t h=" + juce::String (area.getHeight()));
    setResizeLimits (150, 400, size_factor * area.getWidth(), size_factor * area.getHeight() - 24);
    if (auto* c = getConstrainer())
    {
        c->setFixedAspectRatio (kit.aspect_ratio > 0.0f ? (double) kit.aspect_ratio : 0.0);
        c->setMinimumOnscreenAmounts (65536, 16, 65536, 16);
    }
    log ("constrained: w=" + juce::String (area.getWidth()) + "\t h=" + juce::String (area.getHeight()));
    return area;
}

// should_store_size stays false while the bounds are set, so the resized calls this causes do not
// write the scale back. The stored scale is clamped to 0.25..8 with size_factor 2. The processor's
// last height wins unless it is -1 or the ignore setting is on. Example: a 1040 px area, scale 1
// and aspect 1.5 give def = min(800, 832) = 800, so 1200 x 800.
void PluginUi::set_plugin_dim()
{
    const int old_h = processor->last_editor_height.load();
    log ("set_plugin_dim:old_h=" + juce::String (old_h));
    setResizable (true, true);
    should_store_size = false;
    const auto area = max_area();
    log ("set_plugin_dim - max_area: " + rect_text (area));

    auto& settings = get_settings();
    const double v = settings.getDoubleValue (SettingsKeys::DEFAULT_UI_SCALE, SettingsDefaults::DEFAULT_UI_SCALE);
    log ("set_plugin_dim:ui_scale_fact=" + juce::String (v) + " (from file)");
    const double s = juce::jlimit (0.25, 4.0 * size_factor, v);
    log ("set_plugin_dim:ui_scale_fact=" + juce::String (s) + " (adjusted)");
    const int def = juce::jmin (base_height, (int) (0.8 * area.getHeight()));
    log ("set_plugin_dim:def_normal_h=" + juce::String (def));

    const float aspect = kit.aspect_ratio;
    int h = 0, w = 0;
    const bool ignore = settings.getBoolValue (SettingsKeys::IGNORE_STORED_UI_SIZE, SettingsDefaults::IGNORE_STORED_UI_SIZE);
    if (ignore || old_h == -1)
    {
        log (ignore ? "set_plugin_dim: IGNORE_STORED_UI_SIZE is set" : "set_plugin_dim: plugin opened for the first time");
        h = (int) (def * s);
        w = (int) (def * aspect * s);
    }
    else
    {
        h = old_h;
        w = (int) (old_h * aspect);
    }
    log ("set_plugin_dim: setSize w=" + juce::String (w) + " h=" + juce::String (h));
    setBounds (getX(), getY(), w, h);
    should_store_size = true;
}

// Clamps the scale to 0.25..4 and shrinks width and height by one factor so neither exceeds the
// area. Example: scale 1.5, aspect 1.5 and a 1920 x 1040 area want 1800 x 1200; b = 1040 / 1200
// gives 1560 x 1040.
void PluginUi::set_ui_scale (float scale)
{
    setResizable (true, true);
    should_store_size = false;
    const auto area = max_area();
    const float s = juce::jlimit (0.25f, 4.0f, scale);
    const float w = kit.aspect_ratio * (float) base_height * s;
    const float h = (float) base_height * s;
    const float a = w > (float) area.getWidth() ? (float) area.getWidth() / w : 1.0f;
    const float b = h > (float) area.getHeight() ? (float) area.getHeight() / h : 1.0f;
    const float m = juce::jmin (a, b);
    setBounds (getX(), getY(), (int) (m * w), (int) (m * h));
    should_store_size = true;
}

void PluginUi::resized()
{
    // Text height is the height over 40, within 14..40, so an 800 px editor gets 20.
    if (look_and_feel != nullptr)
        look_and_feel->text_height = juce::jlimit (14.0f, 40.0f, (float) getHeight() / 40.0f);

    if (getWidth() >= 1 && getHeight() >= 1)
    {
        // The layout and the processor's last height are updated even while should_store_size is
        // false; only the settings write below waits for it.
        if (auto* master = dynamic_cast<OGL_Layout*> (kit.get ("ogl_master")))
        {
            master->setBounds (0, 0, getWidth(), getHeight());
            master->layout_tree();
            processor->last_editor_height = getHeight();
        }
        else
            log_static_error ("uikit ogl_master failed");
    }

    // A host that shrinks the window to nothing (minimising) must not store a scale of 0, which
    // would reopen the editor at its smallest.
    if (! should_store_size || getWidth() < 1 || getHeight() < 1)
        return;
    const bool remember = get_settings().getBoolValue (SettingsKeys::REMEMBER_UI_DIMENSIONS, SettingsDefaults::REMEMBER_UI_DIMENSIONS);
    log (juce::String ("resized should_store_size=") + (remember ? "true" : "false"));
    if (remember)
        store_crt_ui_dimensions();
}

void PluginUi::store_crt_ui_dimensions()
{
    // The stored scale is the height over 800, so 1040 px stores 1.3.
    const double scale = (double) getHeight() / (double) base_height;
    log ("store_crt_ui_dimensions ui_scale_fact=" + juce::String (scale, 10));
    store_ui_scale (scale);
}

// The file is saved under the settings lock, and only when needsToBeSaved reports a change.
void PluginUi::store_ui_scale (double scale)
{
    auto& settings = get_settings();
    settings.setValue (SettingsKeys::DEFAULT_UI_SCALE, scale);
    const juce::ScopedLock lock (settings.getLock());
    if (settings.needsToBeSaved())
        settings.save();
}
}
