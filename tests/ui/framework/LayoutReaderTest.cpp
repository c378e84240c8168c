/*
 * Runs LayoutReader over small scripts and checks the tokenised line table, the lines it logs to
 * an InstanceLog, and what it builds into a UiKit. The fixture makes a fresh InstanceLog for each
 * test and resets the editor globals around it, and read hands that log's owner, with a null first
 * argument, to each new reader. Building a kit emits its start and done signals. Named components
 * survive a rebuild, while unnamed ones are made anew.
 */
#include "core/InstanceLog.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/widgets/TextLabel.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
class LayoutReaderTest : public UserFoldersTest
{
protected:
    // Globals are reset on both sides, since building can change them: flag_outer_rect sets
    // LayoutDebugOptions::outer_rect.
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        reset_editor_globals();
        instance_log = std::make_unique<InstanceLog>();
    }
    // Undoes SetUp in reverse order.
    void TearDown() override
    {
        instance_log.reset();
        reset_editor_globals();
        UserFoldersTest::TearDown();
    }

    std::unique_ptr<LayoutReader> read (const juce::String& script)
    {
        return std::make_unique<LayoutReader> (nullptr, instance_log->owner, script);
    }

    std::unique_ptr<InstanceLog> instance_log;
};

juce::String joined (const juce::StringArray& tokens)
{
    // The "|" shows where one token ends and the next begins in the expected texts.
    return tokens.joinIntoString ("|");
}
}

TEST_F (LayoutReaderTest, TextStagesJoinCutExpandAndTokenise)
{
    const juce::String blanks32 = juce::String::repeatedString (" ", 32);
    struct Case
    {
        const char* name;
        juce::String script;
        std::vector<juce::String> tokens;  // one entry per line of the table
    };
    // The first token encodes the indentation as underscores, one more than the number of 4-column
    // steps: the call at column 32 gives 8 + 1 = 9, and the body's VL, 4 columns deeper, gives 10.
    // A quote opening a value stays on its token.
    const Case cases[] = {
        { "two continuations join three lines", "HL A=1 &&\n  B=2 &&\n  C=3 & D=4\nVL", { "_|HL|A|=|1|B|=|2|C|=|3|D|=|4", "_|VL" } },
        { "a comment ending in && swallows the next line", "# note &&\nVL\nHL", { "_|HL" } },
        { "# cuts a quoted text", "Label text=\"A#B\"", { "_|Label|text|=|\"A" } },
        { "// cuts a later parameter", "Label W=2 // H=3", { "_|Label|W|=|2" } },
        { "macro after an equals-free word", "SET JUST_LEFT h_just=-1\nLabel JUST_LEFT", { "_|Label|h_just|=|-1" } },
        { "macro defined below its use", "Label MW\nSET MW W=0.07", { "_|Label|W|=|0.07" } },
        { "macro as a word also replaces inside a longer word", "SET MW W=0.07\nLabel MW text=\"MWX\"", { "_|Label|W|=|0.07|text|=|\"W=0.07X\"" } },
        { "a macro only inside a longer word stays", "SET MW W=0.07\nLabel text=\"MWX\"", { "_|Label|text|=|\"MWX\"" } },
        { "macro values use earlier macros", "SET A1 h_just=0\nSET DIAL Label A1\nDIAL", { "_|Label|h_just|=|0" } },
        { "function body lands at the call's column",
          "DEF fun_osc( $OSC_ID )\nNL=$OSC_ID_layout W=1\n    VL\nEND\n" + blanks32 + "fun_osc( osc1 )",
          { "_________|NL|=|osc1_layout|W|=|1", "__________|VL" } },
        { "a missing argument replaces by nothing", "DEF f( $A, $B )\nX $A $B\nEND\nf( a )", { "_|X|a" } },
        { "key = value spellings", "HL W = 1 H= 2 L =3 k=v=w", { "_|HL|W|=|1|H|=|2|L|=|3|k|=|v=w" } },
        { "blank lines vanish", "\n   \nVL\n\n", { "_|VL" } },
        { "an empty script gives no lines", "", {} },
    };
    for (const auto& c : cases)
    {
        auto reader = read (c.script);
        // Checking the count first keeps the index loop below inside both tables.
        ASSERT_EQ (reader->lines.size(), c.tokens.size()) << c.name;
        for (size_t i = 0; i < c.tokens.size(); ++i)
        {
            EXPECT_EQ (joined (reader->lines[i].tokens), c.tokens[i]) << c.name;
            EXPECT_EQ (reader->lines[i].number, (int) i + 1) << c.name;
        }
    }
}

TEST_F (LayoutReaderTest, ReadingLogsItsEndAndBadIndentation)
{
    // The six-space line is logged as bad indentation but still kept; 6 columns truncate to one
    // step, giving "__".
    auto reader = read ("VL\n      HL W=1\n");
    ASSERT_EQ (reader->lines.size(), 2u);
    EXPECT_EQ (reader->lines[1].tokens[0], "__");
    const auto texts = instance_log->texts();
    EXPECT_TRUE (texts.contains ("ERROR: while parsing dynamic layout <line 2 > invalid indentation"));
    // The offending line is echoed in quotes, three spaces in.
    EXPECT_TRUE (texts.contains ("   '      HL W=1'"));
    EXPECT_TRUE (texts.contains ("Read dynamic layout from binary description."));
}

TEST_F (LayoutReaderTest, BuildsABlockIntoItsKit)
{
    // Only the lines between NL=blk and the next NL build into the kit, so "wrong" and "not_here"
    // are never made.
    auto reader = read ("NL=other\nVL=wrong\n"
                        "NL=blk\n"
                        "flag_outer_rect\n"
                        "ASPECT_RATIO 1.5\n"
                        "    HL=row W=0.5f S=.005 text=\"x\"\n"
                        "        Label=title text=\"DX POWER\" H=2 W=\n"
                        "        Label text=DX\n"
                        "        VL\n"
                        "        vl\n"
                        "NL=next\nVL=not_here\n");
    UiKit kit ("blk");
    TestWidget block;
    kit.add ("blk", &block, false);
    int starts = 0, dones = 0;
    TestWidget receiver_owner;
    kit._on_build_start.add_connection (&receiver_owner, [&] { ++starts; });
    kit._on_build_done.add_connection (&receiver_owner, [&] { ++dones; });
    reader->add (kit);

    EXPECT_EQ (starts, 1);
    EXPECT_EQ (dones, 1);
    EXPECT_TRUE (LayoutDebugOptions::outer_rect);
    EXPECT_FLOAT_EQ (kit.aspect_ratio, 1.5f);
    EXPECT_EQ (kit.get ("wrong"), nullptr);
    EXPECT_EQ (kit.get ("not_here"), nullptr);

    auto* row = dynamic_cast<H_Layout*> (kit.get ("row"));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getParentComponent(), &block);
    // "0.5f" and ".005" both parse as numbers.
    EXPECT_FLOAT_EQ (row->geometry.W, 0.5f);
    EXPECT_FLOAT_EQ (row->geometry.S, 0.005f);

    auto* title = dynamic_cast<TextLabel*> (kit.get ("title"));
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->text, "DX POWER");
    EXPECT_EQ (title->getParentComponent(), row);
    EXPECT_FLOAT_EQ (title->geometry.H, 2.0f);
    // "W=" with nothing after it gives 0.
    EXPECT_FLOAT_EQ (title->geometry.W, 0.0f);

    // Unnamed components are named by kind and table line; the lower-case kind is none.
    EXPECT_NE (dynamic_cast<TextLabel*> (kit.get ("Label_8_")), nullptr);
    auto* anonymous = dynamic_cast<V_Layout*> (kit.get ("VL_9_"));
    ASSERT_NE (anonymous, nullptr);
    EXPECT_EQ (anonymous->getParentComponent(), row);
    EXPECT_EQ (kit.get ("vl"), nullptr);

    const auto texts = instance_log->texts();
    EXPECT_TRUE (texts.contains ("ERROR: while parsing dynamic layout <line 6 > invalid parameter: 'text'"));
    EXPECT_TRUE (texts.contains ("ERROR: while parsing dynamic layout <line 8 > invalid parameter: 'text'"));

    // A second build keeps the named components and makes the anonymous ones anew.
    title->geometry.H = 9.0f;
    // A SafePointer turns null when its component is deleted, which shows the old anonymous VL is
    // destroyed by the rebuild.
    juce::Component::SafePointer<juce::Component> old_anonymous (anonymous);
    reader->add (kit);
    EXPECT_EQ (kit.get ("title"), title);
    // The rebuild also sets the script's values again, taking H from 9 back to 2.
    EXPECT_FLOAT_EQ (title->geometry.H, 2.0f);
    EXPECT_EQ (old_anonymous.getComponent(), nullptr);
    EXPECT_NE (kit.get ("VL_9_"), nullptr);
}

TEST_F (LayoutReaderTest, AKitWithoutABlockIsReportedAndStillSignalled)
{
    auto reader = read ("NL=blk\nVL\n");
    UiKit kit ("nothing");
    int signals = 0;
    TestWidget receiver_owner;
    kit._on_build_start.add_connection (&receiver_owner, [&] { ++signals; });
    kit._on_build_done.add_connection (&receiver_owner, [&] { ++signals; });
    reader->add (kit);
    EXPECT_EQ (signals, 2);
    EXPECT_TRUE (instance_log->texts().contains ("ERROR: while parsing dynamic layout <line 2 > Did not found definition of 'nothing'"));
    EXPECT_EQ (reader->kits.size(), 1u);
}

TEST_F (LayoutReaderTest, ADestroyedKitLeavesTheReader)
{
    // After the kit's scope ends, the reader's list no longer holds it.
    auto reader = read ("NL=blk\n");
    {
        UiKit kit ("blk");
        reader->add (kit);
        EXPECT_EQ (reader->kits.size(), 1u);
    }
    EXPECT_TRUE (reader->kits.empty());
}

TEST_F (LayoutReaderTest, FactoryKindsComeAfterBuiltInOnesAndTheFirstNameWins)
{
    // Thing is not a built-in kind, so the first factory registered for it makes t1; the VL
    // factory is never called, because built-in kinds are looked up first.
    auto reader = read ("NL=blk\n    VL=col\n        Thing=t1\n        VL=v2\n");
    int first = 0, second = 0, vl = 0;
    reader->add_factory ("Thing", [&]() -> juce::Component* { ++first; return new TestWidget(); });
    reader->add_factory ("Thing", [&]() -> juce::Component* { ++second; return new TestWidget(); });
    reader->add_factory ("VL", [&]() -> juce::Component* { ++vl; return new TestWidget(); });
    UiKit kit ("blk");
    TestWidget block;
    kit.add ("blk", &block, false);
    reader->add (kit);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
    EXPECT_EQ (vl, 0);
    EXPECT_EQ (kit.get ("t1")->getParentComponent(), kit.get ("col"));
}

TEST_F (LayoutReaderTest, TheEmbeddedScriptBuildsTheEditorBlock)
{
    // An empty file makes the reader use the script embedded in the build.
    LayoutReader reader (nullptr, instance_log->owner, juce::File());
    ASSERT_FALSE (reader.lines.empty());
    EXPECT_EQ (joined (reader.lines[0].tokens), "_|NL|=|plugin_ui");
    UiKit kit ("plugin_ui");
    TestWidget editor, master, rows;
    kit.add ("plugin_ui", &editor, false);
    kit.add ("ogl_master", &master, false);
    kit.add ("main_rows", &rows, false);
    float corner_size = 0.02f;
    // corner_size is bound by name, so the script's value, 0.015, replaces the 0.02 set here.
    master.add_float_param ("corner_size", &corner_size);
    reader.add (kit);
    EXPECT_FLOAT_EQ (corner_size, 0.015f);
    EXPECT_FLOAT_EQ (kit.aspect_ratio, 1.0f);
    // Components added to the kit beforehand are placed under the parents the script gives them.
    EXPECT_EQ (master.getParentComponent(), &editor);
    EXPECT_EQ (rows.getParentComponent(), &master);
    EXPECT_FALSE (instance_log->texts().joinIntoString ("\n").contains ("ERROR"));
}
}
