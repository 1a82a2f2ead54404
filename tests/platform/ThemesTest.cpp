// The theme service: the platform's answers without theme data, and a fake taking its place.
#include <gtest/gtest.h>

#include "platform/Themes.h"
#include "tests/support/StubThemes.h"

namespace {
// Records the class list it is asked for and answers a fixed non-null handle and a fixed part
// size.
class TFakeThemes : public TStubThemes {
public:
    HTHEME OpenThemeData(HWND, const std::string& ClassList) override
    {
        Opened = ClassList;
        // Any non-null value will do, since the fake never uses the handle.
        return reinterpret_cast<HTHEME>(intptr_t{7});
    }
    TSize ThemePartSize(HTHEME, HDC, int, int) override { return {13, 13}; }

    std::string Opened;
};
}

TEST(Themes, PlatformServiceAnswersQuietlyWithoutThemeData)
{
    TThemeService& Themes = ThemeService();
    const TRect R{2, 3, 40, 20};
    HDC DC = GetDC(nullptr);
    // With null theme handles every call answers quietly: false, the rectangle unchanged, a zero
    // size.
    Themes.CloseThemeData(nullptr);
    EXPECT_FALSE(Themes.DrawThemeBackground(nullptr, DC, 1, 1, R, nullptr));
    EXPECT_EQ(Themes.ThemeBackgroundContentRect(nullptr, DC, 1, 1, R), R);
    EXPECT_EQ(Themes.ThemePartSize(nullptr, DC, 1, 1), (TSize{0, 0}));
    ReleaseDC(nullptr, DC);
}

TEST(Themes, PlatformServiceFindsTheThemeLibrary)
{
    EXPECT_TRUE(ThemeService().Available());
    // Without visual styles for the program there is no theme data to open.
    if (!ThemeService().IsAppThemed()) {
        EXPECT_EQ(ThemeService().OpenThemeData(nullptr, "BUTTON"), nullptr);
    }
}

TEST(Themes, AnInstalledServiceAnswersUntilRemoved)
{
    TThemeService& Platform = ThemeService();
    TFakeThemes Fake;
    // Installing a service changes what ThemeService answers; passing nullptr restores the
    // platform's own.
    SetThemeService(&Fake);
    EXPECT_EQ(&ThemeService(), &Fake);
    EXPECT_NE(ThemeService().OpenThemeData(nullptr, "EDIT"), nullptr);
    EXPECT_EQ(Fake.Opened, "EDIT");
    SetThemeService(nullptr);
    EXPECT_EQ(&ThemeService(), &Platform);
}
