/*
 * Fixed lookup tables: colour constants with their values and display names, dialog button names,
 * HTML entities with their UTF-8 text, encoding alphabets and word lists. Each table is a
 * std::array of string_views over literals, so its rows are built into the program and none of
 * them is allocated at run time.
 */
#include "Components/ucl/UxlTables.h"

// Values use the 0x00BBGGRR layout, where the low byte is red: clRed is 0x000000FF and clBlue is
// 0x00FF0000.
const std::array<TColorNameEntry, 20> StandardColorNames = {{
    {0x00000000, "clBlack", "Black"},
    {0x00000080, "clMaroon", "Maroon"},
    {0x00008000, "clGreen", "Green"},
    {0x00008080, "clOlive", "Olive green"},
    {0x00800000, "clNavy", "Navy blue"},
    {0x00800080, "clPurple", "Purple"},
    {0x00808000, "clTeal", "Teal"},
    {0x00808080, "clGray", "Gray"},
    {0x00C0C0C0, "clSilver", "Silver"},
    {0x000000FF, "clRed", "Red"},
    {0x0000FF00, "clLime", "Lime"},
    {0x0000FFFF, "clYellow", "Yellow"},
    {0x00FF0000, "clBlue", "Blue"},
    {0x00FF00FF, "clFuchsia", "Fuchsia"},
    {0x00FFFF00, "clAqua", "Aqua"},
    {0x00FFFFFF, "clWhite", "White"},
    {0x00C0DCC0, "clMoneyGreen", "Money green"},
    {0x00F0CAA6, "clSkyBlue", "Sky blue"},
    {0x00F0FBFF, "clCream", "Cream"},
    {0x00A4A0A0, "clMedGray", "Medium gray"},
}};

// Some constant names match rows of StandardColorNames but carry other values. clLime is
// 0x0000CC99 here and 0x0000FF00 there, and clAqua differs too, so a lookup by name must know
// which table it searches. Black and White are the first and last rows.
const std::array<TColorNameEntry, 40> ExtendedColorNames = {{
    {0x00000000, "clBlack", "Black"},
    {0x00003399, "clBrown", "Brown"},
    {0x00003333, "clOliveGreen", "Olive Green"},
    {0x00003300, "clDarkGreen", "Dark Green"},
    {0x00663300, "clDarkTeal", "Dark Teal"},
    {0x00800000, "clDarkBlue", "Dark Blue"},
    {0x00993333, "clIndigo", "Indigo"},
    {0x00333333, "clGray80", "Gray 80%"},
    {0x00000080, "clDarkRed", "Dark Red"},
    {0x000066FF, "clOrange", "Orange"},
    {0x00008080, "clDarkYellow", "Dark Yellow"},
    {0x00008000, "clGreen", "Green"},
    {0x00808000, "clTeal", "Teal"},
    {0x00FF0000, "clBlue", "Blue"},
    {0x00996666, "clBlueGray", "Blue Gray"},
    {0x00808080, "clGray50", "Gray 50%"},
    {0x000000FF, "clRed", "Red"},
    {0x000099FF, "clLightOrange", "Light Orange"},
    {0x0000CC99, "clLime", "Lime"},
    {0x00669933, "clSeaGreen", "Sea Green"},
    {0x00999933, "clAqua", "Aqua"},
    {0x00FF6633, "clLightBlue", "Light Blue"},
    {0x00800080, "clViolet", "Violet"},
    {0x00999999, "clGray40", "Gray 40%"},
    {0x00FF00FF, "clPink", "Pink"},
    {0x0000CCFF, "clGold", "Gold"},
    {0x0000FFFF, "clYellow", "Yellow"},
    {0x0000FF00, "clBrightGreen", "Bright Green"},
    {0x00FFFF00, "clTurquoise", "Turquoise"},
    {0x00F0CAA6, "clSkyBlue", "Sky blue"},
    {0x00663399, "clPlum", "Plum"},
    {0x00C0C0C0, "clGray25", "Gray 25%"},
    {0x00CC99FF, "clRose", "Rose"},
    {0x0099CCFF, "clTan", "Tan"},
    {0x0099FFFF, "clLightYellow", "Light Yellow"},
    {0x00CCFFCC, "clLightGreen", "Light Green"},
    {0x00FFFFCC, "clLightTurquoise", "Light Turquoise"},
    {0x00FFCC99, "clPaleBlue", "Pale Blue"},
    {0x00FF99CC, "clLavender", "Lavender"},
    {0x00FFFFFF, "clWhite", "White"},
}};

// Every value here has 0xFF in the high byte and a small index in the low byte, unlike the RGB
// values of the other two tables. The last rows are not in value order (0x1B and 0x1C come before
// 0x1A, and 0x1E before 0x1D), so a search by value must scan and not bisect.
const std::array<TColorNameEntry, 30> SystemColorNames = {{
    {static_cast<TColor>(0xFF000000u), "clScrollBar", "Scrollbar"},
    {static_cast<TColor>(0xFF000001u), "clBackground", "Desktop background"},
    {static_cast<TColor>(0xFF000002u), "clActiveCaption", "Active window title bar"},
    {static_cast<TColor>(0xFF000003u), "clInactiveCaption", "Inactive window title bar"},
    {static_cast<TColor>(0xFF000004u), "clMenu", "Menu background"},
    {static_cast<TColor>(0xFF000005u), "clWindow", "Window background"},
    {static_cast<TColor>(0xFF000006u), "clWindowFrame", "Window frame"},
    {static_cast<TColor>(0xFF000007u), "clMenuText", "Menu text"},
    {static_cast<TColor>(0xFF000008u), "clWindowText", "Window text"},
    {static_cast<TColor>(0xFF000009u), "clCaptionText", "Active window title bar text"},
    {static_cast<TColor>(0xFF00000Au), "clActiveBorder", "Active window border"},
    {static_cast<TColor>(0xFF00000Bu), "clInactiveBorder", "Inactive window border"},
    {static_cast<TColor>(0xFF00000Cu), "clAppWorkSpace", "Application workspace"},
    {static_cast<TColor>(0xFF00000Du), "clHighlight", "Selection background"},
    {static_cast<TColor>(0xFF00000Eu), "clHighlightText", "Selection text"},
    {static_cast<TColor>(0xFF00000Fu), "clBtnFace", "Button face"},
    {static_cast<TColor>(0xFF000010u), "clBtnShadow", "Button shadow"},
    {static_cast<TColor>(0xFF000011u), "clGrayText", "Dimmed text"},
    {static_cast<TColor>(0xFF000012u), "clBtnText", "Button text"},
    {static_cast<TColor>(0xFF000013u), "clInactiveCaptionText", "Inactive window title bar text"},
    {static_cast<TColor>(0xFF000014u), "clBtnHighlight", "Button highlight"},
    {static_cast<TColor>(0xFF000015u), "cl3DDkShadow", "Dark shadow 3D elements"},
    {static_cast<TColor>(0xFF000016u), "cl3DLight", "Highlight 3D elements"},
    {static_cast<TColor>(0xFF000017u), "clInfoText", "Tooltip text"},
    {static_cast<TColor>(0xFF000018u), "clInfoBk", "Tooltip background"},
    {static_cast<TColor>(0xFF00001Bu), "clGradientActiveCaption", "Gradient Active Caption"},
    {static_cast<TColor>(0xFF00001Cu), "clGradientInactiveCaption", "Gradient Inactive Caption"},
    {static_cast<TColor>(0xFF00001Au), "clHotLight", "Hot Light"},
    {static_cast<TColor>(0xFF00001Eu), "clMenuBar", "Menu Bar"},
    {static_cast<TColor>(0xFF00001Du), "clMenuHighlight", "Menu Highlight"},
}};

// Eleven names, one per button, in the order of the table.
const std::array<std::string_view, 11> DialogButtonNames = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help",
};

// Html holds the entity as written, and Text holds its replacement as UTF-8 bytes: one byte for
// the first two rows and the last row, two or three bytes for the symbol rows.
const std::array<THtmlCode, 7> HtmlCodes = {{
    {"&amp;", "&"},
    {"&quot;", "\""},
    {"&reg;", "\xC2\xAE"},
    {"&copy;", "\xC2\xA9"},
    {"&trade;", "\xE2\x84\xA2"},
    {"&euro;", "\xE2\x82\xAC"},
    {"&nbsp;", " "},
}};

// Sixty-four characters, so a 6-bit value indexes its digit directly: 0 gives 'A', 26 gives 'a'
// and 63 gives '/'.
const std::string_view Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A set of characters to test membership against. It has upper-case letters, digits and
// punctuation, but no lower-case letters.
const std::string_view UrlSafeChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$-_@.&+-!*\"'(),;/#?:";
// Indexed by a 4-bit value and giving upper-case digits: 0xA gives 'A' and 15 gives 'F'.
const std::string_view HexDigits = "0123456789ABCDEF";

// Eighteen property names that are left out of property storage, compared as listed.
const std::array<std::string_view, 18> IgnoredPropertyNames = {
    "AboutUXL", "AppStorage", "AppStoragePath", "AutoLoad", "ClearBeforeLoad", "Name", "Tag", "Enabled",
    "ReadOnly", "DeleteBeforeStore", "IgnoreLastLoadTime", "IgnoreProperties", "OnBeforeLoadProperties",
    "OnAfterLoadProperties", "OnBeforeStoreProperties", "OnAfterStoreProperties",
    "SynchronizeLoadProperties", "SynchronizeStoreProperties",
};

// Five spellings that count as true. Any other text is not in this list.
const std::array<std::string_view, 5> TrueBooleanWords = {"True", "t", "y", "yes", "1"};
// One name per glyph kind, in the order of the kind prefix gk.
const std::array<std::string_view, 4> GlyphKindNames = {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"};
