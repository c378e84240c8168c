#include "ids/StateIds.h"
#include "params/ParamRegistry.h"
#include "ui/framework/LayoutBlocks.h"
#include "ui/modulation/ModSrcItemWidgets.h"
#include "ui/modulation/ModSrcPages.h"
#include "ui/pages/FileExistsDialog.h"
#include "ui/pages/PageTestKit.h"
#include "ui/pages/SavePresetDialog.h"

#include <map>

namespace vexa::test
{
namespace
{
juce::ValueTree source_tree (const char* type)
{
    juce::ValueTree tree { juce::Identifier (type) };
    tree.setProperty (StateIds::MOD_SRC_INDEX, 1, nullptr);
    tree.setProperty (StateIds::object_id, juce::String (type) + "_1", nullptr);
    return tree;
}

// Every line of the process log, instance and process-wide.
juce::StringArray all_log_lines()
{
    juce::StringArray lines;
    lines.addLines (plugin_log().get_log_file().loadFileAsString());
    return lines;
}

// The value of key on a tokenised line (key "=" value triples follow the id), without quotes.
juce::StringArray values_of (const LayoutLine& line, const juce::String& key)
{
    juce::StringArray values;
    for (int i = 2; i + 2 < line.tokens.size(); ++i)
        if (line.tokens[i] == key && line.tokens[i + 1] == "=")
            values.add (line.tokens[i + 2].removeCharacters ("\""));
    return values;
}

// Every block of the script built into its kit with the components its owner makes in code: the
// editor builds "plugin_ui" itself, the dialogs, items and pages are their real classes, the block
// widgets panels with the block types' coded widgets.
class LayoutScriptTest : public PageTest
{
protected:
    void TearDown() override
    {
        // Before the editor whose reader and selection groups they use.
        owners.clear();
        block_widgets.clear();
        PageTest::TearDown();
    }

    void build_every_block()
    {
        auto* root = editor.get();
        kits["plugin_ui"] = &editor->kit;
        const std::pair<const char*, const char*> page_sources[] = {
            { "mod_src_exp_page", "EXP" },     { "mod_src_math_page", "MATH" }, { "mod_src_cfo_page", "CFO" },
            { "main_adsr_page", "MAIN_ADSR" }, { "adsr_page", "ADSR" },         { "keytrack_page", "KEYTRACK" },
        };
        for (int k = 1; k < (int) std::size (layout_block_names); ++k)
        {
            const juce::String name = layout_block_names[k];
            UiKit* kit = nullptr;
            if (k <= last_block_widget_kind || name == "mod_src_macro_page")  // the macro page builds nothing itself
            {
                block_widgets.push_back (build_kind (editor->layout_reader, name, root));
                kit = block_widgets.back().kit.get();
            }
            else if (name == "FileExistsDialog")
                kit = &own (new FileExistsDialog (root))->kit;
            else if (name == "SavePresetDialog")
                kit = &own (new SavePresetDialog (root))->kit;
            else if (name == "mod_item" || name == "macro_mod_item")
                kit = &own (new ModSrcWidget (root, name, source_tree (name == "mod_item" ? "CFO" : "MAC")))->kit;
            else if (name == "setup_mod_item")
                kit = &own (new ModSrcExpItemWidget (root, "E1"))->kit;
            else
                for (auto [page, type] : page_sources)
                    if (name == page)
                        if (auto* built = dynamic_cast<ModSrcPage*> (own (create_mod_src_page (root, processor.get(), source_tree (type)))))
                            kit = &built->kit;
            kits[name] = kit;
        }
    }

    template <typename T>
    T* own (T* component)
    {
        owners.emplace_back (component);
        return component;
    }

    std::map<juce::String, UiKit*> kits;
    std::vector<std::unique_ptr<juce::Component>> owners;
    std::vector<BuiltKind> block_widgets;
};
}

TEST_F (LayoutScriptTest, EveryBlockBuildsWithoutErrors)
{
    build_every_block();
    for (auto* name : layout_block_names)
        EXPECT_NE (kits[name], nullptr) << name;

    const auto lines = all_log_lines();
    const auto log = lines.joinIntoString ("\n");
    for (auto* fault : { "invalid indentation", "Did not found definition", "invalid parameter", "while parsing" })
        EXPECT_FALSE (log.contains (fault)) << fault << "\n" << log;
    for (const auto& line : lines)
        EXPECT_FALSE (line.contains ("uikit ") && line.endsWith (" failed")) << line;

    // The script holds each block once, and only the editor's block fixes the aspect ratio.
    const auto& reader = editor->layout_reader;
    std::map<juce::String, int> starts;
    juce::String block;
    juce::StringArray aspect_ratios;
    for (const auto& line : reader.lines)
    {
        if (line.tokens.size() < 2 || line.tokens[0] != "_")
            continue;
        if (line.tokens[1] == "NL" && line.tokens.size() > 3)
            ++starts[block = line.tokens[3]];
        else if (line.tokens[1].toUpperCase() == "ASPECT_RATIO")
            aspect_ratios.add (block + " " + line.tokens[2]);
    }
    for (auto* name : layout_block_names)
        EXPECT_EQ (starts[name], 1) << name;
    EXPECT_EQ (aspect_ratios.joinIntoString (","), "plugin_ui 1.0");

    // The editor's block places every component the editor made in code, but these.
    const juce::StringArray unplaced {
        "plugin_ui",                    // the root
        "browse_col_4",                 // the browser binds four filter columns
    };
    for (const auto& id : editor->kit.external_ids)
    {
        if (! unplaced.contains (id))
        {
            EXPECT_NE (editor->kit.get (id)->getParentComponent(), nullptr) << id << " is not placed";
        }
    }

    // Every parameter a widget binds by name exists; "$" stands for a number its owner fills in.
    auto* registry = model().param_registry.get();
    for (const auto& line : reader.lines)
        for (const auto& id : values_of (line, "sync_to"))
            EXPECT_TRUE (id.contains ("$") || registry->has_param (id)) << id << " on line " << line.number << ": " << line.text;
}
}

namespace vexa::test
{
namespace
{
// The ids the page controllers look up, by the kit they look in (drawn from the controllers and
// the ids their descriptions name).
const std::pair<const char*, const char*> looked_up_ids[] = {
    // main tabs
    { "plugin_ui", "main_tabs browse_top browse_tab midi_tab osc1_tab fil_tab fx1_tab mod_tab "
                   "browse_btn midi_btn osc1_btn fil_btn fx1_btn mod_btn "
                   "browse_btn_indicator midi_btn_indicator osc1_btn_indicator fil_btn_indicator fx1_btn_indicator mod_btn_indicator "
                   "browse_btn_con midi_btn_con osc1_btn_con fil_btn_con fx1_btn_con mod_btn_con "
                   "browse_btn_back midi_btn_back osc1_btn_back fil_btn_back fx1_btn_back mod_btn_back "
                   "osc1_strip osc1_mix_lo osc1_on fil_on fx1_on midi_on" },
    // module strips, sections, randomising
    { "plugin_ui", "midi_strip osc1_strip fil_strip fx1_strip random dice osc1_burger fx1_burger fil_burger" },
    // patch bar, undo
    { "plugin_ui", "patch_name save_patch init patch_prev patch_next patch_burger presets_burger main_rows undo redo" },
    // preset browser
    { "plugin_ui", "browse_label_0 browse_label_1 browse_label_2 browse_label_3 browse_col_0 browse_col_1 browse_col_2 "
                   "browse_col_3 browse_frame_0 browse_frame_1 browse_frame_2 browse_frame_3 search_word search_word_frame "
                   "clear_search_word search_field_area use_name_switch use_notes_switch use_author_switch use_tags_switch "
                   "sort_by_fav sort_by_pack sort_by_subfolder sort_by_name fav_only fav_only_label preset_list preset_cnt fav_icon" },
    // oscillator page
    { "plugin_ui", "osc1_layout osc1_iris osc1_iris_pos osc1_pos osc1_i2_mode osc1_p5 osc1_oct fork1" },
    // modulation strip, matrix, setup page
    { "plugin_ui", "mod_strip mod_matrix crt_slider_label crt_slider_name exp1 exp2 exp3 exp1_source exp2_source "
                   "exp3_source setup_burger setup_label setup_name master_label master_pitch glide_label glide_range "
                   "pb_label pb_range cpu_label cpu_value" },
    // other controls, the dialogs' anchor, the tooltips
    { "plugin_ui", "vexa_logo panic tooltips_on wave_drag preset_notes version user_message legato_layout porta_layout "
                   "leg_time mpe_display fx1_send_lo ogl_master tooltips" },
    { "SavePresetDialog", "new_name tags0 tags1 tags2 tags3 tags4 tags5 tags6 tags0_label tags1_label tags2_label "
                          "tags3_label tags4_label tags5_label tags6_label preset author dir_burger directory "
                          "preset_notes cancel overwrite save" },
    { "FileExistsDialog", "cancel overwrite versionize dir filename" },
    { "mod_item", "ATV buttons svl remove_btn label value" },
    { "setup_mod_item", "ATV svl label value source" },
    { "main_adsr_page", "dests adsr_display burger title sp_label a_time d_time r_time slider_A slider_D slider_S slider_R "
                        "slider_ratio_A slider_ratio_DR" },
    { "adsr_page", "dests adsr_display burger sp_label a_time d_time r_time slider_A slider_D slider_S slider_R "
                   "slider_ratio_A slider_ratio_DR" },
    { "keytrack_page", "src curve_edit" },
    { "mod_src_math_page", "src input curve_edit" },
    { "mod_src_exp_page", "midi_src src_burger curve_edit" },
    { "mod_src_cfo_page", "mseg flip flop hsnap hsnap_val vsnap vsnap_val rate rate_label bpm bpm_txt burger retrig blockchain" },
};

// Looked up although no layout places them: their controllers check for them and go on.
const char* const absent_ids[] = {
    "main_adsr_page:title",  // the main envelope's title stays as the script writes it
    "setup_mod_item:source", // the setup panel lays out each item's source as "exp<n>_source"
};
}

TEST_F (LayoutScriptTest, EveryIdTheControllersLookUpExists)
{
    build_every_block();
    juce::StringArray absent;
    for (auto* id : absent_ids)
        absent.add (id);
    for (auto [kit_name, ids] : looked_up_ids)
    {
        auto* kit = kits[kit_name];
        ASSERT_NE (kit, nullptr) << kit_name;
        for (const auto& id : juce::StringArray::fromTokens (ids, " ", ""))
        {
            // A listed absence that a layout now places leaves the list.
            const bool listed = absent.contains (juce::String (kit_name) + ":" + id);
            EXPECT_EQ (kit->find (id) != nullptr, ! listed) << kit_name << ":" << id << (listed ? " is listed as absent" : "");
        }
    }
}
}
