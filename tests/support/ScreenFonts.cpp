#include "tests/support/ScreenFonts.h"

#include <windows.h>

#include <cstring>

namespace {
struct TNeededFace {
    const char* Face;
    const char* Package;
};
// Liberation Sans draws Arial and every face Wine lacks; Wine's own faces draw "MS Sans
// Serif", "Tahoma" and the caption buttons' symbols (Marlett).
constexpr TNeededFace NeededFaces[] = {
    {"Liberation Sans", "fonts-liberation"},
    {"Marlett", "fonts-wine"},
    {"MS Sans Serif", "fonts-wine"},
};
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
    for (const TNeededFace& Needed : NeededFaces)
        ASSERT_EQ(DrawnFace(Needed.Face), Needed.Face)
            << "the screen tests need the font \"" << Needed.Face << "\" (Debian package " << Needed.Package
            << "; tools/setup installs it and links Wine's own fonts into the Wine prefix)";
}
