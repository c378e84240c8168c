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

    // Every parameter a widget binds by name exists; "$" stands for a number its owner fills in.
    auto* registry = model().param_registry.get();
    for (const auto& line : reader.lines)
        for (const auto& id : values_of (line, "sync_to"))
            EXPECT_TRUE (id.contains ("$") || registry->has_param (id)) << id << " on line " << line.number << ": " << line.text;
}
}
