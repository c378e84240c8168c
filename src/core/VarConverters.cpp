/*
 * Converts text lists and named-value sets to and from array vars, and registers unit tests for
 * these and for the header's 4-byte binary helpers. Decoders return empty results on input of the
 * wrong shape. For named values, they also report through ok and the log.
 */
#include "core/VarConverters.h"

#include "core/PluginLog.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
juce::var string_array_to_var (const juce::StringArray& texts)
{
    return juce::var (texts);
}

juce::StringArray var_to_string_array (const juce::var& value)
{
    juce::StringArray texts;
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            texts.add (element.toString());
    return texts;
}

juce::String string_array_text (const juce::StringArray& texts)
{
    // An empty list gives "{  }", with two spaces.
    return "{ " + texts.joinIntoString (", ") + " }";
}

// Round trips of text lists through vars.
class VarConverterTest : public juce::UnitTest
{
public:
    VarConverterTest() : juce::UnitTest ("VarConverterTest") {}

    void runTest() override
    {
        beginTest ("StringArray back and forth");
        const juce::StringArray names ({ "Ada", "Grace", "Hedy", "Radia" });
        const auto back = var_to_string_array (string_array_to_var (names));
        expectEquals (back.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            expectEquals (back[i], names[i]);
        expectEquals (string_array_text (names), juce::String ("{ Ada, Grace, Hedy, Radia }"));

        beginTest ("empty lists and vars that are not arrays");
        expect (string_array_to_var ({}).isArray());
        expectEquals (string_array_to_var ({}).size(), 0);
        // Void, text and binary vars are none of them arrays, so each decodes to an empty list.
        for (const auto& not_an_array : { juce::var(), juce::var ("a"), juce::var (juce::MemoryBlock (8, true)) })
            expect (var_to_string_array (not_an_array).isEmpty());
        expectEquals (var_to_string_array (juce::Array<juce::var> { 1, "b" }).joinIntoString ("|"), juce::String ("1|b"));
        expectEquals (string_array_text ({}), juce::String ("{  }"));
        expectEquals (string_array_text ({ "a" }), juce::String ("{ a }"));
    }
};

// Round trips of 4-byte number arrays through binary vars, tree properties and XML.
class ArrayHelperTest : public juce::UnitTest
{
public:
    ArrayHelperTest() : juce::UnitTest ("ArrayHelperTest") {}

    void runTest() override
    {
        beginTest ("Convert Array to var and back");
        {
            const auto stored = array_to_var (juce::Array<float> { 3.0f, 4.0f, 5.0f });
            // Decoding a copy of the var must give the same elements.
            const auto copy = stored;
            const auto back = var_to_array<float> (copy);
            expectEquals (back.size(), 3);
            expect (back == juce::Array<float> { 3.0f, 4.0f, 5.0f });
        }

        beginTest ("Store var as property in ValueTree and converts to XML");
        {
            juce::Array<float> values { 3.0f, 4.0f, 5.0f };
            // Padding to 10000 floats makes 40000 bytes of binary data.
            while (values.size() < 10000)
                values.add (0.0f);
            const auto stored = array_to_var (values);
            expectEquals ((int) stored.getBinaryData()->getSize(), 40000);
            expect (var_to_array<float> (stored) == values);

            juce::ValueTree tree ("test");
            tree.setProperty ("array", stored, nullptr);
            const auto xml_text = tree.toXmlString();
            const auto parsed = juce::parseXML (xml_text);
            // JUCE writes a binary property to XML as a base64-prefixed attribute whose text
            // begins with the byte count and a dot.
            expect (parsed != nullptr && parsed->hasAttribute ("base64:array"));
            expect (xml_text.contains ("base64:array"));
            if (parsed != nullptr)
                expect (parsed->getStringAttribute ("base64:array").startsWith ("40000."));
        }

        beginTest ("sizes that are not whole elements, and other element types");
        {
            struct Case { juce::var value; int expected_count; };
            // 6 bytes is no whole number of elements and gives 0, 8 bytes give 2, and empty, text
            // or void vars give 0.
            const Case cases[] = {
                { juce::var (juce::MemoryBlock (6, true)), 0 },
                { juce::var (juce::MemoryBlock (8, true)), 2 },
                { juce::var (juce::MemoryBlock()), 0 },
                { juce::var ("abcd"), 0 },
                { juce::var(), 0 },
            };
            for (auto& c : cases)
                expectEquals (var_to_array<float> (c.value).size(), c.expected_count);

            expectEquals ((int) array_to_var (juce::Array<float>()).getBinaryData()->getSize(), 0);
            const juce::Array<juce::int32> ints { -1, 7, 1 << 30 };
            expect (var_to_array<juce::int32> (array_to_var (ints)) == ints);
        }
    }
};

// Static instances register these tests with JUCE's test runner.
static VarConverterTest var_converter_test;
static ArrayHelperTest array_helper_test;

juce::var named_value_set_to_var (const juce::NamedValueSet& set)
{
    juce::Array<juce::var> flat;
    // Two slots per entry, one name and one value.
    flat.ensureStorageAllocated (set.size() * 2);
    for (const auto& entry : set)
    {
        flat.add (entry.name.toString());
        flat.add (entry.value);
    }
    return flat;
}

juce::NamedValueSet named_value_set_from_var (const juce::var& value, bool& ok)
{
    ok = false;
    const auto* flat = value.getArray();
    if (flat == nullptr)
    {
        log_static_error ("Cant create NamedValueSet from var - is no array", concat ("nvs", "=", value));
        return {};
    }
    // An odd size leaves a name without a value.
    if (flat->size() % 2 != 0)
    {
        log_static_error ("Cant create NamedValueSet from var - invalid size", concat ("nvs", "=", value));
        return {};
    }

    juce::NamedValueSet set;
    // For example, ["gain", 0.5, "mode", 2] gives gain 0.5 and mode 2.
    for (int i = 0; i < flat->size(); i += 2)
    {
        const auto& name = flat->getReference (i);
        // An empty name cannot become an identifier.
        if (! name.isString() || name.toString().isEmpty())
        {
            log_static_error ("Invalid entry while creating NamedValueSet from var - not a string",
                              concat ("name", "=", name), concat ("nvs", "=", value));
            continue;
        }
        // A repeated name replaces the earlier value, so the last pair wins.
        set.set (name.toString(), flat->getReference (i + 1));
    }
    // ok is true even when some pairs were skipped.
    ok = true;
    return set;
}
}
