/*
 * Checks the assertion helper and the exception family. A failed Assert throws EAssertionFailed
 * carrying its text, path and line, and Message joins them as "text (path, line N)". An empty text
 * reads "Assertion failure", a passing Assert throws nothing, and the stream and file-open errors
 * are caught through their base classes.
 */
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, AssertionCarriesTextPathAndLine)
{
    try {
        Assert(false, "Subobject=NIL in TFoo", "TarnObject\\tarnobject", 568);
        FAIL() << "no exception";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Text(), "Subobject=NIL in TFoo");
        EXPECT_EQ(E.Path(), "TarnObject\\tarnobject");
        EXPECT_EQ(E.Line(), 568);
        EXPECT_EQ(E.Message(), "Subobject=NIL in TFoo (TarnObject\\tarnobject, line 568)");
    }
}

TEST(Exceptions, EmptyAssertionTextReadsAssertionFailure)
{
    try {
        Assert(false, "", "kelbox\\KelBoxes", 2613);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Assertion failure (kelbox\\KelBoxes, line 2613)");
    }
}

TEST(Exceptions, PassingAssertionDoesNothing)
{
    EXPECT_NO_THROW(Assert(true, "never", "x", 1));
}

TEST(Exceptions, FamilyDerivesFromException)
{
    EXPECT_THROW(throw EReadError("Stream read error"), EStreamError);
    EXPECT_THROW(throw EFOpenError("x"), Exception);
    // EOSError keeps its numeric code apart from its text, and what() gives the text alone.
    EOSError E("failed", 5);
    EXPECT_EQ(E.ErrorCode(), 5u);
    EXPECT_STREQ(E.what(), "failed");
}
