/*
 * Converts colours to and from text by a linear search of one name table. ColorToString and
 * StringToColor try the table first. When it has no match, they fall back to hexadecimal output or
 * integer parsing, so a value in the table always prints as its name.
 */
#include "platform/core/Colors.h"

#include "platform/core/SysUtils.h"

namespace {

// Pairs a colour value with the identifier text, which is used for lookup in both directions.
struct TColorName {
    TColor Color;
    const char* Name;
};

// One name per value: where two names share a value (clLtGray and clSilver), the first
// listed is the one shown.
const TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

}  // namespace

std::optional<std::string> ColorToIdent(TColor Color)
{
    // The first match wins: 0xC0C0C0 gives "clSilver", never "clLtGray", and 0x808080 gives
    // "clGray", never "clDkGray".
    for (const TColorName& N : ColorNames)
        if (N.Color == Color)
            return std::string(N.Name);
    return std::nullopt;
}

std::optional<TColor> IdentToColor(const std::string& Ident)
{
    // Case does not matter and aliases still resolve: "CLLTGRAY" gives 0xC0C0C0, which
    // ColorToString then names "clSilver".
    for (const TColorName& N : ColorNames)
        if (SameText(Ident, N.Name))
            return N.Color;
    return std::nullopt;
}

std::string ColorToString(TColor Color)
{
    if (auto Name = ColorToIdent(Color))
        return *Name;
    // An unnamed plain colour such as RGB(1, 2, 3) = 0x030201 becomes "$00030201".
    return "$" + IntToHex(Color, 8);
}

TColor StringToColor(const std::string& Text)
{
    if (auto Color = IdentToColor(Text))
        return *Color;
    // Text that names no colour goes to StrToInt, so "255" gives clRed (0x0000FF) and an unknown
    // name raises EConvertError.
    return StrToInt(Text);
}
