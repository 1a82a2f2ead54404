#include "Components/skins/engine/kDCScopes.h"

#include <gtest/gtest.h>

// The engine's pictures go left to right into whatever DC a painting uses: one it is given
// (a mirrored print's too) and one of a right-to-left window's own; a given DC is handed
// back laid out as it came.
TEST(kDCScopes, AGivenOrOwnDCIsLeftToRightWhileThePaintingRunsAndGivenBackAsItCame)
{
    struct TCase {
        const char* Name;
        bool Given;
        DWORD Layout;  // the given DC's
    };
    const TCase Cases[] = {
        {"a mirrored DC given", true, LAYOUT_RTL},
        {"a mirrored DC keeping its bitmaps given", true, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED},
        {"a plain DC given", true, 0},
        {"the own DC of a mirrored window", false, 0},
    };
    HWND Wnd = CreateWindowExA(WS_EX_LAYOUTRTL, "STATIC", "", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_TRUE(Wnd);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        HDC Given = C.Given ? CreateCompatibleDC(nullptr) : nullptr;
        if (Given)
            SetLayout(Given, C.Layout);
        {
            const TGivenOrOwnDC Target(Wnd, Given);
            ASSERT_TRUE(Target.DC());
            if (Given) {
                EXPECT_EQ(Target.DC(), Given);
            }
            EXPECT_EQ(GetLayout(Target.DC()), 0u);
        }
        if (Given) {
            EXPECT_EQ(GetLayout(Given), C.Layout);
            DeleteDC(Given);
        }
    }
    DestroyWindow(Wnd);
}
