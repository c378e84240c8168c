#include "blocks/catalogue/BlockTypeInfo.h"
#include "core/InstanceLog.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/LayoutBlocks.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/TheUi.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"

namespace vexa::test
{
class BlockWidgetLayoutsTest : public EditorTest
{
};

// Every block type finds the layout its widget kind names, with the header, the line and a
// control for each of its parameters, switches and choices.
TEST_F (BlockWidgetLayoutsTest, EveryBlockTypeFindsItsLayoutWithHeaderLineAndControls)
{
    InstanceLog log;
    LayoutReader reader (nullptr, log.owner, juce::File());
    UiFactory::add_factories (reader, nullptr);

    // Two types declare a fourth parameter that their three-dial kinds have no control for; the
    // tempo of the arpeggiator and the delay is a label that opens a menu, not a control.
    const std::pair<const char*, const char*> without_control[] = {
        { "OrbMod", "p_3" }, { "AmpMod", "p_3" }, { "MidiArp", "p_1" }, { "DelayFx", "p_5" }
    };

    juce::StringArray kinds;
    for (auto type : all_block_types())
    {
        const auto& info = block_type_info (type);
        const int m = info.extra_param_names.size();
        const int n = make_block_param_decls (type).size() - m;
        const auto kind = info.widget_type.isNotEmpty() ? info.widget_type : "GenericBlockWidget_" + juce::String (n);
        kinds.addIfNotAlreadyThere (kind);
        auto built = build_kind (reader, kind);

        juce::StringArray ids { "is_on", "burger", "block_name", "line" };
        for (int i = 0; i < n; ++i)
            ids.add ("p_" + juce::String (i));
        for (int j = 0; j < m; ++j)
            ids.add ("s_" + juce::String (j));
        for (auto [type_id, id] : without_control)
            if (info.type_id == type_id)
                ids.removeString (id);
        for (const auto& id : ids)
            EXPECT_NE (built.kit->find (id), nullptr) << info.type_id << " " << kind << " " << id;
    }
    // The kinds no block type names yet still hold the header and the line.
    for (int k = 1; k <= last_block_widget_kind; ++k)
    {
        const juce::String kind = layout_block_names[k];
        kinds.addIfNotAlreadyThere (kind);
        auto built = build_kind (reader, kind);
        for (auto* id : { "is_on", "burger", "block_name", "line" })
            EXPECT_NE (built.kit->find (id), nullptr) << kind << " " << id;
    }

    // All kinds side by side, as a strip would hold them.
    const int w = 130, h = 150, per_row = 8;
    juce::Component sheet;
    sheet.setSize (w * per_row, h * ((kinds.size() + per_row - 1) / per_row));
    std::vector<BuiltKind> shown;
    for (int k = 0; k < kinds.size(); ++k)
    {
        shown.push_back (build_kind (reader, kinds[k]));
        auto& panel = *shown.back().panel;
        sheet.addAndMakeVisible (panel);
        panel.setBounds ((k % per_row) * w, (k / per_row) * h, w, h);
        if (auto* name = dynamic_cast<juce::Label*> (shown.back().kit->find ("block_name")))
            name->setText (kinds[k].toUpperCase().substring (0, 12), juce::dontSendNotification);
    }
    save_screenshot (render (sheet), "block_widget_layouts");

    EXPECT_FALSE (log.texts().joinIntoString ("\n").contains ("ERROR")) << log.texts().joinIntoString ("\n");
    EXPECT_FALSE (log.static_texts().joinIntoString ("\n").contains ("uikit")) << log.static_texts().joinIntoString ("\n");
    for (auto& built : shown)
        sheet.removeChildComponent (built.panel.get());
}
}
