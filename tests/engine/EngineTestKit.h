#pragma once

#include "core/InstanceLog.h"
#include "core/ReleasePool.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"
#include "model/TheModel.h"
#include "modulation/ModulationRegistry.h"
#include "params/IModSys.h"
#include "params/ParamRegistry.h"
#include "processor/BareProcessor.h"
#include "processor/ModulationTestKit.h"
#include "processor/TestProcessor.h"

#include <memory>
#include <vector>

namespace vexa::test
{
// The shape of one test block: chain, type, instance (0: the single unnumbered one), sort
// order, ordinary and extra parameter names, and stored properties with their defaults.
struct BlockShape
{
    juce::String chain = "fil";
    juce::String type = "GainBlock";
    int instance = 1;
    int sort_order = 0;
    juce::StringArray params { "Gain" };
    juce::StringArray extras {};
    juce::NamedValueSet properties {};
    bool with_is_on = true;

    juce::String instance_id() const { return instance == 0 ? type : type + "_" + juce::String (instance); }
    juce::String prefix() const { return chain + "_" + type + "_" + juce::String (juce::jmax (1, instance)); }
    juce::String host_id (const juce::String& param) const { return prefix() + "_" + param; }
};

inline BlockShape gain_block (int instance, const juce::String& chain = "fil")
{
    BlockShape s;
    s.chain = chain;
    s.instance = instance;
    return s;
}

inline BlockShape transpose_block (const juce::String& chain = "fil")
{
    BlockShape s;
    s.chain = chain;
    s.type = "TransposeBlock";
    s.instance = 0;
    s.sort_order = -10;
    return s;
}

inline BlockShape reso_block (int instance)
{
    BlockShape s;
    s.type = "ResoBlock";
    s.instance = instance;
    s.properties.set ("coeffs_L", juce::var());
    s.properties.set ("coeffs_R", juce::var());
    return s;
}

inline BlockShape midi_block (int instance)
{
    BlockShape s;
    s.chain = "midi";
    s.type = "MidiBlock";
    s.instance = instance;
    return s;
}

// A gain stage (processed = factor x input) that counts the calls the engine makes on it.
// Counters are plain: the tests read them on the thread that drives the block.
class TestBlock : public VoiceBlock
{
public:
    TestBlock (const BlockShape& s, Voice* voice, Model* model)
        : VoiceBlock (s.prefix(), s.instance_id(), s.type, s.type.toUpperCase(), s.type, s.instance, s.sort_order,
                      "A test block.", voice, s.with_is_on ? s.host_id ("IsOn") : juce::String(),
                      host_ids (s, s.params), host_ids (s, s.extras), model),
          shape (s)
    {
    }

    ~TestBlock() override { unlink_all(); }

    juce::Array<ParamDecl> get_param_decls() const override
    {
        juce::Array<ParamDecl> decls;
        for (const auto& p : shape.params)
            decls.add (ParamDecl (p, p, p));
        return decls;
    }
    juce::NamedValueSet get_property_defaults() const override { return shape.properties; }

    void reset() noexcept override { ++resets; }
    void prepare (double rate) override
    {
        ++prepares;
        prepared_rate = rate;
    }
    void process (StereoBuffer& buffer, int n) noexcept override
    {
        buffer.left.apply_gain (factor, n);
        buffer.right.apply_gain (factor, n);
        ++processed;
    }
    void start_note (float frequency_hz) noexcept override { note_frequency = frequency_hz; }
    void set_note_pitch (float frequency_hz) noexcept override
    {
        pitch_hz = frequency_hz;
        ++pitches;
        resets_at_pitch = resets;
    }
    float transform_mod_value (Voice*, float value) noexcept override { return value + mod_step; }
    void process_midi (juce::MidiBuffer& midi, int, bool) noexcept override
    {
        ++midi_passes;
        midi_events_seen += midi.getNumEvents();
    }
    void reset_midi() noexcept override { ++midi_resets; }
    void acquire_engine() override { ++engines_acquired; }
    void release_engine() override { ++engines_released; }

    static juce::StringArray host_ids (const BlockShape& s, const juce::StringArray& names)
    {
        juce::StringArray ids;
        for (const auto& n : names)
            ids.add (s.host_id (n));
        return ids;
    }

    const BlockShape shape;
    float factor = 2.0f;
    float mod_step = 0.0f;
    float note_frequency = 0.0f;
    float pitch_hz = -1.0f;
    int pitches = 0;
    int resets_at_pitch = -1;
    double prepared_rate = -1.0;
    int resets = 0, prepares = 0, processed = 0;
    int midi_passes = 0, midi_events_seen = 0, midi_resets = 0;
    int engines_acquired = 0, engines_released = 0;
};

// Registers the host parameters of the shapes (on switch default on, parameters 0..1 with
// default 0.25) and of the chain switches "<chain>_on". First registrations win process-wide.
inline void register_shapes (const std::vector<BlockShape>& shapes)
{
    for (const auto& s : shapes)
    {
        register_description (ParamDecl (s.host_id ("IsOn"), "On", "On").with_default01 (1.0f));
        for (const auto& p : s.params)
            register_description (ParamDecl (s.host_id (p), p, p).with_default01 (0.25f));
        for (const auto& p : s.extras)
            register_description (ParamDecl (s.host_id (p), p, p).with_range (0.0f, 3.0f).with_default01 (0.0f));
    }
    for (const char* chain : { "fil_on", "midi_on", "osc1_on" })
        register_description (ParamDecl (chain, chain, chain).with_default01 (1.0f));
}

// GainBlock_3 with two extra parameters (0..3).
inline BlockShape gain_block_with_extras()
{
    BlockShape s = gain_block (3);
    s.extras = { "Mode", "Unlisted" };
    return s;
}

// Every shape the engine tests use.
inline std::vector<BlockShape> all_test_shapes()
{
    return { gain_block (1), gain_block (2), gain_block_with_extras(), gain_block (10), transpose_block(), reso_block (1), reso_block (10),
             gain_block (1, "osc1"), transpose_block ("osc1"), midi_block (1), midi_block (2) };
}

// One instance's model as the engine sees it: log, undo manager, parameters of every test
// shape, parameter and modulation registries, the state tree, and helpers to build strips and
// chains from shapes. Build it inside a UserFoldersTest.
struct EngineRig
{
    EngineRig()
    {
        register_shapes (all_test_shapes());
        hosted = std::make_unique<HostedParameters> (&undo, create_host_parameters (nullptr));
        model.undo_manager = &undo;
        model.state_lock = std::make_shared<LockWithCounter>();
        model.param_registry = std::make_shared<ParamRegistry> (hosted->state, &undo, 24, mod_sys);
        model.modulation_registry = std::make_shared<ModulationRegistry> (model.state_lock, &undo, mod_sys);
        state = std::make_shared<TheState> (log.owner, model.state_lock, &hosted->state, &undo, model.param_registry);
        for (int i = 0; i < 24; ++i)
            voices.push_back (std::make_unique<FakeVoice> (i));
    }

    ~EngineRig()
    {
        chains.clear();
        strips.clear();
    }

    // Seeded with the given stored properties, then (as_part) registered as a part of the state.
    BlockStripState& make_strip (const juce::String& name, const juce::NamedValueSet& seeded = {}, bool as_part = true)
    {
        auto strip = std::make_shared<BlockStripState> (juce::Identifier (name), model.state_lock, &undo, &model);
        for (const auto& [key, value] : seeded)
            strip->strip_tree.setProperty (key, value, nullptr);
        if (as_part)
            state->add_part (strip.get());
        strips.push_back (strip);
        return *strip;
    }

    // A chain with one block per shape; the first chain of a strip becomes its reference chain.
    BlockChain& make_chain (BlockStripState& strip, const std::vector<BlockShape>& shapes, Voice* voice = nullptr,
                            const juce::String& chain_on_id = {})
    {
        auto chain = std::make_shared<BlockChain> (strip, chain_on_id.isEmpty() ? nullptr : model.get_param (chain_on_id));
        for (const auto& s : shapes)
            chain->add_block (std::make_shared<TestBlock> (s, voice, &model), "group");
        strip.set_reference_chain (chain);
        chains.push_back (chain);
        return *chain;
    }

    static TestBlock& block (BlockChain& chain, const juce::String& instance_id)
    {
        auto b = chain.find_block (instance_id);
        jassert (b != nullptr);
        return static_cast<TestBlock&> (*b);
    }

    // Instance ids of the chain's latest sequence, in order.
    static juce::StringArray sequence_ids (const BlockChain& chain)
    {
        juce::StringArray ids;
        for (auto* b : chain.get_latest_sequence()->blocks)
            ids.add (b->instance_id);
        return ids;
    }

    static juce::StringArray entry_ids (const juce::ValueTree& branch)
    {
        juce::StringArray ids;
        for (const auto& e : branch)
            ids.add (read_block_strip_entry (e).instance_id);
        return ids;
    }

    void set01 (const juce::String& id, float value01) { model.get_param (id)->float_value->set_value01 (value01); }

    // Texts of the static log lines from now on (errors keep their "ERROR: " and lose the
    // trailing marks).
    void mark_log() { log_mark = _all_static().size(); }
    juce::StringArray static_lines() const
    {
        auto all = _all_static();
        all.removeRange (0, log_mark);
        return all;
    }

    juce::StringArray _all_static() const
    {
        juce::StringArray result;
        for (const auto& text : log.static_texts())
            result.add (text.upToLastOccurrenceOf (" " + juce::String::repeatedString ("#", 52), false, false));
        return result;
    }

    InstanceLog log;
    VexaUndoManager undo { log.id, 30000, 500 };
    juce::SharedResourcePointer<ReleasePool> pool;
    std::unique_ptr<HostedParameters> hosted;
    std::shared_ptr<IModSys> mod_sys = std::make_shared<IModSys>();
    // The engine reads the model's registries only; a bare processor gives it its owner.
    BareProcessor processor;
    TheModel model { processor };
    std::shared_ptr<TheState> state;
    std::vector<std::unique_ptr<FakeVoice>> voices;
    std::vector<std::shared_ptr<BlockStripState>> strips;
    std::vector<std::shared_ptr<BlockChain>> chains;
    int log_mark = 0;
};

// Fills both channels of the first n samples with value.
inline void fill (StereoBuffer& buffer, float value, int n = 32)
{
    for (int i = 0; i < n; ++i)
        buffer.left.data[i] = buffer.right.data[i] = value;
}
}
