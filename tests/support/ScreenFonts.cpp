#include "tests/support/ScreenFonts.h"

#include <windows.h>

#include <cstring>

namespace {
constexpr const char* ScreenFont = "Liberation Sans";
}

std::string DrawnFace(const std::string& Face)
{
    LOGFONTA Lf{};
    Lf.lfHeight = -13;
    Lf.lfCharSet = DEFAULT_CHARSET;
    Face.copy(Lf.lfFaceName, LF_FACESIZE - 1);
    HDC Dc = GetDC(nullptr);
    HFONT Font = CreateFontIndirectA(&Lf);
    HGDIOBJ Old = SelectObject(Dc, Font);
    char Drawn[LF_FACESIZE] = {};
    GetTextFaceA(Dc, LF_FACESIZE, Drawn);
    SelectObject(Dc, Old);
    DeleteObject(Font);
    ReleaseDC(nullptr, Dc);
    return Drawn;
}

void TScreenFontCheck::SetUp()
{
    std::string Drawn = DrawnFace(ScreenFont);
    ASSERT_EQ(Drawn, ScreenFont) << "the screen tests need the font \"" << ScreenFont
                                 << "\" (Debian package fonts-liberation; tools/setup installs it)";
}
