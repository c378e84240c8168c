/*
 * Builds, for the switch tests, one complete instance with host parameters, a ParamRegistry, three
 * SwitchPart parts and two Setup stores that are exposed to the state as named chunk providers.
 * The constructor keeps an order. The parameter descriptions are registered before the hosted set
 * is created. The registry is added as a listener before any part is added. The history is cleared
 * last, so a new rig has nothing to undo. User messages are gathered into shown as "E " or "I "
 * lines. chunk_tree and encode let a test take the state through its binary form and back.
 */
#pragma once

#include "InstanceLog.h"
#include "core/ReleasePool.h"
#include "core/TheSetup.h"
#include "core/TheState.h"
#include "core/UserMessage.h"
#include "core/VexaUndoManager.h"
#include "ids/StateIds.h"
#include "params/ParamRegistry.h"
#include "processor/TestProcessor.h"

namespace vexa::test
{
inline const juce::Identifier level_key { "level" };
inline const juce::Identifier locked_key { "locked" };

// A part with two properties; it refuses writes of "locked" while refuse_locked is set.
struct SwitchPart : TheState::Part
{
    // The tree carries an object id for the part type and gets both properties before the part is
    // registered, so each of them has a value from the start.
    explicit SwitchPart (juce::Identifier type) : TheState::Part (type), tree (make_tree_with_object_id (type))
    {
        tree.setProperty (level_key, 0, nullptr);
        tree.setProperty (locked_key, "free", nullptr);
    }

    juce::ValueTree get_tree() override { return tree; }
    bool is_part_tree (juce::ValueTree t) override { return t.hasType (_part_type); }
    // Only a write of locked_key is vetoed, and only while refuse_locked is set; every other
    // property is accepted either way.
    bool accepts_property (juce::ValueTree&, juce::Identifier& property) override
    {
        return ! (refuse_locked && property == locked_key);
    }

    juce::ValueTree tree;
    bool refuse_locked = false;
};

// Host parameters of the switch tests, registered once per process.
inline void register_switch_params()
{
    // The initializer of a function-local static runs once per process, so building many rigs
    // never registers the descriptions a second time.
    static const bool done = []
    {
        register_description (ParamDecl ("sw_level", "sw_level", "sw_level").with_range (0, 10).with_default01 (0.5f));
        register_description (ParamDecl ("sw_cut", "sw_cut", "sw_cut").with_range (20, 20000).with_default01 (0.25f));
        register_description (ParamDecl ("sw_drive", "sw_drive", "sw_drive").with_range (0.1f, 10).with_default01 (0));
        register_description (ParamDecl ("z00_main_adsr_A", "A", "Attack").with_range (0, 1).with_default01 (0.1f));
        register_description (ParamDecl ("z01_ADSR_01_A", "A", "Attack").with_range (0, 1).with_default01 (0.1f));
        return true;
    }();
    juce::ignoreUnused (done);
}

// One instance as the audio model builds it: parameters, the real registry (listening first),
// the parts, the two setup stores registered as chunk providers, a cleared history.
struct SwitchRig
{
    SwitchRig()
    {
        register_switch_params();
        // hosted must exist before the registry, because the registry is given hosted->state.
        hosted = std::make_unique<HostedParameters> (&undo, create_host_parameters (nullptr));
        registry = std::make_shared<ParamRegistry> (hosted->state, &undo, 1, std::make_shared<IModSys>());
        // state holds pointers to undo, message and hosted->state; it is declared after them, so
        // it is destroyed before them.
        state = std::make_shared<TheState> (log.owner, std::make_shared<LockWithCounter>(), &hosted->state, &undo,
                                            registry, &message);
        state->_eternal_object_ids = true;
        state->add_listener (registry.get());
        state->add_part (&strip);
        state->add_part (&mod_strip);
        state->add_part (&mods);

        // Each provider lambda captures the store's shared_ptr by value, which keeps the store
        // alive for as long as the provider is held.
        state->set_chunk_providers ("VexaSynthSetup", [s = synth_store] { return s->tree; },
                                    [s = synth_store] (bool m) { s->set_modified (m); });
        state->set_chunk_providers ("KorvInstanceVals", [s = instance_store] { return s->tree; },
                                    [s = instance_store] (bool m) { s->set_modified (m); });
        undo.clearUndoHistory();
        // The connection belongs to the messages receiver, and the destructor cuts it.
        message._on_message.add_connection (&messages, [this] (UserMessage::Msg m) { shown.add ((m.is_error ? "E " : "I ") + m.text); });
    }

    // Cuts the connection that captures this before the rig's members are destroyed.
    ~SwitchRig() { messages.unlink_all(); }

    juce::AudioParameterFloat& param (const juce::String& id)
    {
        // The id must name an AudioParameterFloat, because the cast result is dereferenced
        // unchecked.
        return *dynamic_cast<juce::AudioParameterFloat*> (hosted->state.getParameter (id));
    }

    // The state as a host would get it, decoded again.
    juce::ValueTree chunk_tree()
    {
        juce::MemoryBlock block;
        state->write_state_chunk (block, false);
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }

    // Writes the tree in ValueTree's binary stream form, the same form that readFromData decodes
    // in chunk_tree.
    static juce::MemoryBlock encode (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
        return block;
    }

    // Declared first, so it is destroyed last; one ReleasePool is shared by all live rigs.
    juce::SharedResourcePointer<ReleasePool> pool;
    InstanceLog log;
    VexaUndoManager undo { log.id, 30000, 500 };
    UserMessage message;
    std::unique_ptr<HostedParameters> hosted;
    std::shared_ptr<ParamRegistry> registry;
    SwitchPart strip { "STRIP" };
    SwitchPart mod_strip { StateIds::mod_strip };
    SwitchPart mods { StateIds::MODS };
    std::shared_ptr<Setup> synth_store = std::make_shared<Setup> ("VexaSynthSetup");
    // The stores are declared before the objects that take them, so they are built first.
    TheSetup the_setup { synth_store };
    std::shared_ptr<Setup> instance_store = std::make_shared<Setup> ("KorvInstanceVals");
    TheInstanceVals instance_vals { instance_store };
    std::shared_ptr<TheState> state;
    Receiver messages;
    juce::StringArray shown;
};
}
