/*
 * Checks how BlockChainDef turns a chain's prefix, kind, display name and block registrations into
 * host parameter ids, display names, creators with their arguments, menu group labels and default
 * properties. The constructor gives each chain one on/off parameter. Each add_type call then
 * appends, per instance, that type's parameters followed by its IsOn switch, plus one creator and
 * one block_groups entry taken from the group last passed to set_group. The free helpers
 * make_host_param_id, make_instance_id and make_display_name are checked on their own first, since
 * the ids and names that add_type produces follow their rules.
 */
#include "blocks/catalogue/BlockChainDef.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// Keeps declaration order, so comparing the result with a StringArray checks the order of the
// parameters as well as which ones exist.
juce::StringArray ids_of (const BlockChainDef& def)
{
    juce::StringArray ids;
    for (auto& d : def.params)
        ids.add (d.id);
    return ids;
}

// Linear search for the first parameter with the given id; returns nullptr when no declaration has
// that id.
const ParamDecl* find (const BlockChainDef& def, const juce::String& id)
{
    for (auto& d : def.params)
        if (d.id == id)
            return &d;
    return nullptr;
}
}

TEST (BlockChainDef, HostParamIds)
{
    struct Case { const char* tag; const char* prefix; const char* instance; const char* param; const char* expected; };
    // A non-empty tag leads the id, followed by an underscore. An empty parameter name yields an
    // empty id even when tag, prefix and instance are set, as the third case shows.
    const Case cases[] = {
        { "", "osc1", "WaveGenBlock_2", "Mix", "osc1_WaveGenBlock_2_Mix" },
        { "z02_01", "fx1", "OttBlock_1", "band1", "z02_01_fx1_OttBlock_1_band1" },
        { "z02_01", "fx1", "OttBlock_1", "", "" },
        { "", "", "", "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (make_host_param_id (c.tag, c.prefix, c.instance, c.param), juce::String (c.expected)) << c.expected;
}

TEST (BlockChainDef, InstanceIdsPrefixesAndDisplayNames)
{
    BlockChainDef osc ("OSC1", "osc1", "Osc 1", true, "osc1_chain_on", "OSC1 Chain On");
    BlockChainDef fil ("FIL", "fil", "Fil", true);

    // Arguments are type id, zero-based index, count, and whether a single instance is numbered.
    // Index 1 of 2 becomes suffix _2, while a lone unnumbered instance keeps the bare type id.
    EXPECT_EQ (BlockChainDef::make_instance_id ("TransposeBlock", 0, 1, false), "TransposeBlock");
    EXPECT_EQ (BlockChainDef::make_instance_id ("MidiChords", 0, 1, true), "MidiChords_1");
    EXPECT_EQ (BlockChainDef::make_instance_id ("GainBlock", 1, 2, false), "GainBlock_2");
    // The block prefix is numbered even for the bare TransposeBlock instance, so it differs from
    // the instance id used in parameter ids.
    EXPECT_EQ (osc.make_block_prefix ("TransposeBlock", 0), "osc1_TransposeBlock_1");
    EXPECT_EQ (osc.make_param_id ("Mix", "WaveGenBlock_2", ""), "osc1_WaveGenBlock_2_Mix");

    struct Case { const BlockChainDef* def; const char* instance; const char* param; const char* expected; };
    // Display names join display name, instance and parameter with blanks. When the result has
    // more than 12 code points, every blank is dropped: Osc 1 Wave 2 Mix has 16, so it becomes
    // Osc1Wave2Mix, while Fil Eq 1 On with 11 stays as it is.
    const Case cases[] = {
        { &osc, "Wave 2", "Mix", "Osc1Wave2Mix" },
        { &fil, "Eq 1", "On", "Fil Eq 1 On" },
        { &fil, "AM 1", "Amt", "Fil AM 1 Amt" },      // 12 code points keep their blanks
        { &fil, "AM 1", "Amts", "FilAM1Amts" },       // 13 lose all
        { &fil, "\xc3\x84M 1", "Amt", "Fil \xc3\x84M 1 Amt" }, // counted in code points, not bytes
    };
    for (auto& c : cases)
        EXPECT_EQ (c.def->make_display_name (juce::String::fromUTF8 (c.instance), c.param), juce::String::fromUTF8 (c.expected))
            << c.expected;
}

TEST (BlockChainDef, ChainOnParameterComesFirst)
{
    struct Case { const char* kind; const char* prefix; const char* display; bool on; const char* id_override;
                  const char* name_override; const char* id; const char* name; float default01; };
    // Without overrides, the switch id is the prefix plus _on and its name is the display name
    // plus " on". The on flag sets default01 to 1 or 0, and the override strings replace both id
    // and name, as for osc1.
    const Case cases[] = {
        { "OSC1", "osc1", "Osc 1", true, "osc1_chain_on", "OSC1 Chain On", "osc1_chain_on", "OSC1 Chain On", 1.0f },
        { "FIL", "fil", "Fil", true, "", "", "fil_on", "Fil on", 1.0f },
        { "ARP", "midi", "Midi", false, "", "", "midi_on", "Midi on", 0.0f },
        { "MOD", "cfo2", "LFO 2", false, "", "", "cfo2_on", "LFO 2 on", 0.0f },
    };
    for (auto& c : cases)
    {
        BlockChainDef def (c.kind, c.prefix, c.display, c.on, c.id_override, c.name_override);
        // The constructor declares only this switch; every block parameter comes from add_type.
        ASSERT_EQ (def.params.size(), 1);
        const auto& d = def.params.getReference (0);
        EXPECT_EQ (def.chain_on_id, juce::String (c.id));
        EXPECT_EQ (def.chain_on_name, juce::String (c.name));
        EXPECT_EQ (d.id, juce::String (c.id));
        EXPECT_EQ (d.name, juce::String (c.name));
        EXPECT_EQ (d.short_name, "ON");
        EXPECT_EQ (d.default01, c.default01);
        EXPECT_EQ (d.group, juce::String (c.kind));
        EXPECT_EQ (d.min, 0.0f);
        EXPECT_EQ (d.max, 1.0f);
        EXPECT_TRUE (def.creators.isEmpty());
        EXPECT_TRUE (def.block_groups.isEmpty());
        EXPECT_TRUE (def.current_group.isEmpty());
    }
}

TEST (BlockChainDef, TwoNumberedInstancesWithSwitchesGroupsAndCreators)
{
    BlockChainDef fil ("FIL", "fil", "Fil", true);
    // Calling set_group before add_type labels both creators of this call with OTHER.
    fil.set_group ("OTHER");
    fil.add_type (BlockType::Gain, 2, "", 0, 0, {});

    // After the chain switch, each instance contributes Gain, Pan and Wide and then its IsOn, with
    // instance 1 complete before instance 2 starts.
    EXPECT_EQ (ids_of (fil), juce::StringArray ({ "fil_on", "fil_GainBlock_1_Gain", "fil_GainBlock_1_Pan",
                                                  "fil_GainBlock_1_Wide", "fil_GainBlock_1_IsOn", "fil_GainBlock_2_Gain",
                                                  "fil_GainBlock_2_Pan", "fil_GainBlock_2_Wide", "fil_GainBlock_2_IsOn" }));
    EXPECT_EQ (fil.block_groups, juce::StringArray ({ "OTHER", "OTHER" }));
    ASSERT_EQ (fil.creators.size(), 2);

    const auto* on = find (fil, "fil_GainBlock_1_IsOn");
    ASSERT_NE (on, nullptr);
    // Fil Gain 1 On has 13 code points, so the blanks go. The instance part uses the short name
    // Gain with its number, not GainBlock.
    EXPECT_EQ (on->name, "FilGain1On");
    EXPECT_EQ (on->short_name, "ON");
    EXPECT_EQ (on->default01, 1.0f);
    // Block parameters take the chain's kind tag FIL as their group, not the menu group OTHER.
    EXPECT_EQ (on->group, "FIL");
    EXPECT_EQ (on->instance_name, "Gain 1");

    const auto* gain = find (fil, "fil_GainBlock_2_Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->name, "FilGain2Gain");
    EXPECT_EQ (gain->group, "FIL");
    EXPECT_EQ (gain->instance_name, "Gain 2");
    EXPECT_EQ (gain->label, "dB");
    EXPECT_EQ (gain->decimals, 1);

    // Creator 1 belongs to the second instance. Its param_ids hold the block's own parameters
    // without the switch, which is given separately as is_on_id.
    const auto& a = fil.creators.getReference (1).args;
    EXPECT_EQ (a.block_prefix, "fil_GainBlock_2");
    EXPECT_EQ (a.instance_id, "GainBlock_2");
    EXPECT_EQ (a.type_id, "GainBlock");
    EXPECT_EQ (a.caps_name, "GAIN");
    EXPECT_EQ (a.short_name, "Gain");
    EXPECT_EQ (a.instance_number, 2);
    EXPECT_EQ (a.sort_order, 0);
    EXPECT_EQ (a.help_text, "A utility to change gain and pan of the signal.");
    EXPECT_EQ (a.param_ids, juce::StringArray ({ "fil_GainBlock_2_Gain", "fil_GainBlock_2_Pan", "fil_GainBlock_2_Wide" }));
    EXPECT_TRUE (a.extra_param_ids.isEmpty());
    EXPECT_EQ (a.is_on_id, "fil_GainBlock_2_IsOn");
    EXPECT_EQ (a.version_tag, "");

    // No maker: the creator builds nothing rather than failing.
    EXPECT_EQ (fil.creators.getReference (0) (nullptr, nullptr), nullptr);
}

TEST (BlockChainDef, SingleInstancesNumberedOrNot)
{
    BlockChainDef osc ("OSC1", "osc1", "Osc 1", true, "osc1_chain_on", "OSC1 Chain On");
    // A count of 1 with 0 in the fourth argument leaves the instance unnumbered, and the sort
    // order -10 reaches the creator unchanged.
    osc.add_type (BlockType::Transpose, 1, "", 0, -10, {});
    const auto& t = osc.creators.getReference (0).args;
    EXPECT_EQ (t.instance_id, "TransposeBlock");
    EXPECT_EQ (t.block_prefix, "osc1_TransposeBlock_1");
    // is_on_id follows the bare instance id while block_prefix keeps _1, and instance_number is 0
    // for the unnumbered instance.
    EXPECT_EQ (t.is_on_id, "osc1_TransposeBlock_IsOn");
    EXPECT_EQ (t.instance_number, 0);
    EXPECT_EQ (t.sort_order, -10);
    EXPECT_EQ (t.param_ids, juce::StringArray ({ "osc1_TransposeBlock_Trans", "osc1_TransposeBlock_Tune",
                                                  "osc1_TransposeBlock_Oct", "osc1_TransposeBlock_fixed_pitch" }));
    // is_fixed and is_trans_q go to extra_param_ids rather than param_ids.
    EXPECT_EQ (t.extra_param_ids, juce::StringArray ({ "osc1_TransposeBlock_is_fixed", "osc1_TransposeBlock_is_trans_q" }));
    EXPECT_EQ (find (osc, "osc1_TransposeBlock_IsOn")->name, "Osc1TransOn");
    EXPECT_EQ (find (osc, "osc1_TransposeBlock_Trans")->name, "Osc1TransTrans");

    BlockChainDef midi ("ARP", "midi", "Midi", false);
    // With 1 in the fourth argument a single instance is numbered here, giving MidiChords_1 and
    // instance_number 1.
    midi.add_type (BlockType::MidiChord, 1, "", 1, 0, {});
    midi.add_type (BlockType::MidiArp, 1, "", 1, 0, {});
    const auto& c = midi.creators.getReference (0).args;
    EXPECT_EQ (c.instance_id, "MidiChords_1");
    EXPECT_EQ (c.instance_number, 1);
    EXPECT_EQ (c.is_on_id, "midi_MidiChords_1_IsOn");
    EXPECT_EQ (find (midi, "midi_MidiChords_1_IsOn")->name, "MidiChord1On");
    EXPECT_EQ (find (midi, "midi_MidiChords_1_T1")->name, "MidiChord1T1");
    // A display name need not echo the id: the Steps parameter is named MidiARP1Restart.
    EXPECT_EQ (find (midi, "midi_MidiArp_1_Steps")->name, "MidiARP1Restart");
    EXPECT_EQ (midi.creators.getReference (1).args.extra_param_ids,
               juce::StringArray ({ "midi_MidiArp_1_Sync", "midi_MidiArp_1_Retrig" }));
}

TEST (BlockChainDef, VersionTagsOfRegistrationAndDeclarations)
{
    BlockChainDef osc ("OSC1", "osc1", "Osc 1", true, "osc1_chain_on", "OSC1 Chain On");
    // Three instances with registration tag z03_01; creator 1 is the second one.
    osc.add_type (BlockType::Saturation, 3, "z03_01", 0, 0, {});
    ASSERT_EQ (osc.creators.size(), 3);
    const auto& s = osc.creators.getReference (1).args;
    // Neither block_prefix nor instance_id carries the tag; only the parameter ids do.
    EXPECT_EQ (s.block_prefix, "osc1_Saturate_2");
    EXPECT_EQ (s.instance_id, "Saturate_2");
    // Atten keeps its own z06_02 because that ranks above the registration tag z03_01, while
    // Drive, Wet, Type and the switch take z03_01.
    EXPECT_EQ (s.param_ids, juce::StringArray ({ "z03_01_osc1_Saturate_2_Drive", "z03_01_osc1_Saturate_2_Wet",
                                                  "z06_02_osc1_Saturate_2_Atten" }));
    EXPECT_EQ (s.extra_param_ids, juce::StringArray ({ "z03_01_osc1_Saturate_2_Type" }));
    EXPECT_EQ (s.is_on_id, "z03_01_osc1_Saturate_2_IsOn");
    EXPECT_EQ (s.version_tag, "z03_01");
    EXPECT_EQ (find (osc, "z03_01_osc1_Saturate_2_Drive")->name, "Osc1SATURAT2Drive");
    EXPECT_EQ (find (osc, "z06_02_osc1_Saturate_2_Atten")->name, "Osc1SATURAT2Attenuate");
    EXPECT_EQ (osc.block_groups.size(), 3);

    // A registration tag above the declaration's own wins; an empty one leaves declaration tags.
    BlockChainDef fx ("FX1", "fx1", "Fx 1", false);
    // Here z07_00 ranks above Saturate's own z06_02 on Atten, so Atten takes z07_00.
    fx.add_type (BlockType::Saturation, 1, "z07_00", 0, 0, {});
    // With an empty registration tag, only PiPoSym keeps its own z09; Rate and the switch stay
    // untagged.
    fx.add_type (BlockType::FxDelay, 1, "", 0, 0, {});
    EXPECT_NE (find (fx, "z07_00_fx1_Saturate_Atten"), nullptr);
    EXPECT_NE (find (fx, "z09_fx1_DelayFx_PiPoSym"), nullptr);
    EXPECT_NE (find (fx, "fx1_DelayFx_Rate"), nullptr);
    EXPECT_NE (find (fx, "fx1_DelayFx_IsOn"), nullptr);
}

TEST (BlockChainDef, ResonatorPropertiesAndEmptyRegistrations)
{
    BlockChainDef fil ("FIL", "fil", "Fil", true);
    // Each of the two resonator instances adds coeffs_L and coeffs_R default properties, giving
    // four keys that hold void values.
    fil.add_type (BlockType::Reso, 2, "z03_00", 0, 0, {});
    // Counts of 0 and -1 add no creators, parameters or group entries.
    fil.add_type (BlockType::Gain, 0, "", 0, 0, {});
    fil.add_type (BlockType::Gain, -1, "", 0, 0, {});
    // The Reso creators came before any set_group and carry an empty label; only the ModVis ones
    // get -3.
    fil.set_group ("-3");
    fil.add_type (BlockType::ModSysVis, 2, "z03_02", 0, 0, {});

    EXPECT_EQ (fil.default_properties.size(), 4);
    for (auto* key : { "fil_ResoBlock_1_coeffs_L", "fil_ResoBlock_1_coeffs_R", "fil_ResoBlock_2_coeffs_L", "fil_ResoBlock_2_coeffs_R" })
    {
        ASSERT_TRUE (fil.default_properties.contains (key)) << key;
        EXPECT_TRUE (fil.default_properties[key].isVoid());
    }
    EXPECT_EQ (fil.creators.size(), 4);
    EXPECT_EQ (fil.block_groups, juce::StringArray ({ "", "", "-3", "-3" }));
    // The total is the chain switch, two resonators of five parameters plus IsOn each, and two
    // ModVis instances that declare only their IsOn.
    EXPECT_EQ (fil.params.size(), 1 + 2 * 6 + 2);
    EXPECT_EQ (fil.params.getReference (fil.params.size() - 1).id, "z03_02_fil_ModVis_2_IsOn");
    EXPECT_EQ (fil.creators.getReference (0).args.param_ids[0], "z03_00_fil_ResoBlock_1_Reso");
}
}
