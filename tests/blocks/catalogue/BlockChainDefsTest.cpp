/*
 * Checks the complete set of chains built by BlockChainDefs::add_blocks against tables kept here.
 * The tables record which block types each chain registers, with what count and tag, and which
 * parameter ids each type declares. expected_chain_ids rebuilds every host id of a chain from
 * those tables in registration order, and the tests compare the built parameters, menu group
 * labels, creators, sample display names and resonator properties with them. The last test joins
 * the chain ids with the global host parameters and checks that each one is described, published
 * and unique, and that no other host parameter sits in the same groups.
 */
#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/GlobalHostParams.h"
#include "params/ParamDescription.h"
#include "processor/TestProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vexa
{
namespace
{
// One filled set per test binary: registration is process-wide and happens once per id anyway.
const BlockChainDefs& defs()
{
    // A function-local static: add_blocks runs once, on the first call, and every test reads that
    // same object afterwards.
    static const BlockChainDefs set = []
    {
        BlockChainDefs d;
        d.add_blocks();
        return d;
    }();
    return set;
}

// Same linear search as in BlockChainDefTest: returns the first parameter with the id, or nullptr.
const ParamDecl* find (const BlockChainDef& def, const juce::String& id)
{
    for (auto& d : def.params)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Registrations per chain as offered in the add-block menus: type id, count, tag.
struct Reg { const char* type_id; int count; const char* tag; bool numbered_single; };

// Each entry lists, in the chain's registration order, type id, instance count, registration tag
// and whether a single instance is numbered. exp1 to exp3 use the shared mod list unchanged, while
// cfo1 to cfo3 put PhiOffsetAmt in front of it, so they have 14 creators against 13.
const std::map<juce::String, std::vector<Reg>>& chain_registrations()
{
    // The counts 3 + 2 + 2 + 2 + 2 + 2 give the 13 creators of an exp chain.
    static const std::vector<Reg> mod {
        { "ModSysAmt", 3, "", false }, { "ModSysCurve", 2, "", false }, { "ModSysSoft", 2, "", false },
        { "ModSysJit", 2, "", false }, { "RndTrig", 2, "z03_02", false }, { "ModVis", 2, "z03_02", false },
    };
    static const std::map<juce::String, std::vector<Reg>> regs = []
    {
        std::map<juce::String, std::vector<Reg>> m;
        // Only the midi types number their single instance, giving MidiChords_1 rather than
        // MidiChords.
        m["midi"] = { { "MidiChords", 1, "", true }, { "MidiArp", 1, "", true }, { "MidiScale", 1, "", true },
                      { "MidiTransposer", 1, "", true } };
        // The counts sum to 34: fifteen types with two instances, WaveGenBlock with three and the
        // single TransposeBlock.
        m["osc1"] = { { "CarrierMod", 2, "", false }, { "OrbMod", 2, "", false }, { "AmpMod", 2, "", false }, { "RingMod", 2, "", false },
                      { "CombFil", 2, "", false }, { "ResoBlock", 2, "z03_00", false }, { "AsymDrive", 2, "", false }, { "CrushBlock", 2, "", false },
                      { "Saturate", 2, "z03_01", false }, { "WaveGenBlock", 3, "", false }, { "Diffuser", 2, "", false }, { "J60Chorus", 2, "", false },
                      { "GainBlock", 2, "", false }, { "EQBlock", 2, "z02_01", false }, { "MagicEq", 2, "z04_03", false },
                      { "OttBlock", 2, "z02_01", false }, { "TransposeBlock", 1, "", false } };
        // Thirteen types with two instances, plus OrbMod, AmpMod and RingMod with three each, make
        // 35.
        m["fil"] = { { "AnalogFil", 2, "", false }, { "MultiFil", 2, "", false }, { "CombFil", 2, "", false }, { "ResoBlock", 2, "z03_00", false },
                     { "OrbMod", 3, "", false }, { "AmpMod", 3, "", false }, { "RingMod", 3, "", false }, { "AsymDrive", 2, "", false },
                     { "CrushBlock", 2, "", false }, { "Saturate", 2, "z03_01", false }, { "Diffuser", 2, "", false }, { "J60Chorus", 2, "", false },
                     { "GainBlock", 2, "", false }, { "EQBlock", 2, "z02_01", false }, { "MagicEq", 2, "z04_03", false }, { "OttBlock", 2, "z02_01", false } };
        // Fourteen types with two instances each make 28.
        m["fx1"] = { { "ShimmerFx", 2, "", false }, { "CloudsFx", 2, "", false }, { "ReverbFx", 2, "", false }, { "GrainFx", 2, "", false },
                     { "DelayFx", 2, "", false }, { "Loophole", 2, "z02_00", false }, { "PhaserFx", 2, "", false }, { "ChorusFx", 2, "", false },
                     { "Diffuser", 2, "", false }, { "J60Chorus", 2, "", false }, { "GainBlock", 2, "", false }, { "OttBlock", 2, "z02_01", false },
                     { "EQBlock", 2, "z02_01", false }, { "MagicEq", 2, "z04_03", false } };
        for (auto* p : { "exp1", "exp2", "exp3" })
            m[p] = mod;
        for (auto* p : { "cfo1", "cfo2", "cfo3" })
        {
            m[p] = { { "PhiOffsetAmt", 1, "z03_03", false } };
            m[p].insert (m[p].end(), mod.begin(), mod.end());
        }
        return m;
    }();
    return regs;
}

// Parameter ids per type with the ones that carry their own, later tag.
struct TypeParams { juce::StringArray ids; std::map<juce::String, juce::String> own_tags; };

// Ids appear in the order they take among the chain's parameters. own_tags maps a parameter to a
// tag that replaces the registration tag for that parameter only.
const std::map<juce::String, TypeParams>& type_params()
{
    static const std::map<juce::String, TypeParams> m {
        { "MidiChords", { { "T1", "T2", "T3", "T4", "T5", "T6" }, {} } },
        { "MidiArp", { { "Rate", "Bpm", "Sync", "Pattern", "Oct", "Gate", "Steps", "Retrig" }, {} } },
        { "MidiScale", { { "P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11" }, {} } },
        { "MidiTransposer", { { "Trans", "Oct" }, {} } },
        { "CarrierMod", { { "Amt", "Freq", "Spread" }, {} } },
        { "OrbMod", { { "Amt", "Ratio", "Flux", "Inharm", "Mode" }, {} } },
        { "AmpMod", { { "Amt", "Ratio", "Inharm", "Flux" }, {} } },
        { "RingMod", { { "Amt", "Ratio", "Flux", "Mode" }, {} } },
        { "CombFil", { { "Amt", "Pitch", "FB", "Harm", "Mode", "Damp" }, {} } },
        { "ResoBlock", { { "Reso", "Inharm", "Track", "Pitch", "Amt" }, {} } },
        { "AnalogFil", { { "Cutoff", "Reso", "Track", "Type" }, {} } },
        { "MultiFil", { { "Cutoff", "Reso", "Track", "Offset", "Mode", "Routing" }, {} } },
        { "AsymDrive", { { "Drive", "Asym" }, {} } },
        { "CrushBlock", { { "Wet", "Amplitude", "Phase" }, {} } },
        { "Saturate", { { "Drive", "Wet", "Type", "Atten" }, { { "Atten", "z06_02" } } } },
        { "WaveGenBlock", { { "Mix", "Detune", "Spread", "PM", "WaveForm", "Unison", "UniOct", "Oct", "Rand" }, {} } },
        { "Diffuser", { { "Wet", "Sugar" }, {} } },
        { "J60Chorus", { { "Wet", "Mode" }, {} } },
        { "GainBlock", { { "Gain", "Pan", "Wide" }, {} } },
        { "EQBlock", { { "band1", "band2", "band3" }, {} } },
        { "MagicEq", { { "unrumble", "unmud", "warmth", "presence", "air" }, {} } },
        { "OttBlock", { { "band1", "band2", "band3", "use_low", "use_high", "Wet" }, {} } },
        { "TransposeBlock", { { "Trans", "Tune", "Oct", "is_fixed", "is_trans_q", "fixed_pitch" }, {} } },
        { "ShimmerFx", { { "Size", "Shift", "Dark", "Drunk", "Wet" }, {} } },
        { "CloudsFx", { { "Size", "Space", "Early", "Lush", "Wet" }, {} } },
        { "ReverbFx", { { "Width", "Damp", "Size", "Wet" }, {} } },
        { "GrainFx", { { "Glitter", "Detune", "Jit", "Calm", "Wet" }, {} } },
        { "DelayFx", { { "Rate", "Low", "High", "Feedback", "Wet", "Bpm", "PingPong", "Sync", "PiPoSym" }, { { "PiPoSym", "z09" } } } },
        { "Loophole", { { "Dense", "Decay", "Wet", "Reverse" }, {} } },
        { "PhaserFx", { { "Rate", "Depth", "Feedback", "Freq", "Wet" }, {} } },
        { "ChorusFx", { { "Rate", "Depth", "Feedback", "Thick", "Wet" }, {} } },
        { "PhiOffsetAmt", { { "Offset", "Mode" }, {} } },
        { "ModSysAmt", { { "Amt" }, {} } },
        { "ModSysCurve", { { "Curve" }, {} } },
        { "ModSysSoft", { { "Fall", "Rise" }, {} } },
        { "ModSysJit", { { "Amt", "Rate" }, {} } },
        { "RndTrig", { { "Amt" }, {} } },
        { "ModVis", { {}, {} } },
    };
    return m;
}

// Matches the order of BlockChainDefs::all_chains; indexes 7 to 9 are the lfo chains.
const char* const chain_order[] = { "midi", "osc1", "fil", "fx1", "exp1", "exp2", "exp3", "cfo1", "cfo2", "cfo3" };

// Every expected host id of one chain, in registration order, from the tables above.
juce::StringArray expected_chain_ids (const juce::String& prefix, const juce::String& chain_on_id)
{
    // The chain switch comes first, before any block parameter.
    juce::StringArray ids { chain_on_id };
    for (auto& r : chain_registrations().at (prefix))
    {
        const auto& tp = type_params().at (r.type_id);
        for (int i = 1; i <= r.count; ++i)
        {
            // A count of 1 without numbering gives the bare type id, such as TransposeBlock or
            // PhiOffsetAmt. Otherwise i is appended, as in WaveGenBlock_3.
            const bool bare = r.count == 1 && ! r.numbered_single;
            const juce::String instance = bare ? juce::String (r.type_id) : juce::String (r.type_id) + "_" + juce::String (i);
            // An empty tag adds nothing; otherwise tag plus underscore leads. For example, tag
            // z03_02, prefix cfo1, instance RndTrig_1 and Amt give z03_02_cfo1_RndTrig_1_Amt.
            auto with_tag = [&] (const juce::String& tag, const juce::String& p)
            { return (tag.isEmpty() ? juce::String() : tag + "_") + prefix + "_" + instance + "_" + p; };
            for (auto& p : tp.ids)
            {
                // An own tag is used whenever present. This matches BlockChainDef only while no
                // registration tag here ranks above it, which holds for Saturate (z03_01 against
                // z06_02) and DelayFx (no tag against z09).
                auto own = tp.own_tags.find (p);
                ids.add (with_tag (own != tp.own_tags.end() ? own->second : juce::String (r.tag), p));
            }
            // The switch always takes the registration tag, so Saturate_2 gets
            // z03_01_osc1_Saturate_2_IsOn while its Atten carries z06_02.
            ids.add (with_tag (r.tag, "IsOn"));
        }
    }
    return ids;
}
}

TEST (BlockChainDefs, ChainsInOrderWithTheirSwitches)
{
    const auto& d = defs();
    // ASSERT stops the test before the indexing below if the chain count is wrong.
    ASSERT_EQ (d.all_chains.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (d.all_chains[i]->id_prefix, juce::String (chain_order[i]));

    // The lfo chains are the same objects as the last three entries of all_chains.
    ASSERT_EQ (d.lfo_chains.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (d.lfo_chains[i], d.all_chains[7 + i]);

    EXPECT_EQ (d.all_chains[0], d.midi_chain);
    EXPECT_EQ (d.all_chains[1], d.get_osc_chain());
    EXPECT_EQ (d.all_chains[2], d.fil_chain);
    EXPECT_EQ (d.all_chains[3], d.get_fx_chain());
    EXPECT_EQ (d.get_exp_chain (1), d.all_chains[4]);
    EXPECT_EQ (d.get_exp_chain (3), d.all_chains[6]);
    // get_exp_chain counts from 1; 0 and 4 fall outside the three exp chains and give nullptr.
    EXPECT_EQ (d.get_exp_chain (0), nullptr);
    EXPECT_EQ (d.get_exp_chain (4), nullptr);

    struct Case { const char* prefix; const char* display; const char* kind; const char* on_id; const char* on_name; float on; int creators; };
    // Only osc1 and fil start with their switch on. Creator counts equal the sums of the
    // registration counts in chain_registrations.
    const Case cases[] = {
        { "midi", "Midi", "ARP", "midi_on", "Midi on", 0.0f, 4 },
        { "osc1", "Osc 1", "OSC1", "osc1_chain_on", "OSC1 Chain On", 1.0f, 34 },
        { "fil", "Fil", "FIL", "fil_on", "Fil on", 1.0f, 35 },
        { "fx1", "Fx 1", "FX1", "fx1_on", "Fx 1 on", 0.0f, 28 },
        { "exp1", "Exp 1", "MOD", "exp1_on", "Exp 1 on", 0.0f, 13 },
        { "exp2", "Exp 2", "MOD", "exp2_on", "Exp 2 on", 0.0f, 13 },
        { "exp3", "Exp 3", "MOD", "exp3_on", "Exp 3 on", 0.0f, 13 },
        { "cfo1", "LFO 1", "MOD", "cfo1_on", "LFO 1 on", 0.0f, 14 },
        { "cfo2", "LFO 2", "MOD", "cfo2_on", "LFO 2 on", 0.0f, 14 },
        { "cfo3", "LFO 3", "MOD", "cfo3_on", "LFO 3 on", 0.0f, 14 },
    };
    for (int i = 0; i < 10; ++i)
    {
        const auto& c = cases[i];
        const auto& def = *d.all_chains[i];
        SCOPED_TRACE (c.prefix);
        EXPECT_EQ (def.display_name, juce::String (c.display));
        EXPECT_EQ (def.kind_tag, juce::String (c.kind));
        EXPECT_EQ (def.params.getReference (0).id, juce::String (c.on_id));
        EXPECT_EQ (def.params.getReference (0).name, juce::String (c.on_name));
        EXPECT_EQ (def.params.getReference (0).default01, c.on);
        EXPECT_EQ (def.creators.size(), c.creators);
        // Each creator has exactly one menu group label.
        EXPECT_EQ (def.block_groups.size(), def.creators.size());
        for (auto& p : def.params)
            EXPECT_EQ (p.group, def.kind_tag) << p.id;

        // The expected total is one switch plus, per instance, the type's ids and its IsOn. For
        // midi that is 1 + 7 + 9 + 13 + 3 = 33.
        int expected_params = 1;
        for (auto& r : chain_registrations().at (c.prefix))
            expected_params += r.count * (type_params().at (r.type_id).ids.size() + 1);
        EXPECT_EQ (def.params.size(), expected_params);
    }
}

TEST (BlockChainDefs, MenuGroups)
{
    // Expands label and count runs into one label per creator, in registration order.
    auto repeat = [] (std::initializer_list<std::pair<const char*, int>> runs)
    {
        juce::StringArray out;
        for (auto& [label, n] : runs)
            for (int i = 0; i < n; ++i)
                out.add (label);
        return out;
    };
    const auto& d = defs();
    EXPECT_EQ (d.midi_chain->block_groups, repeat ({ { "", 4 } }));
    // osc1's 34 creators split as the four modulators (8), comb and resonator (4), the three
    // distortions (6), the generator (3), diffuser and chorus (4), and the utility types including
    // the single TransposeBlock (9).
    EXPECT_EQ (d.osc_chain->block_groups, repeat ({ { "MODULATION", 8 }, { "FILTER", 4 }, { "DISTORT", 6 },
                                                     { "GENERATION", 3 }, { "EFFECT", 4 }, { "UTILITY", 9 } }));
    EXPECT_EQ (d.fil_chain->block_groups, repeat ({ { "FILTER", 8 }, { "MODULATION", 9 }, { "DISTORT", 6 },
                                                     { "EFFECT", 4 }, { "OTHER", 8 } }));
    EXPECT_EQ (d.fx_chain->block_groups, repeat ({ { "REVERBS", 6 }, { "DELAYS", 6 }, { "MOD FX", 8 }, { "OTHER", 8 } }));
    // The exp chains use dash labels: ModSysAmt, Curve and Soft (7), Jit and RndTrig (4), and
    // ModVis (2).
    EXPECT_EQ (d.exp_chain2->block_groups, repeat ({ { "-", 7 }, { "-2", 4 }, { "-3", 2 } }));
    // The cfo chains have the same runs, preceded by an empty label for the single PhiOffsetAmt.
    EXPECT_EQ (d.lfo_chains[1]->block_groups, repeat ({ { "", 1 }, { "-", 7 }, { "-2", 4 }, { "-3", 2 } }));
}

TEST (BlockChainDefs, EveryHostIdOfEveryChainInOrder)
{
    // Ids are compared in order, so a reordering within a chain fails here even when every id
    // exists.
    for (auto& def : defs().all_chains)
    {
        juce::StringArray ids;
        for (auto& p : def->params)
            ids.add (p.id);
        EXPECT_EQ (ids, expected_chain_ids (def->id_prefix, def->chain_on_id)) << def->id_prefix;
    }
}

TEST (BlockChainDefs, SampleNamesAndCreators)
{
    const auto& d = defs();
    struct Case { const BlockChainDef* def; const char* id; const char* name; };
    // Names follow the 12 code point rule: Fil AM 1 Amt keeps its blanks, while Exp 3 VISU 2 On
    // (15) loses them. The instance part is a short name such as AM, Reso or VISU, and a parameter
    // name may differ from its id, as band1 becomes Low.
    const Case cases[] = {
        { d.midi_chain.get(), "midi_MidiChords_1_T1", "MidiChord1T1" },
        { d.midi_chain.get(), "midi_MidiChords_1_IsOn", "MidiChord1On" },
        { d.fil_chain.get(), "fil_AmpMod_1_Amt", "Fil AM 1 Amt" },
        { d.fil_chain.get(), "fil_AmpMod_1_IsOn", "Fil AM 1 On" },
        { d.fil_chain.get(), "z03_00_fil_ResoBlock_2_Reso", "FilReso2Reso" },
        { d.osc_chain.get(), "z03_01_osc1_Saturate_2_Drive", "Osc1SATURAT2Drive" },
        { d.osc_chain.get(), "z06_02_osc1_Saturate_2_Atten", "Osc1SATURAT2Attenuate" },
        { d.osc_chain.get(), "osc1_TransposeBlock_Trans", "Osc1TransTrans" },
        { d.osc_chain.get(), "osc1_WaveGenBlock_2_Mix", "Osc1Wave2Mix" },
        { d.fx_chain.get(), "z02_01_fx1_OttBlock_1_band1", "Fx1Ott1Low" },
        { d.exp_chain1.get(), "exp1_ModSysAmt_2_Amt", "Exp1Amt2Amt" },
        { d.lfo_chains[0].get(), "z03_02_cfo1_RndTrig_1_Amt", "LFO1Rnd1Amt" },
        { d.lfo_chains[1].get(), "z03_03_cfo2_PhiOffsetAmt_Offset", "LFO2PosOffset" },
        { d.lfo_chains[1].get(), "z03_03_cfo2_PhiOffsetAmt_IsOn", "LFO 2 Pos On" },
        { d.exp_chain3.get(), "z03_02_exp3_ModVis_2_IsOn", "Exp3VISU2On" },
    };
    for (auto& c : cases)
    {
        const auto* p = find (*c.def, c.id);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->name, juce::String (c.name)) << c.id;
    }

    // LFO offset: unnumbered, sorted first, its mode an extra parameter.
    const auto& offset = d.lfo_chains[1]->creators.getReference (0).args;
    EXPECT_EQ (offset.instance_id, "PhiOffsetAmt");
    // The instance id stays bare while block_prefix still ends in _1, and only Offset appears in
    // param_ids.
    EXPECT_EQ (offset.block_prefix, "cfo2_PhiOffsetAmt_1");
    EXPECT_EQ (offset.instance_number, 0);
    EXPECT_EQ (offset.sort_order, -10);
    EXPECT_EQ (offset.param_ids, juce::StringArray ({ "z03_03_cfo2_PhiOffsetAmt_Offset" }));
    EXPECT_EQ (offset.extra_param_ids, juce::StringArray ({ "z03_03_cfo2_PhiOffsetAmt_Mode" }));

    // Only TransposeBlock and PhiOffsetAmt sort at -10; every other creator in every chain has 0.
    for (auto& def : d.all_chains)
        for (auto& c : def->creators)
            EXPECT_EQ (c.args.sort_order, (c.args.type_id == "TransposeBlock" || c.args.type_id == "PhiOffsetAmt") ? -10 : 0);

    // Every FxLoophole id carries its registration tag.
    for (auto& p : d.fx_chain->params)
    {
        // Matching on _Loophole_ picks up every parameter of both instances, their switches
        // included.
        if (p.id.contains ("_Loophole_"))
        {
            EXPECT_TRUE (p.id.startsWith ("z02_00_fx1_Loophole_")) << p.id;
        }
    }
}

TEST (BlockChainDefs, ResonatorPropertyDefaultsPerAudioChain)
{
    const auto& d = defs();
    // osc1 and fil each register two ResoBlock instances, hence two coefficient keys per instance,
    // all holding void values.
    for (auto* def : { d.osc_chain.get(), d.fil_chain.get() })
    {
        ASSERT_EQ (def->default_properties.size(), 4);
        for (auto* suffix : { "_ResoBlock_1_coeffs_L", "_ResoBlock_1_coeffs_R", "_ResoBlock_2_coeffs_L", "_ResoBlock_2_coeffs_R" })
        {
            // Keys are built from the chain prefix, so osc1 and fil keep separate entries.
            const juce::Identifier key (def->id_prefix + suffix);
            ASSERT_TRUE (def->default_properties.contains (key)) << key.toString();
            EXPECT_TRUE (def->default_properties[key].isVoid());
        }
    }
    // fx1 registers no ResoBlock and so has no default properties.
    EXPECT_EQ (d.fx_chain->default_properties.size(), 0);
}

TEST (BlockChainDefs, CopiesShareTheDefinitions)
{
    // The copy's osc_chain is the same object as the original's. Destroying the copy leaves the
    // shared chain intact with its 34 creators.
    auto copy = std::make_unique<BlockChainDefs> (defs());
    EXPECT_EQ (copy->osc_chain, defs().osc_chain);
    EXPECT_EQ (copy->all_chains.size(), 10);
    copy.reset();
    EXPECT_EQ (defs().osc_chain->creators.size(), 34);
}

// The whole host-parameter layout: every chain id and every global id is registered, each once,
// 730 from the chains and 79 global ones.
TEST (BlockChainDefs, WholeHostParameterLayout)
{
    // The std::set gathers the ids and flags any duplicate through the second member of insert's
    // result, across chains as well as within one.
    std::set<juce::String> expected;
    for (int i = 0; i < 10; ++i)
    {
        const auto& def = *defs().all_chains[i];
        for (auto& id : expected_chain_ids (def.id_prefix, def.chain_on_id))
            EXPECT_TRUE (expected.insert (id).second) << "duplicate " << id;
    }
    // The ten chains yield 730 ids, as counted from the tables.
    EXPECT_EQ (expected.size(), 730u);

    // Runs before the global declarations are collected and before any ParamDescription lookup
    // below.
    define_host_params();
    for (auto& d : make_global_host_param_decls())
        EXPECT_TRUE (expected.insert (d.id).second) << "duplicate " << d.id;
    ASSERT_EQ (expected.size(), 809u);

    for (auto& id : expected)
    {
        const auto description = ParamDescription::find (id);
        // Comparing the returned id with the requested one confirms that the lookup found that
        // entry.
        EXPECT_EQ (description.id, id);
        EXPECT_TRUE (description.host_param) << id;
    }

    // Published as host parameters: every expected id is one.
    test::HostedParameters hosted (nullptr, create_host_parameters (nullptr));
    // A null result means the id was not published as a host parameter.
    for (auto& id : expected)
        EXPECT_NE (hosted.state.getParameter (id), nullptr) << id;

    // No stray host parameter in the groups of the chains and the global parameters.
    const juce::StringArray groups { "ARP", "OSC1", "FIL", "FX1", "MOD", "PRESET", "IRIS1", "IRIS2" };
    for (auto& description : get_param_descriptions())
    {
        if (description.host_param && groups.contains (description.group))
        {
            // Any host parameter described in these groups must be one of the 809 expected ids.
            EXPECT_EQ (expected.count (description.id), 1u) << "stray " << description.id;
        }
    }
}
}
