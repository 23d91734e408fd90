// The exception type, its throwing macro and the process-wide last-exception record.
#include <gtest/gtest.h>

#include <string>

#include "zelException.h"
#include "zelInit.h"

namespace
{

// The throw sits in a function of this file so that the test below can tell the caller's position
// from the reported one: the exception names the shared header, not this function.
void ThrowEngineFailure()
{
    ZEL_THROW(3, "Could not create the video engine from the module 'zelogl'");
}

} // namespace

TEST(Exceptions, DefaultAndCopies)
{
    CZelException none;
    EXPECT_EQ(none.GetErrCode(), 0);
    // Source lines are counted from 1, so -1 cannot be mistaken for a real position.
    EXPECT_EQ(none.GetLineThrown(), -1);
    EXPECT_STREQ(none.GetDescription().GetString(), "");
    EXPECT_STREQ(none.GetFileThrown().GetString(), "");

    CZelException full(2, "stream failed", "reader", 12);
    CZelException copy(full);
    none = full;
    for (const CZelException* e : {&copy, &none})
    {
        EXPECT_EQ(e->GetErrCode(), 2);
        EXPECT_STREQ(e->GetDescription().GetString(), "stream failed");
        EXPECT_STREQ(e->GetFileThrown().GetString(), "reader");
        EXPECT_EQ(e->GetLineThrown(), 12);
    }
}

TEST(Exceptions, EveryThrowNamesTheSharedHeaderAndLine)
{
    try
    {
        ThrowEngineFailure();
        // Without this, a macro that threw nothing would let the test pass with no expectation
        // run.
        FAIL() << "nothing was thrown";
    }
    catch (const CZelException& e)
    {
        EXPECT_EQ(e.GetErrCode(), 3);
        EXPECT_STREQ(e.GetDescription().GetString(), "Could not create the video engine from the module 'zelogl'");
        EXPECT_STREQ(e.GetFileThrown().GetString(), "SDK\\Include\\zelException");
        EXPECT_EQ(e.GetLineThrown(), 27);
    }
}

TEST(Exceptions, ThrowingMacroSitsOnTheLineItReports)
{
    // The header's own text must agree with the line every throw reports.
    const char* source = std::getenv("ZEL_SOURCE_DIR");
    // Stops here when the variable is unset, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    FILE* header = std::fopen((std::string(source) + "/SDK/Include/zelException.h").c_str(), "r");
    ASSERT_NE(header, nullptr);
    char line[512];
    int number = 0;
    int found = 0;
    while (std::fgets(line, sizeof(line), header))
    {
        // Counts fgets calls, which equal lines as long as a header line, newline included, fits
        // in 511 characters.
        ++number;
        // rfind with position 0 matches at the start of the line alone, so an indented or quoted
        // mention of the macro is passed over.
        if (std::string(line).rfind("#define ZEL_THROW(", 0) == 0)
            found = number;
    }
    std::fclose(header);
    EXPECT_EQ(found, ZEL_EXCEPTION_LINE);
}

TEST(Exceptions, LastExceptionLivesBetweenInitAndDestroy)
{
    EXPECT_EQ(zelGetLastException(), nullptr);
    zelSetLastException(CZelException(3, "ignored", "x", 1)); // no record yet: nothing happens
    EXPECT_EQ(zelGetLastException(), nullptr);

    zelInit();
    ASSERT_NE(zelGetLastException(), nullptr);
    EXPECT_EQ(zelGetLastException()->GetErrCode(), 0);
    EXPECT_EQ(zelGetLastException()->GetLineThrown(), -1);

    zelSetLastException(CZelException(3, "first", "x", 1));
    EXPECT_EQ(zelGetLastException()->GetErrCode(), 3);
    EXPECT_STREQ(zelGetLastException()->GetDescription().GetString(), "first");
    zelSetLastException(CZelException(2, "second", "y", 2));
    EXPECT_EQ(zelGetLastException()->GetErrCode(), 2);
    EXPECT_STREQ(zelGetLastException()->GetDescription().GetString(), "second");

    // The record is process-wide; ending it here also restores the null state that the first
    // expectation of this test relies on.
    zelDestroy();
    EXPECT_EQ(zelGetLastException(), nullptr);
}
