// Colours of the toolkit layer: TColor values, the named constants and their text forms.
// A TColor is $00BBGGRR for a plain colour; a system colour is $FF000000 plus the
// platform's colour index and becomes real channels only through ColorToRGB (Graphics.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);

constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// "No colour" and "the default colour": neither is a system colour nor a real one.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr bool IsSystemColor(TColor Color) { return Color < 0; }
constexpr int SystemColorIndex(TColor Color) { return Color & 0xFF; }

// The platform header defines these four as macros; window-free code gets the same
// meaning as functions.
#ifndef RGB
constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B)
{
    return static_cast<TColor>(R | (G << 8) | (B << 16));
}
#endif
#ifndef GetRValue
constexpr uint8_t GetRValue(uint32_t Color) { return static_cast<uint8_t>(Color); }
constexpr uint8_t GetGValue(uint32_t Color) { return static_cast<uint8_t>(Color >> 8); }
constexpr uint8_t GetBValue(uint32_t Color) { return static_cast<uint8_t>(Color >> 16); }
#endif

// Names of the named colours ("clRed", "clBtnFace", ...), compared without regard to case.
std::optional<std::string> ColorToIdent(TColor Color);
std::optional<TColor> IdentToColor(const std::string& Ident);
// The name of a named colour, otherwise "$" and eight hexadecimal digits.
std::string ColorToString(TColor Color);
// A colour name or an integer text ("$00FF00", "255"); anything else raises
// EConvertError "'<text>' is not a valid integer value".
TColor StringToColor(const std::string& Text);
