/*
 * Tests the reduction that turns an imported plugin state into one this model can hold. It drops
 * unknown parts and keeps at most each strip's allowance of available blocks. It rebuilds the midi
 * strip with four fixed blocks and fills the mod strip to a fixed set of sources. It also drops
 * modulations from dropped sources or to unknown parameters. Small builders make ValueTree nodes,
 * blocks, modulations and sources, and the fixture provides the registries and the available block
 * ids. Each reduction logs its notes on the line after 'Imported preset:', which notes() reads
 * back; the input tree must never change. The last tests run the converter built from live
 * registries, alone and when installed into a plugin state that is switched.
 */
#include "presets/StateReduction.h"

#include "../core/SwitchRig.h"
#include "../processor/TestProcessor.h"
#include "PresetTestFiles.h"
#include "core/ReleasePool.h"
#include "engine/BlockRegistry.h"
#include "ids/BlockEntryIds.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcRegistry.h"
#include "params/ParamDescription.h"
#include "params/ParamRegistry.h"
#include "sources/NMFSet.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using Props = std::initializer_list<std::pair<const char*, juce::var>>;

// Builds a tree of the given type, setting properties and then appending children in the order
// given.
juce::ValueTree node (const char* type, Props props = {}, std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree tree (type);
    for (const auto& [name, value] : props)
        tree.setProperty (name, value, nullptr);
    for (const auto& child : children)
        tree.appendChild (child, nullptr);
    return tree;
}

// A block entry whose instance id decides whether it is available; the type id is always 'T' and
// the instance is 1.
juce::ValueTree block (const char* iid)
{
    return node ("BLOCK_VT", { { "INSTANCE", 1 }, { "BLOCK_IID", iid }, { "BLOCK_TID", "T" } });
}

// The destination is matched against registered parameter ids, and the source against the object
// ids of kept mod sources.
juce::ValueTree mod (const char* source, const char* destination)
{
    return node ("MOD", { { "mod_src_uuid", source }, { "mod_dest_uuid", destination } });
}

// The index, not the object id, decides which slot a source fills: an ADSR with index 2 becomes
// ADSR_2 whatever its object_id.
juce::ValueTree source (const char* type, const char* object_id, int index = 1)
{
    return node (type, { { "object_id", object_id }, { "MOD_SRC_INDEX", index } });
}

// The smallest root the reduction handles: a versioned Korv_Plugin with one PARTS child holding
// the given parts.
juce::ValueTree state_of (std::initializer_list<juce::ValueTree> parts)
{
    return node ("Korv_Plugin", { { "version", 3 } }, { node ("PARTS", {}, parts) });
}

// The model's registries as the reduction sees them: the five source types, the host
// parameters "red_cut" and "red_res", and the block instance ids in `available`.
class StateReductionTest : public test::UserFoldersTest
{
protected:
    StateReductionTest()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const char* id : { "red_cut", "red_res" })
        {
            // Each id must be registered as a description before ParamDescription::find can return
            // it on the next line.
            register_description (ParamDecl (id, id, id));
            layout.add (ParamDescription::find (id)._create_ranged_audio_parameter (nullptr));
        }
        // The hosted parameters are built from the layout above, and the ParamRegistry below is
        // built on their state, so this order is required.
        hosted = std::make_unique<test::HostedParameters> (&undo, std::move (layout));
        params = std::make_shared<ParamRegistry> (hosted->state, &undo, 24, hub);
        types->register_main_adsr_type();
        types->register_expression_type();
        types->register_cfo_type();
        types->register_keytrack_type();
        types->register_adsr_type();
    }

    juce::ValueTree reduce (const juce::ValueTree& state) { return reduce_imported_state (state, available, *params, *types); }

    // The notes of the last reduction as logged: joined with ", ".
    juce::String notes() const
    {
        const auto lines = log.lines();
        for (int i = lines.size() - 2; i >= 0; --i)
            if (lines[i] == "Imported preset:")
                return lines[i + 1];
        return "<no notes line>";
    }

    test::StaticLog log;
    juce::SharedResourcePointer<ReleasePool> pool;
    juce::UndoManager undo;
    std::unique_ptr<test::HostedParameters> hosted;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<ParamRegistry> params;
    // Initialised from hub, so it must stay declared after hub.
    std::shared_ptr<ModSrcRegistry> types = std::make_shared<ModSrcRegistry> (hub);
    // Five filter ids, so a fil part can hold more blocks than its allowance of three.
    juce::StringArray available { "Osc_1", "Filter_1", "Filter_2", "Filter_3", "Filter_4", "Filter_5", "Env_1" };
};
}

// The midi strips allow four blocks; osc1, fil, fx1, exp3 and cfo2 allow three; every other type,
// including an empty one, allows none.
TEST (StateReductionRules, StripAllowances)
{
    struct Case { const char* type; int expected; };
    const Case cases[] = {
        { "midi", 4 }, { "midi2", 4 }, { "osc1", 3 }, { "fil", 3 },     { "fx1", 3 },     { "exp3", 3 },
        { "cfo2", 3 }, { "fx2", 0 },   { "adsr1", 0 }, { "adsr2", 0 }, { "keytrack1", 0 }, { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (max_blocks_of_strip (c.type), c.expected) << c.type;
}

// One part in, the reduced PARTS out (invalid: no part), and the notes.
TEST_F (StateReductionTest, PartsTable)
{
    const auto fil_props = Props { { "on", true }, { "mix", 0.5 } };
    const auto nmf_1 = juce::var ("first set");

    struct Case
    {
        const char* what;
        juce::ValueTree part;
        juce::ValueTree expected;  // invalid: dropped
        juce::StringArray notes;
    };
    // With osc1, the three filters fill the allowance and both Osc_1 blocks are surplus but noted
    // once. With fx1, Gone_1 twice and an entry without an id are skipped, noted once each, and do
    // not use up the allowance. In the modulation case, MAC_1 goes, red_gone is no registered
    // parameter, ADSR_3 and an empty source are dropped, and EXP_7 and ADSR_1 stay.
    const Case cases[] = {
        { "unknown part", node ("osc2", {}, { block ("Osc_1") }), {}, { "Ignored partosc2" } },
        { "allowance keeps the first three",
          node ("fil", fil_props, { block ("Filter_1"), block ("Filter_2"), block ("Filter_3"), block ("Filter_4"), block ("Filter_5") }),
          node ("fil", fil_props, { block ("Filter_1"), block ("Filter_2"), block ("Filter_3") }),
          { "Ignored block as there are too many:Filter_4", "Ignored block as there are too many:Filter_5" } },
        { "surplus of one id noted once",
          node ("osc1", {}, { block ("Filter_1"), block ("Filter_2"), block ("Filter_3"), block ("Osc_1"), block ("Osc_1") }),
          node ("osc1", {}, { block ("Filter_1"), block ("Filter_2"), block ("Filter_3") }),
          { "Ignored block as there are too many:Osc_1" } },
        { "unavailable blocks are skipped, not counted",
          node ("fx1", {}, { block ("Gone_1"), block ("Osc_1"), block ("Gone_1"), node ("BLOCK_VT") }),
          node ("fx1", {}, { block ("Osc_1") }),
          { "Ignored non-available block: Gone_1", "Ignored non-available block: " } },
        { "envelope strips keep no block", node ("adsr1", { { "a", 1 } }, { block ("Env_1") }), node ("adsr1", { { "a", 1 } }),
          { "Ignored block as there are too many:Env_1" } },
        { "midi strip rebuilt",
          node ("midi", { { "on", true } }, { block ("Osc_1"), block ("MidiFoo_1") }),
          node ("midi", { { "on", true } },
                { node ("BLOCK_VT", { { "INSTANCE", 1 }, { "BLOCK_IID", "MidiChords_1" }, { "BLOCK_TID", "MidiChords" },
                                      { "BLOCK_NAME", "CHORD" }, { "SHORT_NAME", "Chord" } }),
                  node ("BLOCK_VT", { { "INSTANCE", 1 }, { "BLOCK_IID", "MidiArp_1" }, { "BLOCK_TID", "MidiArp" },
                                      { "BLOCK_NAME", "ARP" }, { "SHORT_NAME", "ARP" } }),
                  node ("BLOCK_VT", { { "INSTANCE", 1 }, { "BLOCK_IID", "MidiScale_1" }, { "BLOCK_TID", "MidiScale" },
                                      { "BLOCK_NAME", "SCALE" }, { "SHORT_NAME", "Scale" } }),
                  node ("BLOCK_VT", { { "INSTANCE", 1 }, { "BLOCK_IID", "MidiTransposer_1" }, { "BLOCK_TID", "MidiTransposer" },
                                      { "BLOCK_NAME", "TRANS" }, { "SHORT_NAME", "Trans" } }) }),
          { "Ensure MidiChords, Arp, Scale and Transposer are in place" } },
        { "second NMF set emptied",
          node ("KORV_SPECIFIC_STATE", { { "NMFSET_1", nmf_1 }, { "NMFSET_2", "second set" }, { "AUTHOR_NAME", "ME" } },
                { node ("KEEP") }),
          node ("KORV_SPECIFIC_STATE", { { "NMFSET_1", nmf_1 }, { "NMFSET_2", NMFSet::empty_as_var() }, { "AUTHOR_NAME", "ME" } },
                { node ("KEEP") }),
          {} },
        { "modulations by source and destination",
          node ("MODS", { { "n", 2 } },
                { mod ("CFO_1", "red_cut"), mod ("EXP_7", "red_res"), mod ("MAC_1", "red_cut"), mod ("ADSR_2", "red_gone"),
                  mod ("MAC_1", "red_res"), mod ("ADSR_1", "red_res"), mod ("ADSR_3", "red_res"), mod ("", "red_res") }),
          node ("MODS", { { "n", 2 } }, { mod ("CFO_1", "red_cut"), mod ("EXP_7", "red_res"), mod ("ADSR_1", "red_res") }),
          { "Ignored modulation fromMAC_1", "Ignored modulation of paramred_gone", "Ignored modulation fromADSR_3",
            "Ignored modulation from" } },
    };

    for (const auto& c : cases)
    {
        const auto input = state_of ({ c.part });
        // A deep copy, so the check after the reduction compares against the input as it was.
        const auto before = input.createCopy();
        const auto output = reduce (input);

        const auto parts = output.getChildWithName ("PARTS");
        ASSERT_TRUE (parts.isValid()) << c.what;
        // An invalid expected tree means the part must be dropped, leaving PARTS empty.
        if (c.expected.isValid())
        {
            ASSERT_EQ (parts.getNumChildren(), 1) << c.what;
            EXPECT_TRUE (parts.getChild (0).isEquivalentTo (c.expected))
                << c.what << "\n" << parts.getChild (0).toXmlString() << "\nexpected\n" << c.expected.toXmlString();
        }
        else
            EXPECT_EQ (parts.getNumChildren(), 0) << c.what;
        EXPECT_EQ (notes(), c.notes.joinIntoString (", ")) << c.what;
        EXPECT_TRUE (input.isEquivalentTo (before)) << c.what;  // the input is never changed
    }
}

TEST_F (StateReductionTest, RootKeepsParamsAndPartsInOrderAndDropsOtherChildren)
{
    // STRAY is neither a PARAM nor PARTS and is dropped. Both osc2 parts are unknown, so only osc1
    // remains, and each osc2 is noted separately.
    auto input = node ("Korv_Plugin", { { "version", 3 } },
                       { node ("PARAM", { { "id", "a" } }), node ("STRAY"),
                         node ("PARTS", { { "p", 1 } }, { node ("osc2"), node ("osc1"), node ("osc2") }),
                         node ("PARAM", { { "id", "b" } }) });
    const auto before = input.createCopy();
    const auto output = reduce (input);

    const auto expected = node ("Korv_Plugin", { { "version", 3 } },
                                { node ("PARAM", { { "id", "a" } }), node ("PARTS", { { "p", 1 } }, { node ("osc1") }),
                                  node ("PARAM", { { "id", "b" } }) });
    EXPECT_TRUE (output.isEquivalentTo (expected)) << output.toXmlString();
    EXPECT_TRUE (input.isEquivalentTo (before));
    EXPECT_EQ (notes(), "Ignored partosc2, Ignored partosc2");  // noted every time
    // The dropped STRAY child is also logged as an error line.
    EXPECT_TRUE (log.lines().contains ("ERROR: Reduction to Ombrexe state found invalid valuetree child " + juce::String::repeatedString ("#", 52)));

    // Without PARTS nothing is added; an invalid tree passes unchanged.
    const auto bare = reduce (node ("Korv_Plugin", {}, { node ("PARAM") }));
    EXPECT_FALSE (bare.getChildWithName ("PARTS").isValid());
    EXPECT_EQ (notes(), "");
    // An invalid tree comes back invalid.
    EXPECT_FALSE (reduce ({}).isValid());
}

// With all five types registered, the mod strip comes out with ten sources in type order:
// MAIN_ADSR, two ADSR, three CFO, KEYTRACK, three EXP. MATH is dropped. CFO and EXP sources are
// ordered by their ids: CFO_1 (child 6) and CFO_2 (child 2) are copied, and CFO_3 is missing and
// created. EXP_1, EXP_2 and EXP_3 are taken from children 5, 1 and 8.
TEST_F (StateReductionTest, ModStripHoldsTheTenSourcesCopiedOrCreated)
{
    const auto main_adsr = source ("MAIN_ADSR", "any-main");
    const auto adsr_1 = source ("ADSR", "x", 1);
    const auto adsr_2 = source ("ADSR", "whatever", 2);  // taken for ADSR_2 by its index
    const auto keytrack = source ("KEYTRACK", "kt-7");
    const auto strip = node ("mod_strip", { { "sel", 4 } },
                             { source ("MATH", "MATH_1"), source ("EXP", "EXP_2"), source ("CFO", "CFO_2"), keytrack, adsr_2,
                               source ("EXP", "EXP_1"), source ("CFO", "CFO_1"), main_adsr, source ("EXP", "EXP_3"), adsr_1 });

    const auto output = reduce (state_of ({ strip })).getChildWithName ("PARTS").getChildWithName ("mod_strip");
    ASSERT_EQ (output.getNumChildren(), 10);
    EXPECT_EQ (output["sel"], juce::var (4));

    struct Expected { const char* type; juce::ValueTree copy_of; };
    // An entry without copy_of is a source created from the registry, checked only by type here.
    const Expected expected[] = {
        { "MAIN_ADSR", main_adsr }, { "ADSR", adsr_1 },      { "ADSR", adsr_2 },
        { "CFO", strip.getChild (6) }, { "CFO", strip.getChild (2) }, { "CFO", {} },
        { "KEYTRACK", keytrack },   { "EXP", strip.getChild (5) }, { "EXP", strip.getChild (1) }, { "EXP", strip.getChild (8) },
    };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (output.getChild (i).getType().toString(), expected[i].type) << i;
        if (expected[i].copy_of.isValid())
        {
            EXPECT_TRUE (output.getChild (i).isEquivalentTo (expected[i].copy_of)) << i;
        }
    }
    // The created CFO is the registry's template with an id of its own.
    EXPECT_TRUE (output.getChild (5).hasProperty ("object_id"));
    EXPECT_FALSE (output.getChild (5)["object_id"].toString().isEmpty());

    const auto n = notes();
    for (const char* note : { "Copy from preset:MAIN_ADSR", "Copy from preset:ADSR_1", "Copy from preset:ADSR_2",
                              "Copy from preset:CFO_1", "Copy from preset:CFO_2", "Create missing:CFO_3",
                              "Copy keytrack from preset.", "Copy from preset:EXP_3" })
        EXPECT_TRUE (n.contains (note)) << note << " in " << n;

    // A registry without the types leaves the missing sources out.
    ModSrcRegistry empty_types (hub);
    const auto sparse = reduce_imported_state (state_of ({ node ("mod_strip", {}, { source ("CFO", "CFO_1") }) }), available,
                                               *params, empty_types);
    const auto sparse_strip = sparse.getChildWithName ("PARTS").getChildWithName ("mod_strip");
    ASSERT_EQ (sparse_strip.getNumChildren(), 1);
    EXPECT_EQ (sparse_strip.getChild (0)["object_id"], juce::var ("CFO_1"));
}

TEST_F (StateReductionTest, ModulationsFromKeptEnvelopeAndKeytrackSourcesStay)
{
    const auto strip = node ("mod_strip", {},
                             { source ("MAIN_ADSR", "main-id"), source ("ADSR", "adsr-2", 2), source ("ADSR", "adsr-3", 3),
                               source ("KEYTRACK", "kt-1", 1), source ("KEYTRACK", "kt-2", 2) });
    const auto state = state_of ({ strip, node ("MODS", {},
                                                { mod ("main-id", "red_cut"), mod ("adsr-2", "red_cut"), mod ("adsr-3", "red_cut"),
                                                  mod ("kt-1", "red_res"), mod ("kt-2", "red_res") }) });
    // Of the envelope and keytrack sources, the kept ones are MAIN_ADSR, the ADSR of index 2 and
    // the KEYTRACK of index 1, in strip order. adsr-3 (index 3) and kt-2 (index 2) are not kept.
    EXPECT_EQ (kept_mod_source_ids (state), juce::StringArray ({ "main-id", "adsr-2", "kt-1" }));
    // A state without PARTS has no sources to keep.
    EXPECT_TRUE (kept_mod_source_ids (node ("Korv_Plugin")).isEmpty());

    // Modulations survive only when their source id is among the kept ones, so three of the five
    // remain.
    const auto mods = reduce (state).getChildWithName ("PARTS").getChildWithName ("MODS");
    ASSERT_EQ (mods.getNumChildren(), 3);
    EXPECT_EQ (mods.getChild (0)["mod_src_uuid"], juce::var ("main-id"));
    EXPECT_EQ (mods.getChild (1)["mod_src_uuid"], juce::var ("adsr-2"));
    EXPECT_EQ (mods.getChild (2)["mod_src_uuid"], juce::var ("kt-1"));
    EXPECT_TRUE (notes().contains ("Ignored modulation fromadsr-3"));
    EXPECT_TRUE (notes().contains ("Ignored modulation fromkt-2"));
}

TEST_F (StateReductionTest, ConverterReducesWhileTheRegistriesLive)
{
    auto blocks = std::make_shared<BlockRegistry>();
    const auto convert = make_state_converter (blocks, params, types);
    const auto input = state_of ({ node ("osc2"), node ("osc1", {}, { block ("Osc_1") }) });

    // No live block: every block entry is unavailable.
    const auto reduced = convert (input);
    const auto parts = reduced.getChildWithName ("PARTS");
    ASSERT_EQ (parts.getNumChildren(), 1);
    EXPECT_EQ (parts.getChild (0).getNumChildren(), 0);
    EXPECT_TRUE (notes().contains ("Ignored non-available block: Osc_1"));

    blocks.reset();
    // ValueTree's == is true only for the same shared tree. Once the block registry is released,
    // the converter returns its very input, not a copy.
    EXPECT_TRUE (convert (input) == input);  // passed on as it came
}

// Installed into the state, the reduction sees every incoming tree before it becomes the sound.
using StateReductionSwitchTest = test::UserFoldersTest;

TEST_F (StateReductionSwitchTest, InstalledConverterReducesStatesSetIntoTheState)
{
    test::SwitchRig rig;
    auto hub = std::make_shared<IModSys>();
    auto types = std::make_shared<ModSrcRegistry> (hub);
    types->register_cfo_type();
    auto blocks = std::make_shared<BlockRegistry>();
    // From now on, every state set into the plugin state passes through this converter.
    rig.state->state_converter = make_state_converter (blocks, rig.registry, types);

    // A copy of the current state, so adding modulations here does not change the live tree.
    auto incoming = rig.hosted->state.copyState();
    auto mods = incoming.getChildWithName (StateIds::PARTS).getChildWithName (StateIds::MODS);
    // MAC_1 is dropped. CFO_1 is kept because the CFO type is registered. CFO_2 targets a
    // parameter that does not exist, so it goes too.
    mods.appendChild (mod ("MAC_1", "sw_cut"), nullptr);
    mods.appendChild (mod ("CFO_1", "sw_cut"), nullptr);
    mods.appendChild (mod ("CFO_2", "not_a_param"), nullptr);
    const auto before = incoming.createCopy();

    rig.state->set_plugin_state (incoming, "switch sound", {}, false);

    ASSERT_EQ (rig.mods.tree.getNumChildren(), 1);
    EXPECT_EQ (rig.mods.tree.getChild (0)["mod_src_uuid"], juce::var ("CFO_1"));
    // Setting the state reduces a copy; the tree handed in stays as it was.
    EXPECT_TRUE (incoming.isEquivalentTo (before));
    test::pump_message_loop (600);
}
}
