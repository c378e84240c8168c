/*
 * Turns numbers, texts, rectangles, vars and value trees into text for log lines, with fixed
 * layouts that do not depend on the locale. Floats and doubles go through a stream on the classic
 * locale. Value trees and vars are written by two mutually recursive appenders that take the
 * indent by value, so each level widens only its own copy. Lines end in CR LF throughout, and a
 * unit test registered at load pins every format.
 */
#include "core/TextHelpers.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace vexa
{
namespace
{
    const char* const line_end = "\r\n";
    // Arrays longer than this show only their first elements plus a total count.
    constexpr int shown_array_elements = 5;
}

juce::String to_string() { return {}; }
juce::String to_string (int value) { return juce::String (value); }
juce::String to_string (float value)
{
    // juce::String (float) formats through a stream on the global locale, which may group digits
    // and use "," as the decimal point.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    // Prints six significant digits in the general format: 0.1f prints "0.1", 123456 stays
    // "123456", and 1234567 becomes "1.23457e+06".
    stream << std::setprecision (6) << (double) value;
    return juce::String (stream.str());
}
juce::String to_string (bool value) { return value ? "true" : "false"; }
juce::String to_string (const juce::String& text) { return text; }
juce::String to_string (const char* text) { return juce::String (text); }
juce::String to_string (const juce::StringArray& texts) { return texts.joinIntoString (", "); }

juce::String to_string (double value)
{
    // JUCE's own fixed form writes into a small stack buffer and cuts large values short.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    // Always writes ten decimals in fixed form: -0.25 prints "-0.2500000000", and 1e12 prints all
    // thirteen integer digits.
    stream << std::fixed << std::setprecision (10) << value;
    return juce::String (stream.str());
}

juce::String to_string (const juce::var& value)
{
    juce::String out;
    append_var_text (value, out, {});
    return out;
}

juce::String to_string (const juce::ValueTree& tree)
{
    juce::String out;
    append_tree_text (tree, out, {});
    return out;
}

juce::String to_string (const juce::Rectangle<int>& r)
{
    return "Rect( " + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + juce::String (r.getWidth()) + ", "
           + juce::String (r.getHeight()) + " )";
}

juce::String to_padded_string (int value, int width)
{
    // paddedLeft only pads and never cuts: 7 at width 3 gives "007", while 1234 at width 2 stays
    // "1234".
    return juce::String (value).paddedLeft ('0', width);
}

void append_tree_text (juce::ValueTree tree, juce::String& out, juce::String indent)
{
    if (! tree.isValid())
    {
        // An invalid tree writes one marker line at the current indent and nothing else.
        out << indent << "<Invalid Child>" << line_end;
        return;
    }

    out << indent << tree.getType().toString() << ":" << line_end;
    // indent is this call's own copy, so widening it here affects only this level and its
    // children, never the caller.
    indent << "  ";

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        out << indent << name.toString() << " = ";
        // Every var form except a cut-short array ends with a line end, which closes this "name =
        // " line.
        append_var_text (tree.getProperty (name), out, indent);
    }

    for (const auto& child : tree)
    {
        juce::String child_text;
        // Each child gets the widened indent, so in the test CHILD sits two blanks in and its
        // property n sits four blanks in.
        append_tree_text (child, child_text, indent);
        out << child_text;
    }
}

void append_var_text (juce::var value, juce::String& out, juce::String indent)
{
    if (const auto* array = value.getArray())
    {
        const int count = array->size();

        // The marker must match exactly: an array that starts with "aggregate" in lower case is
        // dumped as a plain array.
        if (count > 0 && array->getReference (0).toString() == "AGGREGATE")
        {
            out << "Aggregate:" << line_end;
            indent << "  ";
            // Elements after the marker are read as name and value pairs. {"AGGREGATE", "a", 1,
            // "b"} writes "a = 1", then "b = " with an empty value, since "b" has no partner.
            for (int i = 1; i < count; i += 2)
            {
                out << indent << array->getReference (i).toString() << " = ";
                append_var_text (i + 1 < count ? array->getReference (i + 1) : juce::var(), out, indent + "  ");
            }
            return;
        }

        out << "Array" << line_end;
        for (int i = 0; i < juce::jmin (count, shown_array_elements); ++i)
        {
            // The indent appears twice, before the index and again after the colon, so a nested
            // element's own lines start further right than its index line.
            out << indent << "[ " << i << " ]:" << indent << "  ";
            append_var_text (array->getReference (i), out, indent + "  ");
        }
        // This tail has no line end, and it is left out when there are five elements or fewer.
        if (count > shown_array_elements)
            out << " ... (in total " << count << " elements.";
        return;
    }

    if (const auto* block = value.getBinaryData())
    {
        // Only the size is written, never the contents.
        out << "Binary Data: " << juce::String ((juce::uint64) block->getSize()) << " bytes" << line_end;
        return;
    }

    // Anything else writes its toString text; a void var writes just the line end.
    out << value.toString() << line_end;
}

// Pins the number formats and dump layouts that log lines and their readers rely on.
class to_string_Test : public juce::UnitTest
{
public:
    to_string_Test() : juce::UnitTest ("to_string_Test") {}

    void runTest() override
    {
        beginTest ("numbers, texts and user types");
        {
            struct Case { juce::String got, expected; };
            const float pi = 3.14f;
            const double gain = 0.5;
            // The to_string (1.1f, 2, 3.14) case requires the variadic form to join its parts with
            // one blank, each part formatted by its own overload, while concat joins them with
            // nothing.
            const Case cases[] = {
                { to_string (0.1f), "0.1" },
                { to_string (1111), "1111" },
                { to_string (-7), "-7" },
                { to_string (juce::String ("a string")), "a string" },
                { to_string (1.1f, 2, 3.14), "1.1 2 3.1400000000" },
                { to_string (1.0e7f), "1e+07" },
                { to_string (1.0e-5f), "1e-05" },
                { to_string (123456.0f), "123456" },
                { to_string (1234567.0f), "1.23457e+06" },
                { to_string (1.0e12), "1000000000000.0000000000" },
                { to_string (-0.25), "-0.2500000000" },
                { SHOW (pi), "pi=3.14" },
                { SHOW (gain), "gain=0.5000000000" },
                { to_string(), "" },
                { to_string (""), "" },
                { to_string ("", "a"), " a" },
                { to_string ("a", ""), "a " },
                { concat ("a", "", "b"), "ab" },
                { to_string (true), "true" },
                { to_string (false), "false" },
                { to_string (juce::Rectangle<int> (10, 20, 300, 40)), "Rect( 10, 20, 300, 40 )" },
                { to_string (juce::StringArray ({ "a", "b" })), "a, b" },
                { to_padded_string (7, 3), "007" },
                { to_padded_string (1234, 2), "1234" },
            };
            for (auto& c : cases)
                expectEquals (c.got, c.expected);
        }

        beginTest ("a type with its own to_string overload");
        // OwnText's to_string is a friend defined inside the class, which only argument-dependent
        // lookup finds. These lines check that the generic forms pick it up.
        expectEquals (to_string (OwnText {}), juce::String ("works"));
        expectEquals (to_string (1, OwnText {}), juce::String ("1 works"));

        beginTest ("value tree dumps");
        {
            expectEquals (to_string (juce::ValueTree()), juce::String ("<Invalid Child>\r\n"));

            juce::String indented;
            append_tree_text ({}, indented, "    ");
            expectEquals (indented, juce::String ("    <Invalid Child>\r\n"));

            juce::ValueTree root ("ROOT");
            root.setProperty ("name", "x", nullptr);
            juce::ValueTree child ("CHILD");
            child.setProperty ("n", 5, nullptr);
            root.appendChild (child, nullptr);
            expectEquals (to_string (root), juce::String ("ROOT:\r\n  name = x\r\n  CHILD:\r\n    n = 5\r\n"));
        }

        beginTest ("var dumps");
        {
            auto numbers = [] (int n)
            {
                juce::Array<juce::var> a;
                for (int i = 0; i < n; ++i)
                    a.add (i * 10);
                return juce::var (a);
            };
            // 40000 zeroed bytes; the dump must report the size alone.
            juce::MemoryBlock bytes (40000, true);

            struct Case { juce::var value; juce::String expected; };
            const Case cases[] = {
                { numbers (7), "Array\r\n[ 0 ]:  0\r\n[ 1 ]:  10\r\n[ 2 ]:  20\r\n[ 3 ]:  30\r\n[ 4 ]:  40\r\n ... (in total 7 elements." },
                { numbers (5), "Array\r\n[ 0 ]:  0\r\n[ 1 ]:  10\r\n[ 2 ]:  20\r\n[ 3 ]:  30\r\n[ 4 ]:  40\r\n" },
                { numbers (0), "Array\r\n" },
                { juce::var (juce::Array<juce::var> { "AGGREGATE" }), "Aggregate:\r\n" },
                { juce::var (juce::Array<juce::var> { "AGGREGATE", "a", 1, "b" }), "Aggregate:\r\n  a = 1\r\n  b = \r\n" },
                { juce::var (juce::Array<juce::var> { juce::var ("aggregate"), juce::var (1) }), "Array\r\n[ 0 ]:  aggregate\r\n[ 1 ]:  1\r\n" },
                { juce::var (bytes), "Binary Data: 40000 bytes\r\n" },
                { juce::var(), "\r\n" },
                { juce::var ("text"), "text\r\n" },
            };
            for (auto& c : cases)
                expectEquals (to_string (c.value), c.expected);

            // Nesting: an element's own lines carry the enlarged indent twice, as the layout demands.
            juce::ValueTree tree ("T");
            tree.setProperty ("list", juce::Array<juce::var> { juce::Array<juce::var> { 1 } }, nullptr);
            expectEquals (to_string (tree), juce::String ("T:\r\n  list = Array\r\n  [ 0 ]:    Array\r\n    [ 0 ]:      1\r\n"));
        }
    }

private:
    struct OwnText {};
    friend juce::String to_string (const OwnText&) { return "works"; }
};

static to_string_Test to_string_test;

juce::String to_two_digits (const juce::String& prefix, int n)
{
    // A zero goes in front of any n up to 9: ("osc", 7) gives "osc_07", while ("osc", 12) gives
    // "osc_12".
    return prefix + "_" + (n <= 9 ? "0" : "") + juce::String (n);
}

juce::String make_indexed_param_id (const juce::String& prefix, int n, const juce::String& suffix)
{
    // Example: ("osc", 3, "gain") gives "osc_03_gain".
    return to_two_digits (prefix, n) + "_" + suffix;
}
}
