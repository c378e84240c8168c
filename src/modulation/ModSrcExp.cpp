/*
 * Builds an expression source from its tree and keeps it in step with the player's setup. The
 * constructor takes the setup from the synth and rewrites the id to "EXP_<number>" when needed. It
 * attaches the value store to the synth's expression chain for that number, reads the setup once,
 * and then re-reads it on every setup change. The sanitizer appends new "EXP" trees to a strip for
 * each of the numbers 1..3 that no child holds.
 */
#include "modulation/ModSrcExp.h"

#include "core/TheSetup.h"
#include "core/TheState.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcRegistry.h"
#include "synth/Synth.h"

namespace vexa
{
namespace
{
    constexpr int num_expressions = 3;

    juce::String exp_id (int number)
    {
        return "EXP_" + juce::String (number);
    }
}

ModSrcExp::ModSrcExp (juce::ValueTree source_tree, juce::String src_uuid, const Synth* owner_synth)
    : ModSrcMidiBase (source_tree, std::move (src_uuid), owner_synth)
{
    // Without a synth or setup, setup stays null, so update_from_setup only refreshes bipolarity.
    if (owner_synth != nullptr && owner_synth->setup != nullptr)
    {
        setup = owner_synth->setup;
        setup_tree = setup->setup->tree;
    }

    init_number_from_tree (tree);
    // An id that does not start with "EXP_" is replaced and written back to the tree, so number 2
    // gives "EXP_2".
    if (! get_object_id (tree).startsWith ("EXP_"))
    {
        uuid = exp_id (number);
        tree.setProperty (StateIds::object_id, uuid, nullptr);
    }

    // The chain index is number - 1, so number 3 uses exp_chains[2]; a number outside 1..3 leaves
    // the store without a chain.
    if (number >= 1 && number <= num_expressions && owner_synth != nullptr)
        values.set_chain (owner_synth->exp_chains[(size_t) number - 1]);
    values.set_bipolar (is_bipolar());
    update_from_setup();
    if (setup != nullptr)
        setup->_on_change.add_connection (this, [this] { update_from_setup(); });

    if (owner_synth != nullptr && owner_synth->sample_rate != -1.0)
        values.set_sample_rate (owner_synth->sample_rate);
}

ModSrcExp::~ModSrcExp()
{
    unlink_all();
}

void ModSrcExp::update_from_setup()
{
    if (number >= 1 && number <= num_expressions && setup != nullptr)
    {
        const juce::String n (number);
        // Reads the curve property named after the number, so number 2 reads "E2Curve" from the
        // setup tree.
        values.set_curve (std::make_shared<LinearCurve> (setup_tree, nullptr, juce::Identifier ("E" + n + "Curve")));
        // Both arrays are indexed by number - 1, which the range check above keeps within 0..2.
        const SetupVal<int>* ccs[] = { &setup->e1_cc, &setup->e2_cc, &setup->e3_cc };
        const SetupVal<int>* modes[] = { &setup->e1_mode, &setup->e2_mode, &setup->e3_mode };
        cc_number.store (ccs[number - 1]->value);
        kind.store (modes[number - 1]->value);
    }
    // Runs even without a setup, because is_bipolar follows the kind that may just have changed.
    values.set_bipolar (is_bipolar());
}

void ModSrcExpSanitizer::sanitize (ModStripState& strip)
{
    sanitize_tree (strip, strip.get_tree());
}

void ModSrcExpSanitizer::sanitize_tree (ModStripState& strip, juce::ValueTree strip_tree)
{
    // A tree this sanitizer added carries no number until its source is built; its id names the
    // number, so a second pass over the same tree (a state load checks each part twice) adds none.
    juce::Array<int> numbers;
    for (const auto& child : strip_tree)
    {
        if (! child.hasType (StateIds::EXP))
            continue;
        // An explicit index wins over the id, and an id such as "EXP_2" yields 2.
        if (child.hasProperty (StateIds::MOD_SRC_INDEX))
            numbers.add ((int) child.getProperty (StateIds::MOD_SRC_INDEX));
        else if (const auto id = get_object_id (child); id.startsWith ("EXP_"))
            numbers.add (id.fromFirstOccurrenceOf ("EXP_", false, false).getIntValue());
    }

    const auto& sys = strip.get_mod_sys();
    // Without a registry, no tree can be created, so the strip is left as it is.
    if (sys == nullptr || sys->mod_src_registry == nullptr)
        return;
    for (int j = 1; j <= num_expressions; ++j)
    {
        // For example, children holding 1 and 3 cause only "EXP_2" to be appended.
        if (numbers.contains (j))
            continue;
        auto added = sys->mod_src_registry->create_mod_src_tree (StateIds::EXP.toString());
        added.setProperty (StateIds::object_id, exp_id (j), nullptr);
        strip_tree.appendChild (added, nullptr);
    }
}
}
