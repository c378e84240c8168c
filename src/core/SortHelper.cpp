/*
 * Orders names naturally by reducing each one to a key: upper case, trimmed, without parentheses,
 * and split into a prefix and a trailing number with its leading zeros dropped. _compare_keys
 * decides between two keys. _sorted_order merges index lists with it, so sort can rebuild any
 * array in that order.
 */
#include "core/SortHelper.h"

namespace vexa
{
namespace
{
    bool is_digit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // Numbers of any length compare exactly: without leading zeros, the longer one is larger.
    int compare_numbers (const juce::String& a, const juce::String& b)
    {
        // Leading zeros are already gone, so the longer digit string is the larger number. ""
        // counts as zero and comes before "1".
        if (a.length() != b.length())
            return a.length() < b.length() ? -1 : 1;
        return a.compare (b);
    }
}

SortHelper::Key SortHelper::_make_key (const juce::String& name)
{
    Key key;
    // Example: " Syn(2) " becomes "SYN2", with prefix "SYN" and number "2". An all-zero tail such
    // as "000" leaves an empty number.
    key.name = name.toUpperCase().trim().removeCharacters ("()");

    auto digits_start = key.name.length();
    while (digits_start > 0 && is_digit (key.name[digits_start - 1]))
        --digits_start;

    key.prefix = key.name.substring (0, digits_start).trimEnd();

    auto number = key.name.substring (digits_start);
    int zeros = 0;
    while (zeros < number.length() && number[zeros] == '0')
        ++zeros;
    key.number = number.substring (zeros);
    return key;
}

bool SortHelper::_compare_keys (const Key& a, const Key& b)
{
    const auto numbers = compare_numbers (a.number, b.number);
    // Equal numbers fall back to the whole name, so "SYN 07" sorts before "SYN 7", and equal names
    // give false.
    if (numbers == 0)
        return a.name.compare (b.name) < 0;

    // Different prefixes decide by text alone, so "Syn 2" comes before "Syn String 1" although 2
    // is more than 1.
    const auto prefixes = a.prefix.compare (b.prefix);
    if (prefixes != 0)
        return prefixes < 0;
    // Same prefix means the number decides: "Syn 2" (number "2") precedes "Syn 11" (number "11",
    // which is longer).
    return numbers < 0;
}

bool SortHelper::compare_names (const juce::String& a, const juce::String& b)
{
    return _compare_keys (_make_key (a), _make_key (b));
}

void SortHelper::sort (juce::Array<juce::File>& files)
{
    sort (files, [] (const juce::File& f) { return f.getFileNameWithoutExtension(); });
}

std::vector<int> SortHelper::_sorted_order (const std::vector<Key>& keys)
{
    const auto count = (int) keys.size();
    std::vector<int> order ((size_t) count), scratch ((size_t) count);
    for (int i = 0; i < count; ++i)
        order[(size_t) i] = i;

    // Runs of width 1, 2, 4 and so on merge pairwise, so five items take passes of width 1, 2 and
    // 4. With zero or one item the loop never runs and the identity order is returned.
    for (int width = 1; width < count; width *= 2)
    {
        for (int start = 0; start < count; start += 2 * width)
        {
            // mid and end are clamped, so a lone last run is copied unchanged and every slot of
            // scratch is written on each pass.
            const auto mid = std::min (start + width, count);
            const auto end = std::min (start + 2 * width, count);
            int left = start, right = mid, out = start;

            while (left < mid && right < end)
            {
                // Take from the right only when it sorts strictly first: equal names keep their order.
                if (_compare_keys (keys[(size_t) order[(size_t) right]], keys[(size_t) order[(size_t) left]]))
                    scratch[(size_t) out++] = order[(size_t) right++];
                else
                    scratch[(size_t) out++] = order[(size_t) left++];
            }
            while (left < mid)
                scratch[(size_t) out++] = order[(size_t) left++];
            while (right < end)
                scratch[(size_t) out++] = order[(size_t) right++];
        }
        // The merged pass becomes order; the old order becomes scratch and is overwritten on the
        // next pass.
        order.swap (scratch);
    }
    return order;
}

// Registered with JUCE's list of unit tests at module load; runs in any host that runs that list.
class SortHelperTest : public juce::UnitTest
{
public:
    SortHelperTest() : juce::UnitTest ("SortHelperTest") {}

    void runTest() override
    {
        beginTest ("patch name comparison");

        struct Case { const char* a; const char* b; bool a_first; };
        // Each case states whether a sorts before b. "Syn" against "Syn " expects false, since
        // trimming makes the names equal.
        const Case cases[] = {
            { "Syn", "Syn ", false },      { "Sxn", "Syn", true },         { "Syn", "Syn 1", true },
            { "Syn", "Syn1", true },       { "Syn", "Syn   1", true },     { "Syn1", "Syn2", true },
            { "Syn 1", "Syn2", true },     { "Syn  1", "Syn2", true },     { "Syn1", "Syn 2", true },
            { "Syn 1", "Syn 2", true },    { "Syn  1", "Syn 2", true },    { "Syn1", "Syn  2", true },
            { "Syn 1", "Syn  2", true },   { "Syn  1", "Syn  2", true },   { "Syn 2", "Syn 11", true },
            { "Syn 1", "Syn(2)", true },   { "Syn2", "Syn 3", true },      { "Syn 2", "Syn String 1", true },
            { "Arper 1", "BBBBB", true },
        };

        for (const auto& c : cases)
            expect (SortHelper::compare_names (c.a, c.b) == c.a_first,
                    juce::String (c.a) + " / " + juce::String (c.b));
    }
};

static SortHelperTest sort_helper_test;
}
