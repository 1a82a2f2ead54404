/*
 * Checks how the library's Win32 error exceptions build their message from the text, the system
 * message and the error code.
 */
#include "Components/ucl/UclBase.h"

#include <gtest/gtest.h>

TEST(EUclWin32Error, MessageIsTheTextThenTheSystemMessageAndCode)
{
    EUclWin32Error E("Failed to create mutex", {5, "Access is denied."});
    EXPECT_EQ(E.Message(), "Failed to create mutex\r\nWin32: Access is denied. (5)");
    EXPECT_EQ(E.LastError(), 5u);
    EXPECT_EQ(E.LastErrorMsg(), "Access is denied.");
}

TEST(EUclWin32Error, MutexErrorIsOneOfTheLibrarysErrors)
{
    try {
        // 4294967295 is the largest 32-bit value; it must print in full, and the empty system text
        // leaves two spaces.
        throw EUclMutexError(SMutexCreateFailed, {4294967295u, ""});
    } catch (const EUclError& E) {
        EXPECT_EQ(E.Message(), "Failed to create mutex\r\nWin32:  (4294967295)");
    }
}
