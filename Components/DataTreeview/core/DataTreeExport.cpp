/*
 * Turns rows of tree cells into three export formats: separated text, an HTML table and an RTF
 * table, plus the clipboard header that wraps the HTML. Each writer appends into its own growing
 * buffer in call order: captions first, then the cells of each row, then Finish, which returns the
 * text. THTMLExport writes its style sheet and opening table tag in its constructor and closes the
 * table in Finish. TRTFExport collects font names and colours while writing text and only in
 * Finish builds the font and colour tables in front of the body, so nothing written after Finish
 * appears in its result.
 */
#include "Components/DataTreeview/core/DataTreeExport.h"

#include <cstdio>

#include "Components/DataTreeview/core/DataTreeCore.h"

namespace dtexport {

namespace {

template <class CharT>
std::basic_string_view<CharT> Head(const std::basic_string<CharT>& Text, int Count)
{
    // Count is clamped at zero and substr clamps it at the length, so Head(FPrefix, -2) is empty
    // and an oversized count yields the whole prefix.
    return std::basic_string_view<CharT>(Text).substr(0, static_cast<size_t>(std::max(Count, 0)));
}

void AppendNumber(TExportBuffer<char>& Buffer, int64_t Value)
{
    Buffer.Append(std::to_string(Value));
}

// Calls Unit with every UTF-16 code unit of Text; where wide characters are wider than
// 16 bits (the native build), a character beyond the first plane gives its surrogates.
template <class F>
void ForEachUTF16Unit(std::wstring_view Text, F&& Unit)
{
    for (wchar_t C : Text) {
        const auto Code = static_cast<uint32_t>(C);
        if (Code > 0xFFFF && Code <= 0x10FFFF) {
            // Example: 0x1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its
            // low ten bits 0x200 give 0xDE00.
            Unit(static_cast<uint16_t>(0xD800 + ((Code - 0x10000) >> 10)));
            Unit(static_cast<uint16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF)));
        } else {
            Unit(static_cast<uint16_t>(Code));
        }
    }
}

bool IsHighSurrogate(uint16_t Unit)
{
    return Unit >= 0xD800 && Unit <= 0xDBFF;
}

bool IsLowSurrogate(uint16_t Unit)
{
    return Unit >= 0xDC00 && Unit <= 0xDFFF;
}

void AppendUTF8(std::string& Out, uint32_t Code)
{
    // The lead byte's marker bits and the number of continuation bytes follow the code's range;
    // 0xE9 becomes 0xC3 0xA9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Code >> 18));
        Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

std::string HexColor(TColor Color)
{
    const auto RGB = static_cast<uint32_t>(Color);
    char Text[8];
    // The low byte is printed first, so 0x0000FF prints as #FF0000; eight chars hold '#', six
    // digits and the terminator.
    std::snprintf(Text, sizeof(Text), "#%02X%02X%02X", RGB & 0xFF, (RGB >> 8) & 0xFF, (RGB >> 16) & 0xFF);
    return Text;
}

// The font as CSS: a rule of the style sheet with a class name, else a style attribute,
// whose value is escaped since the font name stands in double quotes.
std::string FontStyle(std::string_view ClassName, const TExportFont& Font)
{
    std::string Rule = "{font:";
    if (Font.Underline)
        Rule += " underline";
    if (Font.Italic)
        Rule += " italic";
    if (Font.Bold)
        Rule += " bold";
    // Size goes out in points, and the ANSI font name is widened and then encoded as UTF-8 for the
    // HTML.
    Rule += " " + std::to_string(Font.Size) + "pt \"" + EncodeUTF8(AnsiToWide(Font.Name)) + "\";";
    Rule += "color:" + HexColor(Font.Color) + ";}";
    if (ClassName.empty())
        return " style=\"" + EscapeHTML(Rule) + "\"";
    return "." + std::string(ClassName) + Rule;
}

// At least eight digits, zero-padded.
std::string Padded8(size_t Value)
{
    const std::string Digits = std::to_string(Value);
    // 42 becomes 00000042; keeping each clipboard header field a fixed width keeps the header
    // length, and so the offsets written into it, constant while values stay within eight digits.
    return std::string(Digits.size() < 8 ? 8 - Digits.size() : 0, '0') + Digits;
}

// A font name of the RTF font table: control characters of RTF are escaped, and bytes
// outside printable ASCII are written as hexadecimal bytes of the code page.
std::string EscapeRTFName(std::string_view Name)
{
    std::string Result;
    for (char C : Name) {
        const auto Byte = static_cast<uint8_t>(C);
        if (C == '\\' || C == '{' || C == '}') {
            Result += '\\';
            Result += C;
        } else if (Byte < 0x20 || Byte >= 0x80 || C == ';') {
            char Hex[5];
            std::snprintf(Hex, sizeof(Hex), "\\'%02x", Byte);
            Result += Hex;
        } else {
            Result += C;
        }
    }
    return Result;
}

}

// --- separated text ---

template <class CharT>
TTextExport<CharT>::TTextExport(CharT Separator, int MaxLevel, TCellQuoting Quoting)
    : FSeparator(Separator),
      FMaxLevel(std::max(MaxLevel, 0)),
      FQuoting(Quoting),
      FPrefix(static_cast<size_t>(FMaxLevel), Separator)
{
}

template <class CharT>
void TTextExport<CharT>::WriteCaptions(std::span<const TString> Captions, int MainPosition)
{
    // The main caption is followed by FMaxLevel separators, matching the FMaxLevel extra
    // separators each row spends around its main cell, so fields line up. With ',' and FMaxLevel
    // 2, captions A, B (main 0) give "A,,,B" and a level-1 row a, b gives ",a,,b": four fields
    // each.
    for (size_t I = 0; I < Captions.size(); ++I) {
        FBuffer.Append(Captions[I]);
        if (I + 1 == Captions.size())
            break;
        if (static_cast<int>(I) == MainPosition)
            FBuffer.Append(FPrefix);
        FBuffer.Append(FSeparator);
    }
    FBuffer.AppendNewLine();
}

template <class CharT>
void TTextExport<CharT>::WriteRow(int Level, std::span<const TString> Cells, int MainPosition)
{
    // Levels below 0 or above FMaxLevel are pinned, so deeper nodes share the last indent column.
    const int Indent = std::clamp(Level, 0, FMaxLevel);
    for (size_t I = 0; I < Cells.size(); ++I) {
        if (static_cast<int>(I) == MainPosition) {
            // Indent separators before the text and the rest after it keep the total at FMaxLevel
            // whatever the level.
            FBuffer.Append(Head(FPrefix, Indent));
            WriteCell(Cells[I]);
            FBuffer.Append(Head(FPrefix, FMaxLevel - Indent));
        } else {
            WriteCell(Cells[I]);
        }
        if (I + 1 < Cells.size())
            FBuffer.Append(FSeparator);
    }
    FBuffer.AppendNewLine();
}

template <class CharT>
void TTextExport<CharT>::WriteLine(int Level, TView Text)
{
    FBuffer.Append(Head(FPrefix, std::clamp(Level, 0, FMaxLevel)));
    FBuffer.Append(Text);
    FBuffer.AppendNewLine();
}

template <class CharT>
bool TTextExport<CharT>::NeedsQuotes(TView Text) const
{
    for (CharT C : Text) {
        if (C == FSeparator || C == CharT('\r') || C == CharT('\n'))
            return true;
        // Separators and line breaks always force quotes; a quote character forces them only under
        // cqSeparatorOrQuote.
        if (C == CharT('"') && FQuoting == cqSeparatorOrQuote)
            return true;
    }
    return false;
}

template <class CharT>
void TTextExport<CharT>::WriteCell(TView Text)
{
    if (!NeedsQuotes(Text)) {
        FBuffer.Append(Text);
        return;
    }
    FBuffer.Append(CharT('"'));
    for (CharT C : Text) {
        // Once quoted, every quote is doubled: the cell a"b,c is written as "a""b,c".
        if (C == CharT('"'))
            FBuffer.Append(C);
        FBuffer.Append(C);
    }
    FBuffer.Append(CharT('"'));
}

// Only the char and wchar_t forms are instantiated here, so the template links with just these two
// character types.
template class TTextExport<char>;
template class TTextExport<wchar_t>;

// --- shared by HTML and RTF ---

TExportAlignment ShownAlignment(const TExportColumn& Column)
{
    // Right-to-left columns show their alignment mirrored: left becomes right and right becomes
    // left; centred stays centred.
    if (!Column.RightToLeft)
        return Column.Alignment;
    switch (Column.Alignment) {
    case eaLeft: return eaRight;
    case eaRight: return eaLeft;
    case eaCenter: break;
    }
    return eaCenter;
}

// --- HTML ---

std::string EncodeUTF8(std::wstring_view Text)
{
    std::string Result;
    Result.reserve(Text.size());
    uint16_t Pending = 0;  // a high surrogate waiting for its partner
    ForEachUTF16Unit(Text, [&](uint16_t Unit) {
        // A low surrogate yields a character only right after a high one; a lone low surrogate is
        // dropped.
        if (IsLowSurrogate(Unit)) {
            if (Pending != 0)
                AppendUTF8(Result, 0x10000 + ((uint32_t(Pending) - 0xD800) << 10) + (uint32_t(Unit) - 0xDC00));
            Pending = 0;
            return;
        }
        // Any other unit discards a waiting high surrogate, so an unpaired high one, including one
        // at the end, produces no output. Example: 0xD800 then 0xDC00 combine to 0x10000, written
        // as four bytes.
        Pending = 0;
        if (IsHighSurrogate(Unit))
            Pending = Unit;
        else
            AppendUTF8(Result, Unit);
    });
    return Result;
}

std::string EscapeHTML(std::string_view Text)
{
    std::string Result;
    Result.reserve(Text.size());
    // Applied to UTF-8 output too: bytes of multi-byte sequences are all 0x80 or above and pass
    // unchanged. Single quotes are left as they are, so escaped values belong in double-quoted
    // attributes.
    for (char C : Text) {
        switch (C) {
        case '&': Result += "&amp;"; break;
        case '<': Result += "&lt;"; break;
        case '>': Result += "&gt;"; break;
        case '"': Result += "&quot;"; break;
        default: Result += C; break;
        }
    }
    return Result;
}

THTMLExport::THTMLExport(const THTMLTableStyle& Style, int MaxLevel) : FStyle(Style), FMaxLevel(std::max(MaxLevel, 0))
{
    const std::string Margin = std::to_string(FStyle.Margin);
    FCellPadding = "padding-left:" + Margin + "px;padding-right:" + Margin + "px;";
    std::string TableAttributes = " ";
    if (!FStyle.Caption.empty())
        TableAttributes += "caption=\"" + EscapeHTML(EncodeUTF8(FStyle.Caption)) + "\"";
    if (FStyle.Bordered)
        TableAttributes += "border=\"" + std::to_string(FStyle.BorderWidth + 1) + "\" frame=box";

    FBuffer.Append("<style type=\"text/css\">");
    FBuffer.AppendNewLine();
    FBuffer.Append(FontStyle("default", FStyle.Font));
    FBuffer.AppendNewLine();
    FBuffer.Append(FontStyle("header", FStyle.HeaderFont));
    FBuffer.AppendNewLine();

    // Each choice ends in a semicolon, so the text appended after it starts a new declaration.
    const std::string_view LineText = FStyle.SolidLines ? "solid;" : "dotted;";
    if (FStyle.HorzGridLines) {
        FBuffer.Append(".noborder{border-style:");
        FBuffer.Append(LineText);
        FBuffer.Append(" border-bottom:1;border-left:0;border-right:0; border-top:0;");
    } else {
        FBuffer.Append(".noborder{border-style:none;");
    }
    FBuffer.Append(FCellPadding);
    FBuffer.Append("}");
    FBuffer.AppendNewLine();

    FBuffer.Append(".normalborder {border-top:none; border-left:none; ");
    if (FStyle.VertGridLines) {
        FBuffer.Append("border-right:1 ");
        FBuffer.Append(LineText);
    } else {
        FBuffer.Append("border-right:none;");
    }
    if (FStyle.HorzGridLines) {
        FBuffer.Append("border-bottom:1 ");
        FBuffer.Append(LineText);
    } else {
        FBuffer.Append("border-bottom:none;");
    }
    FBuffer.Append(FCellPadding);
    FBuffer.Append("}</style>");
    FBuffer.AppendNewLine();

    // The opening table tag is written here, so captions and rows may follow at once and Finish
    // closes it.
    FBuffer.Append("<table class=\"default\" bgcolor=");
    FBuffer.Append(HexColor(FStyle.Color));
    FBuffer.Append(TableAttributes);
    FBuffer.Append(" cellspacing=\"0\" cellpadding=");
    FBuffer.Append(Margin);
    FBuffer.Append(">");
    FBuffer.AppendNewLine();
}

void THTMLExport::WriteAlignment(const TExportColumn& Column)
{
    if (Column.RightToLeft)
        FBuffer.Append(" dir=\"rtl\"");
    switch (ShownAlignment(Column)) {
    case eaRight: FBuffer.Append(" align=right"); break;
    case eaCenter: FBuffer.Append(" align=center"); break;
    case eaLeft: FBuffer.Append(" align=left"); break;
    }
}

void THTMLExport::WriteColspan(int Span)
{
    FBuffer.Append(" colspan=\"");
    AppendNumber(FBuffer, Span);
    FBuffer.Append("\"");
}

void THTMLExport::WriteCaptions(std::span<const TExportColumn> Columns)
{
    FBuffer.Append("<tr class=\"header\" style=\"");
    FBuffer.Append(FCellPadding);
    FBuffer.Append("\">");
    FBuffer.AppendNewLine();
    for (const TExportColumn& Column : Columns) {
        FBuffer.Append("<th height=\"");
        AppendNumber(FBuffer, FStyle.HeaderHeight);
        FBuffer.Append("px\"");
        WriteAlignment(Column);
        // The main header spans the indent columns plus the text column: with FMaxLevel 3 it spans
        // 4, matching a level-1 row's one indent cell and a text cell spanning 3.
        if (FMaxLevel > 0 && Column.Main)
            WriteColspan(FMaxLevel + 1);
        FBuffer.Append(" bgcolor=");
        FBuffer.Append(HexColor(FStyle.HeaderColor));
        FBuffer.Append(" width=\"");
        AppendNumber(FBuffer, Column.Width);
        FBuffer.Append("px\">");
        FBuffer.Append(EscapeHTML(EncodeUTF8(Column.Caption)));
        FBuffer.Append("</th>");
    }
    FBuffer.Append("</tr>");
    FBuffer.AppendNewLine();
}

void THTMLExport::BeginRow()
{
    FBuffer.Append(" <tr class=\"default\">");
    FBuffer.AppendNewLine();
}

void THTMLExport::WriteCell(const TExportColumn& Column, int Level, int Height, std::wstring_view Text,
                            const TExportFont* CellFont)
{
    const std::string HeightText = std::to_string(Height);
    if (Column.Main) {
        for (int I = 0; I < Level; ++I) {
            // Without ParentColor each indent cell carries the column colour and the borderless
            // class; with it only the first indent cell sets the row height.
            if (!Column.ParentColor) {
                FBuffer.Append("<td class=\"noborder\" width=\"");
                AppendNumber(FBuffer, FStyle.Indent);
                FBuffer.Append("\" height=\"");
                FBuffer.Append(HeightText);
                FBuffer.Append("px\" bgcolor=");
                FBuffer.Append(HexColor(Column.Color));
                FBuffer.Append(">&nbsp;</td>");
            } else if (I == 0) {
                FBuffer.Append(" <td height=\"");
                FBuffer.Append(HeightText);
                FBuffer.Append("px\">&nbsp;</td>");
            } else {
                FBuffer.Append(" <td>&nbsp;</td>");
            }
        }
    }
    // Without a cell font the cell uses the table's default class font; with one, its font goes in
    // an inline style attribute.
    if (CellFont) {
        FBuffer.Append(" <td class=\"normalborder\" ");
        FBuffer.Append(FontStyle({}, *CellFont));
        FBuffer.Append(" height=\"");
    } else {
        FBuffer.Append(" <td class=\"normalborder\"  height=\"");
    }
    FBuffer.Append(HeightText);
    FBuffer.Append("px\"");
    WriteAlignment(Column);
    // Level 0 text spans FMaxLevel + 1 columns, and a cell at Level == FMaxLevel spans one column
    // with no colspan written.
    if (Column.Main && FMaxLevel > 0 && Level < FMaxLevel)
        WriteColspan(FMaxLevel - Level + 1);
    if (!Column.ParentColor) {
        FBuffer.Append(" bgcolor=");
        FBuffer.Append(HexColor(Column.Color));
    }
    FBuffer.Append(">");
    FBuffer.Append(EscapeHTML(EncodeUTF8(Text)));
    FBuffer.Append("</td>");
}

void THTMLExport::EndRow()
{
    FBuffer.Append(" </tr>");
    FBuffer.AppendNewLine();
}

std::string THTMLExport::Finish()
{
    FBuffer.Append("</table>");
    return FBuffer.AsText();
}

std::string WrapClipboardHTML(std::string_view HTML)
{
    std::string Result;
    // The header and wrapper literals have fixed lengths, so StartHTML and StartFragment are
    // constants and the end offsets add HTML.size() in bytes; changing a literal's length here
    // puts the offsets out of step with the text.
    Result.reserve(cfhtml::Overhead + HTML.size());
    Result += "Version:1.0\r\n";
    Result += "StartHTML:" + Padded8(cfhtml::StartHTML) + "\r\n";
    Result += "EndHTML:" + Padded8(cfhtml::Overhead + HTML.size()) + "\r\n";
    Result += "StartFragment:" + Padded8(cfhtml::StartFragment) + "\r\n";
    Result += "EndFragment:" + Padded8(cfhtml::StartFragment + HTML.size()) + "\r\n";
    Result += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    Result += "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head>"
              "<body><!--StartFragment-->";
    Result += HTML;
    Result += "<!--EndFragment--></body></html>";
    return Result;
}

// --- RTF ---

int PixelsToTwips(int Pixels, int PixelsPerInch)
{
    // A resolution the platform cannot have is taken as the standard one.
    const int64_t PerInch = PixelsPerInch > 0 ? PixelsPerInch : 96;
    // 1440 twips make an inch, so 1 pixel at 96 per inch is exactly 15.
    const int64_t Scaled = int64_t(Pixels) * 1440;
    int64_t Quotient = Scaled / PerInch;
    const int64_t Twice = 2 * (Scaled % PerInch);
    const bool Odd = Quotient % 2 != 0;
    // The remainder rounds to nearest and ties go to the even quotient: 1 pixel at 64 per inch is
    // 22.5 and becomes 22; the same rule holds for negative values.
    if (Twice > PerInch || (Twice == PerInch && Odd))
        ++Quotient;
    else if (-Twice > PerInch || (-Twice == PerInch && Odd))
        --Quotient;
    return static_cast<int>(Quotient);
}

TRTFExport::TRTFExport()
{
    // Opens the row definition that WriteCellBoundaries completes, so boundaries must be written
    // before any cell.
    FBuffer.Append("\\uc1\\trowd\\trgaph70");
}

void TRTFExport::WriteCellBoundaries(std::span<const int> Widths, int PixelsPerInch)
{
    int Right = 0;
    for (int Width : Widths) {
        // Boundaries are cumulative right edges: widths 100 and 50 at 96 per inch give \cellx1500
        // and \cellx2250.
        Right += Width;
        FBuffer.Append("\\cellx");
        AppendNumber(FBuffer, PixelsToTwips(Right, PixelsPerInch));
    }
}

void TRTFExport::BeginCell(const TExportColumn& Column)
{
    switch (ShownAlignment(Column)) {
    case eaRight: FBuffer.Append("\\qr"); break;
    case eaCenter: FBuffer.Append("\\qc"); break;
    case eaLeft: break;
    }
}

void TRTFExport::WriteCaptions(std::span<const TExportColumn> Columns, const TExportFont& HeaderFont)
{
    for (const TExportColumn& Column : Columns) {
        // Each caption its own paragraph, as in the node rows: a left caption after a
        // centred or right one would otherwise keep that alignment.
        FBuffer.Append("\\pard\\intbl");
        BeginCell(Column);
        WriteText(Column.Caption, HeaderFont);
        FBuffer.Append("\\cell");
    }
    FBuffer.Append("\\row");
}

void TRTFExport::WriteCell(const TExportColumn& Column, int Level, std::wstring_view Text, const TExportFont& Font)
{
    FBuffer.Append("\\pard\\intbl");
    BeginCell(Column);
    if (Column.Main) {
        // FTabs caches the tab run for FLastLevel and is rebuilt only when the level changes.
        if (Level != FLastLevel) {
            FLastLevel = Level;
            FTabs.clear();
            for (int I = 0; I < Level; ++I)
                FTabs += "\\tab";
        }
        if (Level >= 1) {
            FBuffer.Append(FTabs);
            // The space ends the last control word before the text; level 0 writes no tabs.
            FBuffer.Append(" ");
        }
    }
    WriteText(Text, Font);
    FBuffer.Append("\\cell");
}

void TRTFExport::EndRow()
{
    FBuffer.Append("\\row");
}

void TRTFExport::WriteText(std::wstring_view Text, const TExportFont& Font)
{
    // Empty text writes nothing, not even font changes, so the current font, colour and size stay
    // as they were.
    if (Text.empty())
        return;
    if (Font.Underline)
        FBuffer.Append("\\ul");
    if (Font.Italic)
        FBuffer.Append("\\i");
    if (Font.Bold)
        FBuffer.Append("\\b");

    auto FontAt = std::find(FFonts.begin(), FFonts.end(), Font.Name);
    // A font's index is its position of first use, which is the \f number Finish gives it in the
    // font table.
    const int FontIndex = static_cast<int>(FontAt - FFonts.begin());
    if (FontAt == FFonts.end())
        FFonts.push_back(Font.Name);
    // Font, colour and size are written only when they differ from the last text's, as these
    // settings carry on in the RTF stream; the style toggles are closed after each text instead.
    if (FontIndex != FCurrentFont) {
        FCurrentFont = FontIndex;
        FBuffer.Append("\\f");
        AppendNumber(FBuffer, FontIndex);
    }
    auto ColorAt = std::find(FColors.begin(), FColors.end(), Font.Color);
    const int ColorIndex = static_cast<int>(ColorAt - FColors.begin());
    if (ColorAt == FColors.end())
        FColors.push_back(Font.Color);
    if (ColorIndex != FCurrentColor) {
        FCurrentColor = ColorIndex;
        FBuffer.Append("\\cf");
        // The colour table begins with an empty entry, so list index 0 is written as \cf1.
        AppendNumber(FBuffer, ColorIndex + 1);
    }
    if (Font.Size != FCurrentSize) {
        FCurrentSize = Font.Size;
        FBuffer.Append("\\fs");
        // \fs counts half points, so 10 pt is \fs20; the 64-bit product keeps large sizes from
        // overflowing.
        AppendNumber(FBuffer, 2 * int64_t(Font.Size));
    }
    FBuffer.Append(" ");
    ForEachUTF16Unit(Text, [this](uint16_t Unit) {
        FBuffer.Append("\\u");
        AppendNumber(FBuffer, static_cast<int16_t>(Unit));
        FBuffer.Append("\\'3f");
    });

    if (Font.Underline)
        FBuffer.Append("\\ul0");
    if (Font.Italic)
        FBuffer.Append("\\i0");
    if (Font.Bold)
        FBuffer.Append("\\b0");
}

std::string TRTFExport::Finish()
{
    FBuffer.Append("\\pard\\par");
    // The font and colour tables are complete only once all text is written, so the document head
    // is built here and the body appended after it.
    std::string Result = "{\\rtf1\\ansi\\ansicpg" + std::to_string(AnsiCodePage) + "\\deff0\\deflang1043{\\fonttbl";
    for (size_t I = 0; I < FFonts.size(); ++I)
        Result += "{\\f" + std::to_string(I) + " " + EscapeRTFName(FFonts[I]) + ";}";
    Result += "}{\\colortbl;";
    for (TColor Color : FColors) {
        const auto RGB = static_cast<uint32_t>(Color);
        Result += "\\red" + std::to_string(RGB & 0xFF) + "\\green" + std::to_string((RGB >> 8) & 0xFF) + "\\blue" +
                  std::to_string((RGB >> 16) & 0xFF) + ";";
    }
    Result += "}";
    Result += FBuffer.AsText();
    Result += "}";
    return Result;
}

}
