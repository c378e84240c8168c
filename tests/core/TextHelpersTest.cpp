/*
 * Checks that vexa::to_string formats numbers in one fixed way even while the global locale uses
 * "," for decimals. It also checks that a user type is converted through its own to_string
 * overload, both alone and among other values, and that concat does the same.
 */
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <locale>

// Outside vexa on purpose: callers elsewhere reach the helpers only by qualified name.
namespace
{
struct Tempo
{
    int bpm = 0;
};
juce::String to_string (const Tempo& t) { return juce::String (t.bpm) + " bpm"; }

// A locale as a German system has it: "," for the decimal point, "." between thousands.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

struct GlobalLocale
{
    // std::locale::global returns the locale it replaces; it is kept and restored on destruction,
    // so later tests see the old locale.
    explicit GlobalLocale (const std::locale& l) : previous (std::locale::global (l)) {}
    ~GlobalLocale() { std::locale::global (previous); }
    std::locale previous;
};
}

TEST (TextHelpers, NumbersIgnoreTheGlobalLocale)
{
    // The std::locale takes ownership of the facet passed with new.
    const GlobalLocale german (std::locale (std::locale::classic(), new CommaDecimals));
    struct Case { juce::String got; const char* expected; };
    // Floats print in a short general form, and 1234567 switches to exponent form. Doubles print
    // with ten fixed decimals. Several values are joined by one space.
    const Case cases[] = {
        { vexa::to_string (1234.5f), "1234.5" },
        { vexa::to_string (1234567.0f), "1.23457e+06" },
        { vexa::to_string (-0.25f), "-0.25" },
        { vexa::to_string (1234.5), "1234.5000000000" },
        { vexa::to_string (12345), "12345" },
        { vexa::to_string (0.5f, 1234.5), "0.5 1234.5000000000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
}

TEST (TextHelpers, OneValueConvertsThroughItsTypesOwnOverload)
{
    EXPECT_EQ (vexa::to_string (Tempo { 120 }), "120 bpm");
    const Tempo slow { 60 };
    EXPECT_EQ (vexa::to_string (slow), "60 bpm");
    // The user type's text is followed by the next value, with one space between them.
    EXPECT_EQ (vexa::to_string (slow, 2), "60 bpm 2");
    EXPECT_EQ (vexa::concat (slow), "60 bpm");
}
