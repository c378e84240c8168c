/*
 * Tests the registry of modulation source types. Each registration stores a template tree, a
 * display name, a creator and a strip flag under a key. New source trees are copies of the
 * template with fresh ids on every node, and create_mod_src builds a source through the key's
 * creator, using the tree's id as the uuid. The registry stays registered with the hub for as long
 * as it exists.
 */
#include "modulation/ModSrcRegistry.h"

#include "ModSysRig.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
struct Registered
{
    // Registers the five built-in types in the order that the first test checks.
    Registered()
    {
        types.register_main_adsr_type();
        types.register_expression_type();
        types.register_cfo_type();
        types.register_keytrack_type();
        types.register_adsr_type();
    }

    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    ModSrcRegistry types { hub };
};

// Every property but "object_id", and the children the same way, in order.
bool equal_but_ids (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // The types and child counts must match first; children are then compared in pairs by
    // position.
    if (a.getType() != b.getType() || a.getNumChildren() != b.getNumChildren())
        return false;
    // Properties are checked from both sides, so a property present on only one tree also fails.
    for (const auto* one : { &a, &b })
    {
        const auto& two = one == &a ? b : a;
        for (int i = 0; i < one->getNumProperties(); ++i)
        {
            const auto name = one->getPropertyName (i);
            if (name != StateIds::object_id && (! two.hasProperty (name) || one->getProperty (name) != two.getProperty (name)))
                return false;
        }
    }
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! equal_but_ids (a.getChild (i), b.getChild (i)))
            return false;
    return true;
}

// Collects ids depth first, each parent before its children, so two copies of one template line up
// node by node.
void collect_ids (const juce::ValueTree& tree, juce::StringArray& ids)
{
    ids.add (get_object_id (tree));
    for (const auto& child : tree)
        collect_ids (child, ids);
}
}

TEST (ModSrcRegistry, RegistersTheFiveTypesInOrderWithTheirNamesAndStripFlags)
{
    Registered r;
    EXPECT_EQ (r.hub->mod_src_registry, &r.types);
    // type_keys keeps the order of registration.
    EXPECT_EQ (juce::StringArray (r.types.type_keys), juce::StringArray ({ "MAIN_ADSR", "EXP", "CFO", "KEYTRACK", "ADSR" }));

    struct Case { const char* key; const char* name; bool in_strip; };
    const Case cases[] = {
        { "MAIN_ADSR", "MAIN_ADSR", true }, { "EXP", "EXPRESSION", false }, { "CFO", "CFO", true },
        { "KEYTRACK", "KEYTRACK", true }, { "ADSR", "ADSR", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (r.types.has_type (c.key)) << c.key;
        EXPECT_EQ (r.types.get_name (c.key), juce::String (c.name)) << c.key;
        EXPECT_EQ (r.types.get_type (c.key).in_strip, c.in_strip) << c.key;
        EXPECT_EQ (r.types.get_type (c.key).tree.getType().toString(), juce::String (c.key));
    }
    // A display name used as a key, an unregistered key and the empty key all find nothing; they
    // give an empty name, an invalid tree and a false strip flag.
    for (const char* unknown : { "EXPRESSION", "MIDI", "" })
    {
        EXPECT_FALSE (r.types.has_type (unknown)) << unknown;
        EXPECT_EQ (r.types.get_name (unknown), juce::String()) << unknown;
        EXPECT_FALSE (r.types.get_type (unknown).tree.isValid());
        EXPECT_FALSE (r.types.get_type (unknown).in_strip);
    }
    EXPECT_EQ (r.types.get_type ("EXP").tree.getNumProperties(), 0) << "a bare EXP tree";

    // The envelopes carry their seven parameters in order.
    for (const char* key : { "ADSR", "MAIN_ADSR" })
        EXPECT_EQ (collect_dyn_param_type_ids (r.types.get_type (key).tree),
                   juce::StringArray ({ "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" }));

    auto hub = std::make_shared<IModSys>();
    auto other = std::make_unique<ModSrcRegistry> (hub);
    EXPECT_EQ (hub->mod_src_registry, other.get());
    other.reset();
    EXPECT_EQ (hub->mod_src_registry, nullptr);
}

TEST (ModSrcRegistry, NewTreesAreTemplateCopiesWithFreshIdsEverywhere)
{
    Registered r;
    for (const char* key : { "CFO", "ADSR", "MAIN_ADSR", "KEYTRACK", "EXP" })
    {
        const auto a = r.types.create_mod_src_tree (key);
        const auto b = r.types.create_mod_src_tree (key);
        EXPECT_TRUE (equal_but_ids (a, b)) << key;
        // A new tree equals the template except for its ids.
        EXPECT_TRUE (equal_but_ids (a, r.types.get_type (key).tree)) << key << ": otherwise the template";
        juce::StringArray ids_a, ids_b, template_ids;
        collect_ids (a, ids_a);
        collect_ids (b, ids_b);
        collect_ids (r.types.get_type (key).tree, template_ids);
        for (int i = 0; i < ids_a.size(); ++i)
        {
            // At every node the id has 32 characters and differs from the other copy's id and from
            // every template id.
            EXPECT_EQ (ids_a[i].length(), 32) << key;
            EXPECT_NE (ids_a[i], ids_b[i]) << key << " node " << i;
            EXPECT_FALSE (template_ids.contains (ids_a[i])) << key;
        }
    }
    EXPECT_FALSE (r.types.create_mod_src_tree ("NOPE").isValid());
}

TEST (ModSrcRegistry, SourcesAreBuiltByTheirTypesCreator)
{
    Registered r;
    Synth synth;
    int created = 0;
    // The creator receives the new tree, its id and the synth, and the pointer it returns becomes
    // the source that create_mod_src gives back.
    r.types.register_type (juce::ValueTree ("TEST"), "TEST NAME",
                           [&created] (juce::ValueTree tree, juce::String uuid, const Synth& s) -> IModSrc*
                           {
                               ++created;
                               return new test::TestModSrc (tree, uuid, &s, "TEST");
                           },
                           true);
    auto tree = r.types.create_mod_src_tree ("TEST");
    auto src = r.types.create_mod_src (tree, synth);
    ASSERT_NE (src, nullptr);
    EXPECT_EQ (created, 1);
    EXPECT_EQ (src->uuid, get_object_id (tree));
    EXPECT_EQ (src->synth, &synth);

    // A tree whose type is not registered gets no source and fails sanitize_tree, while a tree of
    // a registered type passes.
    EXPECT_EQ (r.types.create_mod_src (juce::ValueTree ("MIDI"), synth), nullptr) << "refused: no such type";
    EXPECT_FALSE (r.types.sanitize_tree (juce::ValueTree ("MIDI")));
    EXPECT_TRUE (r.types.sanitize_tree (tree));

    // Registering a key again replaces its entry and lists it again.
    r.types.register_type (juce::ValueTree ("TEST"), "OTHER", {}, false);
    EXPECT_EQ (r.types.get_name ("TEST"), "OTHER");
    // The five built-in keys plus TEST, listed twice, make seven.
    EXPECT_EQ (r.types.type_keys.size(), 7);
}
}
