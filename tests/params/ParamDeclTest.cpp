/*
 * These tests check ParamDecl's defaults and its builders, each of which returns a changed copy.
 * The builders covered are index substitution for "$", range and centre, the bipolar and decibel
 * shapes, and choice lists that turn the declaration into an index range.
 */
#include "params/ParamDecl.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (ParamDecl, FreshDeclarationHasTheDocumentedDefaults)
{
    const ParamDecl d ("x", "X", "Ex");
    EXPECT_EQ (d.decimals, -1);
    EXPECT_TRUE (d.continuous);
    EXPECT_TRUE (d.host_param);
    EXPECT_TRUE (d.automatable);
    EXPECT_FALSE (d.bipolar);
    EXPECT_EQ (d.min, 0.0f);
    EXPECT_EQ (d.max, 1.0f);
    EXPECT_EQ (d.version, 1);
    // -666 is the default host order of a fresh declaration.
    EXPECT_EQ (d.host_order, -666);
    EXPECT_EQ (d.default01, 0.0f);
    EXPECT_EQ (d.centre, 0.5f);
    EXPECT_EQ (d.mod_scale, 1.0f);
    EXPECT_FALSE (d.has_choices());
}

TEST (ParamDecl, WithIndexReplacesEveryDollarInIdNamesAndGroupOnly)
{
    struct Case { const char* id; int index; int digits; const char* expected; };
    const Case cases[] = {
        { "cfo$_RATE",    3,   0, "cfo3_RATE" },
        { "z01_ADSR_$_A", 1,   2, "z01_ADSR_01_A" },
        { "x$",           123, 2, "x123" },       // never cut to the digit count
        { "a$b$",         7,   0, "a7b7" },
        { "plain",        5,   2, "plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ParamDecl (c.id, "", "").with_index (c.index, c.digits).id, juce::String (c.expected)) << c.id;

    // Index substitution reaches the id, short name, name and group. The label and description
    // keep their "$".
    const auto d = ParamDecl ("z01_ADSR_$_A", "A$", "Adsr $ Attack")
                       .with_group ("G$").with_label ("$ms").with_description ("per $")
                       .with_index (1, 2);
    EXPECT_EQ (d.short_name, "A01");
    EXPECT_EQ (d.name, "Adsr 01 Attack");
    EXPECT_EQ (d.group, "G01");
    EXPECT_EQ (d.label, "$ms");
    EXPECT_EQ (d.description, "per $");
}

TEST (ParamDecl, RangeCentreAndShapeBuilders)
{
    // with_range moves the centre to the middle of the new range, so the order of with_centre and
    // with_range decides the result.
    EXPECT_EQ (ParamDecl ("x", "", "").with_range (0, 10).with_centre (2).centre, 2.0f);
    EXPECT_EQ (ParamDecl ("x", "", "").with_centre (2).with_range (0, 10).centre, 5.0f);

    // as_bipolar replaces the range 3..9 with −1..1, sets the centre to 0 and the default to 0.5.
    const auto bipolar = ParamDecl ("x", "", "").with_range (3, 9).with_default01 (0.1f).as_bipolar();
    EXPECT_EQ (bipolar.min, -1.0f);
    EXPECT_EQ (bipolar.max, 1.0f);
    EXPECT_EQ (bipolar.centre, 0.0f);
    EXPECT_TRUE (bipolar.bipolar);
    EXPECT_EQ (bipolar.default01, 0.5f);

    const auto db = ParamDecl ("x", "", "").as_decibel_gain();
    EXPECT_EQ (db.decimals, 1);
    EXPECT_EQ (db.min, -120.0f);
    EXPECT_EQ (db.max, 24.0f);
    EXPECT_EQ (db.centre, 0.0f);
    EXPECT_EQ (db.default01, 0.5f);

    const auto base = ParamDecl ("x", "", "");
    const auto changed = base.with_range (2, 4);
    EXPECT_EQ (base.max, 1.0f) << "builders leave the receiver unchanged";
    EXPECT_EQ (changed.max, 4.0f);
}

TEST (ParamDecl, WithChoicesMakesANonAutomatableIndexRange)
{
    // Four choices give the index range 0..3 with centre 1.5. Default index 2 becomes 2/3.
    const auto d = ParamDecl ("x", "", "").with_choices ({ "a", "b", "c", "d" }, 2);
    EXPECT_EQ (d.max, 3.0f);
    EXPECT_EQ (d.centre, 1.5f);
    EXPECT_FLOAT_EQ (d.default01, 0.6666667f);
    EXPECT_FALSE (d.automatable);
    EXPECT_FALSE (d.continuous);
    EXPECT_TRUE (d.has_choices());
}
}
