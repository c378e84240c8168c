/*
 * create_mod_src_page picks a page class from the source node's type and syncs the kit widgets to
 * params for the ADSR and LFO pages. Each page is a ModSrcPage whose constructor follows a fixed
 * order: register_self, add the page's own widgets, build_layout, then the calls that look up
 * laid-out widgets (set_title, kit.get), and last the start of controllers. Strip controllers come
 * from ModSrcPageParts::make_strip_controller and go through start_controller; the LFO page polls
 * its controllers every 50 ms. The MIDI-choice pages share the popup and label code, and each
 * subclass decides where a choice is read from and written to.
 */
#include "ui/modulation/ModSrcPages.h"

#include "core/Paths.h"
#include "core/PluginLog.h"
#include "core/TheSetup.h"
#include "ids/LinearCurveId.h"
#include "ids/StateIds.h"
#include "model/TheModel.h"
#include "modulation/ModSrcMidi.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "processor/TheProcessor.h"
#include "ui/framework/PluginUi.h"
#include "ui/framework/Resources.h"
#include "ui/modulation/ModSrcPageParts.h"
#include "ui/pages/BlockStripUix.h"
#include "ui/pages/ModSrcCfoUix.h"
#include "ui/widgets/AnalogADSRWidget.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/LinearCurveWidget.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/MSEGDisplay.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
const juce::String empty_strip_text { "Click to add a block." };
constexpr int page_strip_slots = 3;
// Polling period of the LFO page's timer, which updates both of its controllers.
constexpr int controller_period_ms = 50;

template <typename T, size_t N>
std::shared_ptr<T> entry_or_empty (const std::shared_ptr<T> (&list)[N], int number)
{
    // number is 1-based: with four entries, 4 gives list[3], while 0 or 5 give null.
    return number >= 1 && number <= (int) N ? list[number - 1] : nullptr;
}

template <typename T>
std::shared_ptr<T> entry_or_empty (const juce::Array<std::shared_ptr<T>>& list, int number)
{
    // The same 1-based lookup for a juce::Array; numbers out of range, including the -1 of a node
    // without an index, give null.
    return juce::isPositiveAndBelow (number - 1, list.size()) ? list[number - 1] : nullptr;
}

}

// 0.005 gives "5.0ms", 0.05 gives "50ms", 0.1 gives "100ms" and 0.25 gives "0.25s".
juce::String format_envelope_time (float t)
{
    if (t < 0.01f)
        return juce::String (t * 1000.0f, 1) + "ms";
    if (t <= 0.1f)
        return juce::String ((int) (t * 1000.0f)) + "ms";
    return juce::String (t, 2) + "s";
}

void start_controller (Uix& uix)
{
    // Every controller a page starts goes through these four steps in this order.
    uix.init_respond_to_pluginstate();
    uix.init_respond_to_ui_state();
    uix.init_respond_to_useractions();
    uix.init_the_ui();
}

//==============================================================================
ModSrcPage::ModSrcPage (PluginUi* editor, const juce::String& kit_name, juce::ValueTree source_tree, VexaUndoManager* undo_manager)
    : H_Layout (editor, LayoutGeometry {}), kit (kit_name), tree (source_tree), undo (undo_manager),
      number ((int) source_tree.getProperty (StateIds::MOD_SRC_INDEX, -1))
{
}

ModSrcPage::~ModSrcPage()
{
    // The strip controller holds a pointer to this page's kit, so it is released while the kit and
    // its widgets still exist.
    strip_uix.reset();
    unlink_all();
}

TheModel* ModSrcPage::model() const
{
    return root != nullptr ? root->get_the_model().get() : nullptr;
}

void ModSrcPage::register_self()
{
    // The page enters its own kit under the kit's name; this must come before build_layout.
    kit.add (kit.name, this, false);
}

void ModSrcPage::build_layout()
{
    // Without a root no layout is built, and later kit.get lookups find nothing.
    if (root != nullptr)
        root->layout_reader.add (kit);
}

void ModSrcPage::set_title (const juce::String& text)
{
    // A layout without a "src" label leaves the title unset.
    if (auto* title = dynamic_cast<TextLabel*> (kit.get ("src")))
        title->set_text (text);
}

void ModSrcPage::add_curve_editor (juce::ValueTree curve_tree, const juce::Identifier& property)
{
    kit.add ("curve_edit", new LinearCurveWidget (root, std::move (curve_tree), property, undo), true);
}

void ModSrcPage::add_block_strip (std::shared_ptr<BlockChain> chain)
{
    // Three slots, and the hint text shown while the strip is empty.
    kit.add ("blockchain", new BlockStripWidget (root, page_strip_slots, empty_strip_text, std::move (chain)), true);
}

std::shared_ptr<Uix> ModSrcPageParts::make_block_strip_controller (PluginUi* editor, std::shared_ptr<BlockStripState> strip,
                                                                   juce::String strip_widget_id, UiKit* kit)
{
    // A null result is allowed; the page then runs without a strip controller.
    if (editor == nullptr || strip == nullptr)
        return nullptr;
    return std::make_shared<BlockStripUix> (editor, std::move (strip), strip_widget_id, kit);
}

void ModSrcPage::start_strip_controller (std::shared_ptr<BlockStripState> strip)
{
    // An empty maker means the page has no strip controller.
    if (! ModSrcPageParts::make_strip_controller)
        return;
    // "blockchain" is the key under which add_block_strip put the strip widget.
    strip_uix = ModSrcPageParts::make_strip_controller (root, std::move (strip), "blockchain", &kit);
    if (strip_uix != nullptr)
        start_controller (*strip_uix);
}

//==============================================================================
ModSrcKeytrackWidget::ModSrcKeytrackWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager)
    : ModSrcPage (editor, "keytrack_page", source_tree, undo_manager)
{
    register_self();
    // The keytrack curve is stored in the source node itself, under LINEAR_CURVE.
    add_curve_editor (tree, LINEAR_CURVE);
    build_layout();
    set_title ("KEYTRACK " + juce::String (number));
}

//==============================================================================
ModSrcCfoWidget::ModSrcCfoWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager,
                                  std::shared_ptr<ModulationRegistry>)
    : ModSrcPage (editor, "mod_src_cfo_page", source_tree, undo_manager)
{
    // The chain and strip are picked by LFO number; a missing model or a number out of range
    // leaves both null.
    if (auto* m = model())
    {
        chain = entry_or_empty (m->lfo_chains, number);
        strip = entry_or_empty (m->lfo_strips, number);
    }
    register_self();
    kit.add ("mseg", new MSEGDisplay (editor, tree, undo), true);
    add_block_strip (chain);
    kit.add ("flip", new SvgActionButton (editor, get_binary_svg ("flip_svg")), true);
    kit.add ("flop", new SvgActionButton (editor, get_binary_svg ("flop_svg")), true);
    build_layout();
    set_title ("LFO " + juce::String (number));

    // Started after build_layout, so the controller can find the laid-out strip widget.
    start_strip_controller (strip);
    if (auto* m = model())
    {
        cfo_uix = std::make_shared<ModSrcCfoUix> (editor, m, &kit, number, tree);
        start_controller (*cfo_uix);
    }
    // The timer drives both controllers; neither is updated in any other way here.
    startTimer (controller_period_ms);
}

ModSrcCfoWidget::~ModSrcCfoWidget()
{
    // The timer stops before the controller is released, so no callback reaches a half-destroyed
    // page.
    stopTimer();
    cfo_uix.reset();
}

void ModSrcCfoWidget::timerCallback()
{
    if (strip_uix != nullptr)
        strip_uix->update();
    if (cfo_uix != nullptr)
        cfo_uix->update();
}

//==============================================================================
ModSrcMathWidget::ModSrcMathWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager,
                                    std::shared_ptr<ModulationRegistry>)
    : ModSrcPage (editor, "mod_src_math_page", source_tree, undo_manager)
{
    // The model keeps no module chains for math sources yet: the strip stays empty.
    std::shared_ptr<BlockChain> chain;
    // A null strip makes the default maker return null, so this page starts no strip controller.
    std::shared_ptr<BlockStripState> strip;
    register_self();
    add_curve_editor (tree, LINEAR_CURVE);
    add_block_strip (chain);
    build_layout();
    set_title ("MATH " + juce::String (number));
    if (auto* input = dynamic_cast<LabeledSlider*> (kit.get ("input")))
    {
        auto* m = model();
        // Number 2 binds the dial to the param "math2"; without a model it is synced to null.
        input->sync_to (m != nullptr ? m->param_registry->get_param ("math" + juce::String (number)) : nullptr, undo);
    }
    else
        log_static_error ("uikit input failed");
    start_strip_controller (strip);
}

//==============================================================================
ModSrcMacroWidget::ModSrcMacroWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager,
                                      std::shared_ptr<ModulationRegistry>)
    : ModSrcPage (editor, "mod_src_macro_page", source_tree, undo_manager)
{
}

//==============================================================================
ModSrcMainAdsrWidget::ModSrcMainAdsrWidget (PluginUi* editor, juce::ValueTree source_tree, std::shared_ptr<ModulationRegistry> reg,
                                            std::shared_ptr<ParamRegistry> params, bool main)
    : ModSrcPage (editor, main ? "main_adsr_page" : "adsr_page", source_tree, editor != nullptr ? editor->undo_manager : nullptr),
      src_uuid (source_tree.getProperty (StateIds::object_id).toString()), registry (std::move (reg)),
      param_registry (std::move (params)), is_main (main)
{
    // Number 3 gives "z01_ADSR_03" and update_times then reads "z01_ADSR_03_A"; the main page uses
    // "z00_main_adsr".
    param_prefix = main ? juce::String ("z00_main_adsr") : "z01_ADSR_" + juce::String (number).paddedLeft ('0', 2);
    // The sub-preset handler covers these six sliders of the kit and records its changes with the
    // page's undo manager.
    sub_presets = std::make_unique<SubPresetHandler> (editor, "ADSR", &kit,
                                                      juce::StringArray { "slider_A", "slider_D", "slider_S", "slider_R",
                                                                          "slider_ratio_A", "slider_ratio_DR" },
                                                      get_user_sub_presets_file(), get_factory_sub_presets_file(), undo);
    register_self();

    kit.add ("dests", new SimpleListBox (editor), true);
    kit.add ("adsr_display", new AnalogADSRWidget2 (editor, param_registry, param_prefix), true);
    kit.add ("burger", new SvgActionButton (editor, get_binary_svg ("burger_menu_2_svg")), true);
    build_layout();

    if (registry != nullptr)
    {
        // Every added or removed modulation rebuilds the list, whatever its source;
        // refresh_destinations does the filtering.
        registry->_on_modulation_added.connect (this, &ModSrcMainAdsrWidget::_on_modulations_changed);
        registry->_on_modulation_removed.connect (this, &ModSrcMainAdsrWidget::_on_modulations_changed);
    }
    if (auto* dests = dynamic_cast<SimpleListBox*> (kit.get ("dests")))
        dests->_on_row_clicked.connect (this, &ModSrcMainAdsrWidget::on_dest_clicked);
    // This changes the default look-and-feel, so the thumb colour applies to every scroll bar that
    // uses it, not only this page's.
    juce::LookAndFeel::getDefaultLookAndFeel().setColour (juce::ScrollBar::thumbColourId, NamedColour ("shade4").get());
    refresh_destinations();

    // On the main page, row 0 is the fixed VOICE GAIN row and gets its own shade.
    if (is_main)
    {
        if (auto* title = dynamic_cast<TextLabel*> (kit.get ("title")))
            title->set_text ("MAIN ADSR");
        if (auto* dests = dynamic_cast<SimpleListBox*> (kit.get ("dests")))
        {
            dests->set_row_colour (0, NamedColour ("shade41").get());
            dests->repaint();
        }
    }

    // Any change of the envelope shape rewrites the A, D and R time readouts.
    if (auto* display = dynamic_cast<AnalogADSRWidget*> (kit.get ("adsr_display")))
        display->_on_shape_changed.add_connection (this, [this] { update_times(); });
    // Both the burger button and the sub-preset label open the popup, anchored at whichever of
    // them was clicked.
    for (const char* id : { "burger", "sp_label" })
        if (auto* anchor = dynamic_cast<Layoutable*> (kit.get (id)))
        {
            auto* component = &anchor->get_component();
            anchor->observer._on_mouse_down.add_connection (this, [this, component] {
                if (sub_presets != nullptr)
                    sub_presets->show_popup (component);
            });
        }
    update_times();
}

ModSrcMainAdsrWidget::~ModSrcMainAdsrWidget()
{
    unlink_all();
}

void ModSrcMainAdsrWidget::refresh_destinations()
{
    juce::StringArray rows;
    // The main page lists VOICE GAIN first, then one upper-cased row for each modulation of this
    // source.
    if (is_main)
        rows.add ("VOICE GAIN");
    if (registry != nullptr)
        for (const auto& target : registry->get_modulations_of_src (src_uuid))
            rows.add (target.dest_name.toUpperCase());
    if (auto* dests = dynamic_cast<SimpleListBox*> (kit.get ("dests")))
    {
        dests->set_rows (rows);
        dests->repaint();
    }
}

ModulationTarget ModSrcMainAdsrWidget::_target_of_row (int row) const
{
    // The VOICE GAIN row shifts the indices: on the main page, row 2 maps to modulation 1.
    const int index = is_main ? row - 1 : row;
    const auto targets = registry != nullptr ? registry->get_modulations_of_src (src_uuid) : juce::Array<ModulationTarget>();
    // Rows out of range give an empty target.
    return juce::isPositiveAndBelow (index, targets.size()) ? targets[index] : ModulationTarget {};
}

std::unique_ptr<juce::PopupMenu> ModSrcMainAdsrWidget::make_dest_menu (int row)
{
    // The VOICE GAIN row has no menu.
    if (is_main && row == 0)
        return nullptr;
    const auto target = _target_of_row (row);
    auto menu = std::make_unique<juce::PopupMenu>();
    // Copies of the registry and uuid keep REMOVE working without touching the page.
    auto reg = registry;
    const auto src = src_uuid;
    menu->addItem ("REMOVE", [reg, src, target] {
        if (reg != nullptr)
            reg->remove_modulation (src, target.dest_id);
    });
    // A SafePointer makes SELECT do nothing once the page has been deleted.
    juce::Component::SafePointer<juce::Component> page (this);
    menu->addItem ("SELECT: " + target.dest_name.toUpperCase(), [page, target] {
        if (auto* p = dynamic_cast<ModSrcMainAdsrWidget*> (page.getComponent()); p != nullptr && p->root != nullptr)
            p->root->select_param_widget (target.dest_id);
    });
    return menu;
}

void ModSrcMainAdsrWidget::on_dest_clicked (int row)
{
    auto menu = make_dest_menu (row);
    auto* dests = dynamic_cast<SimpleListBox*> (kit.get ("dests"));
    if (menu == nullptr || dests == nullptr || root == nullptr)
        return;
    juce::Component::SafePointer<ModSrcMainAdsrWidget> page (this);
    // The menu is dropped if the page goes away, and it opens beside the clicked row.
    auto options = juce::PopupMenu::Options()
                       .withDeletionCheck (*this)
                       .withStandardItemHeight (root->get_popup_item_height())
                       .withTargetComponent (dests->get_row_component (row));
    // Once the menu closes, with or without a choice, the row highlight is cleared.
    menu->showMenuAsync (options, [page] (int) {
        if (auto* p = page.getComponent())
            if (auto* list = dynamic_cast<SimpleListBox*> (p->kit.get ("dests")))
            {
                list->set_highlighted_row (-1);
                list->repaint();
            }
    });
    // The highlight is set one message later, after this click handler has returned.
    juce::MessageManager::callAsync ([page, row] {
        if (auto* p = page.getComponent())
            if (auto* list = dynamic_cast<SimpleListBox*> (p->kit.get ("dests")))
                list->set_highlighted_row (row);
    });
}

void ModSrcMainAdsrWidget::update_times()
{
    // Only attack, decay and release have time readouts; sustain has none.
    const std::pair<const char*, const char*> readouts[] = { { "A", "a_time" }, { "D", "d_time" }, { "R", "r_time" } };
    for (auto [suffix, id] : readouts)
    {
        auto param = param_registry != nullptr ? param_registry->get_param (param_prefix + "_" + suffix) : nullptr;
        // A missing label or param skips that readout and leaves its old text.
        if (auto* label = dynamic_cast<TextLabel*> (kit.get (id)); label != nullptr && param != nullptr)
            label->set_text (format_envelope_time (param->get_value()));
    }
}

//==============================================================================
ModSrcMidiChoicePage::ModSrcMidiChoicePage (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager,
                                            juce::ValueTree observed)
    : ModSrcPage (editor, "mod_src_exp_page", source_tree, undo_manager), signals (observed)
{
}

ModSrcMidiChoicePage::~ModSrcMidiChoicePage()
{
    unlink_all();
}

void ModSrcMidiChoicePage::finish_construction (std::shared_ptr<BlockChain> chain, std::shared_ptr<BlockStripState> strip,
                                                juce::ValueTree curve_tree, const juce::Identifier& curve_property)
{
    // The same order as the other pages: register, add widgets, lay out, then start the
    // controller.
    register_self();
    add_curve_editor (curve_tree, curve_property);
    add_block_strip (std::move (chain));
    build_layout();
    start_strip_controller (std::move (strip));
    // Both the source label and the burger open the choice popup.
    for (const char* id : { "midi_src", "src_burger" })
        if (auto* l = dynamic_cast<Layoutable*> (kit.get (id)))
            l->observer._on_mouse_down.add_connection (this, [this] { show_popup(); });
}

void ModSrcMidiChoicePage::update_label()
{
    // read_choice is defined by the subclass; -1 marks an unset value.
    const auto [kind, cc] = read_choice();
    if (auto* label = dynamic_cast<TextLabel*> (kit.get ("midi_src")))
        label->set_text (ModSrcMidiBase::get_src_name (kind, cc).toUpperCase());
}

void ModSrcMidiChoicePage::show_popup()
{
    // Any menu already open is closed first, so only one popup shows.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::Component::SafePointer<ModSrcMidiChoicePage> page (this);
    // A choice is applied only if the page still exists when the menu calls back.
    auto menu = ModSrcMidiBase::create_src_opup_menu ([page] (int kind, int cc) {
        if (auto* p = page.getComponent())
            p->apply_choice (kind, cc);
    });
    // Without a root the item height is 0 and there is no deletion check.
    auto options = juce::PopupMenu::Options().withStandardItemHeight (root != nullptr ? root->get_popup_item_height() : 0);
    if (root != nullptr)
        options = options.withDeletionCheck (*root);
    if (auto* anchor = kit.get ("midi_src"))
        options = options.withTargetComponent (anchor);
    menu.showMenuAsync (options);
}

//==============================================================================
namespace
{
juce::ValueTree setup_tree_of (PluginUi* editor)
{
    auto model = editor != nullptr ? editor->get_the_model() : nullptr;
    // An invalid tree when there is no model or setup; the signals then observe nothing.
    return model != nullptr && model->the_setup != nullptr ? model->the_setup->setup->tree : juce::ValueTree();
}

juce::String exp_key (int number, const char* what)
{
    // exp_key (2, "Mode") gives "E2Mode".
    return "E" + juce::String (number) + what;
}
}

ModSrcExpWidget::ModSrcExpWidget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager,
                                  std::shared_ptr<ModulationRegistry>)
    : ModSrcMidiChoicePage (editor, source_tree, undo_manager, setup_tree_of (editor))
{
    std::shared_ptr<BlockChain> chain;
    std::shared_ptr<BlockStripState> strip;
    if (auto* m = model())
    {
        chain = entry_or_empty (m->exp_chains, number);
        strip = entry_or_empty (m->exp_strips, number);
    }
    // The expression curve is stored in the setup tree under "E<n>Curve", not in the source node.
    finish_construction (chain, strip, setup_tree_of (editor), juce::Identifier (exp_key (number, "Curve")));
    // The setup announces its changes before its typed values follow them, so the label reads
    // the store a message later.
    signals._on_property_changed.add_connection (this, [this] (juce::ValueTree&, const juce::Identifier&) {
        juce::Component::SafePointer<ModSrcExpWidget> page (this);
        juce::MessageManager::callAsync ([page] {
            if (auto* p = page.getComponent())
                p->update_label();
        });
    });
    update_label();
}

std::pair<int, int> ModSrcExpWidget::read_choice() const
{
    // Only expressions 1 to 3 have setup keys; any other number reads as (-1, -1).
    if (number < 1 || number > 3)
        return { -1, -1 };
    const auto setup = signals.get_tree();
    return { (int) setup.getProperty (juce::Identifier (exp_key (number, "Mode")), -1),
             (int) setup.getProperty (juce::Identifier (exp_key (number, "CC")), -1) };
}

void ModSrcExpWidget::apply_choice (int kind, int cc)
{
    auto m = root != nullptr ? root->get_the_model() : nullptr;
    if (m == nullptr || m->the_setup == nullptr || number < 1 || number > 3)
        return;
    m->the_setup->setup->set_value (exp_key (number, "Mode"), kind);
    // The mode is always written, but a cc of -1 keeps the CC stored before.
    if (cc != -1)
        m->the_setup->setup->set_value (exp_key (number, "CC"), cc);
}

//==============================================================================
ModSrcMidi2Widget::ModSrcMidi2Widget (PluginUi* editor, juce::ValueTree source_tree, VexaUndoManager* undo_manager,
                                      std::shared_ptr<ModulationRegistry>)
    : ModSrcMidiChoicePage (editor, source_tree, undo_manager, source_tree)
{
    // The model keeps no module chains for MIDI sources yet: the strip stays empty.
    finish_construction (nullptr, nullptr, tree, LINEAR_CURVE);
    // The MIDI page's curve line and source label share the "mod_block_acc" colour.
    if (auto* curve = dynamic_cast<Layoutable*> (uikit_get<juce::Component> (kit, "curve_edit")))
        curve->set_string_param ("line_clr", "mod_block_acc");
    if (auto* label = dynamic_cast<TextLabel*> (kit.get ("midi_src")))
        label->set_text_colour ("mod_block_acc");
    // The node holds its values directly, so the label is updated at once rather than a message
    // later.
    signals._on_property_changed.add_connection (this, [this] (juce::ValueTree&, const juce::Identifier&) { update_label(); });
    update_label();
}

std::pair<int, int> ModSrcMidi2Widget::read_choice() const
{
    return { (int) tree.getProperty (StateIds::MIDI_SRC, -1), (int) tree.getProperty (StateIds::CC_NUM, -1) };
}

void ModSrcMidi2Widget::apply_choice (int kind, int cc)
{
    // Both property writes form one undo step named after the MIDI number; without an undo manager
    // they are not recorded.
    if (undo != nullptr)
        undo->begin_transaction ("Change midi-source for Midi " + juce::String (number));
    tree.setProperty (StateIds::MIDI_SRC, kind, undo);
    if (cc != -1)
        tree.setProperty (StateIds::CC_NUM, cc, undo);
    if (undo != nullptr)
        undo->end_transaction();
}

//==============================================================================
juce::Component* create_mod_src_page (PluginUi* editor, TheProcessor* processor, juce::ValueTree source_tree)
{
    // A missing processor or model is tolerated; the pages then receive null undo manager,
    // registry and params.
    auto model = processor != nullptr ? std::dynamic_pointer_cast<TheModel> (processor->get_model()) : nullptr;
    auto* undo = model != nullptr ? model->undo_manager : nullptr;
    auto registry = model != nullptr ? model->modulation_registry : nullptr;
    auto params = model != nullptr ? model->param_registry : nullptr;
    const auto type = source_tree.getType().toString();

    // bound syncs a page's kit widgets to the params of the source node once the page has been
    // built.
    auto bound = [&] (ModSrcPage* page) {
        page->kit.sync_widgets_to_params (source_tree, params.get());
        return page;
    };
    // Main and ordinary ADSR share one class; the flag picks the layout, the param prefix and the
    // VOICE GAIN row.
    if (type == "MAIN_ADSR" || type == "ADSR")
        return bound (new ModSrcMainAdsrWidget (editor, source_tree, registry, params, type == "MAIN_ADSR"));
    if (type == "KEYTRACK")
        return new ModSrcKeytrackWidget (editor, source_tree, undo);
    if (type == "EXP")
        return new ModSrcExpWidget (editor, source_tree, undo, registry);
    if (type == "MAC")
        return new ModSrcMacroWidget (editor, source_tree, undo, registry);
    if (type == "CFO")
        return bound (new ModSrcCfoWidget (editor, source_tree, undo, registry));
    if (type == "MIDI")
        return new ModSrcMidi2Widget (editor, source_tree, undo, registry);
    if (type == "MATH")
        return new ModSrcMathWidget (editor, source_tree, undo, registry);
    // An unknown type gets a plain label showing the type name.
    return new TextLabel (editor, type);
}
}
