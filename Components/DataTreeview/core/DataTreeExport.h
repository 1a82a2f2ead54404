// The bodies of the string tree's text exports over plain data: separated text (ANSI and
// UTF-16), the HTML table with its clipboard wrapping, and the RTF table. The tree walks
// its nodes, asks every cell's text and font, and hands them to a writer row by row; the
// writers own the exact output and its escaping, and need no window.
//
// Colours handed to the writers are plain RGB values ($00BBGGRR), never system colours.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Colors.h"

namespace dtexport {

// The code page WideToAnsi converts to; the RTF header names it.
constexpr int AnsiCodePage = 1252;

// An output buffer for exports that append many small pieces. The first growth allocates
// FirstStep characters and every further one at least doubles the block, so a long export
// copies its text only a few times.
template <class CharT>
class TExportBuffer {
public:
    static constexpr size_t FirstStep = 4096;  // characters

    void Append(std::basic_string_view<CharT> Text)
    {
        Reserve(Text.size());
        std::copy(Text.begin(), Text.end(), FBlock.get() + FLength);
        FLength += Text.size();
    }
    void Append(CharT C)
    {
        Reserve(1);
        FBlock[FLength++] = C;
    }
    void AppendNewLine()
    {
        Reserve(2);
        FBlock[FLength++] = CharT('\r');
        FBlock[FLength++] = CharT('\n');
    }
    std::basic_string<CharT> AsText() const
    {
        return FLength == 0 ? std::basic_string<CharT>() : std::basic_string<CharT>(FBlock.get(), FLength);
    }

    size_t Length() const { return FLength; }
    size_t Capacity() const { return FCapacity; }

private:
    void Reserve(size_t Count)
    {
        if (FCapacity - FLength >= Count)
            return;
        const size_t Needed = FLength + Count;
        size_t NewCapacity = FCapacity == 0 ? FirstStep : 2 * FCapacity;
        while (NewCapacity < Needed)
            NewCapacity *= 2;
        auto Block = std::make_unique<CharT[]>(NewCapacity);
        std::copy(FBlock.get(), FBlock.get() + FLength, Block.get());
        FBlock = std::move(Block);
        FCapacity = NewCapacity;
    }

    std::unique_ptr<CharT[]> FBlock;
    size_t FLength = 0;
    size_t FCapacity = 0;
};

// --- separated text ---

// Which cell texts a separated-text export encloses in double quotes (every double quote
// inside is then doubled, in both forms, or a reader could not tell where the cell ends).
// A text with a line break is always quoted, or it would split its row.
enum TCellQuoting : uint8_t {
    cqSeparatorOrQuote,  // the ANSI forms: texts with the separator or a double quote
    cqSeparator,         // the Unicode form: texts with the separator
};

// One line per node, cells joined by the separator; the main column is padded with
// separators to the deepest exported level, so that the levels line up as columns.
template <class CharT>
class TTextExport {
public:
    using TString = std::basic_string<CharT>;
    using TView = std::basic_string_view<CharT>;

    TTextExport(CharT Separator, int MaxLevel, TCellQuoting Quoting);

    // The caption line of the exported columns; captions are never quoted. MainPosition
    // is the main column's place among them, -1 when it is not exported.
    void WriteCaptions(std::span<const TString> Captions, int MainPosition);
    // A node's line with columns: its cells in the order of the exported columns.
    void WriteRow(int Level, std::span<const TString> Cells, int MainPosition);
    // A node's line without columns: indented by level, never quoted.
    void WriteLine(int Level, TView Text);

    TString Text() const { return FBuffer.AsText(); }

private:
    void WriteCell(TView Text);
    bool NeedsQuotes(TView Text) const;

    CharT FSeparator;
    int FMaxLevel;
    TCellQuoting FQuoting;
    TString FPrefix;
    TExportBuffer<CharT> FBuffer;
};

extern template class TTextExport<char>;
extern template class TTextExport<wchar_t>;

// --- shared by HTML and RTF ---

// A cell's alignment as the column or tree sets it; a right-to-left cell shows it mirrored.
enum TExportAlignment : uint8_t { eaLeft, eaRight, eaCenter };

struct TExportFont {
    std::string Name;  // ANSI
    int Size = 0;      // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = 0;
};

// An exported column. Without columns the tree describes its single cell the same way:
// main, in the tree's colour, with the tree's alignment and reading order.
struct TExportColumn {
    std::wstring Caption;
    int Width = 0;
    TExportAlignment Alignment = eaLeft;
    bool RightToLeft = false;
    bool ParentColor = false;  // the cell shows the tree's colour, not Color
    TColor Color = 0;
    bool Main = false;
};

// The alignment a cell shows: left and right swap in a right-to-left cell.
TExportAlignment ShownAlignment(const TExportColumn& Column);

// --- HTML ---

// Text as UTF-8; a surrogate pair becomes one four-byte sequence, a surrogate without
// its partner is dropped.
std::string EncodeUTF8(std::wstring_view Text);
// UTF-8 text with &, <, > and " as character references, for element content and
// attribute values alike: cell texts are data (a name a device reports), never markup.
std::string EscapeHTML(std::string_view Text);

// The tree's settings that the HTML table shows.
struct THTMLTableStyle {
    std::wstring Caption;  // the table's caption attribute; none when empty
    int Margin = 0;
    int Indent = 0;
    bool Bordered = false;
    int BorderWidth = 0;
    bool SolidLines = false;
    bool HorzGridLines = false;
    bool VertGridLines = false;
    TColor Color = 0;
    TExportFont Font;
    TExportFont HeaderFont;
    int HeaderHeight = 0;
    TColor HeaderColor = 0;  // the caption cells' background
};

// An HTML table in UTF-8: the style sheet and the table's opening tag are written on
// construction.
class THTMLExport {
public:
    THTMLExport(const THTMLTableStyle& Style, int MaxLevel);

    void WriteCaptions(std::span<const TExportColumn> Columns);
    void BeginRow();
    // A node's cell of Column (its indentation cells first for the main column).
    // CellFont is the font a handler chose for the cell; nil when it kept the tree's.
    void WriteCell(const TExportColumn& Column, int Level, int Height, std::wstring_view Text,
                   const TExportFont* CellFont);
    void EndRow();
    // The table closed.
    std::string Finish();

private:
    void WriteAlignment(const TExportColumn& Column);
    void WriteColspan(int Span);

    THTMLTableStyle FStyle;
    int FMaxLevel;
    std::string FCellPadding;
    TExportBuffer<char> FBuffer;
};

// The clipboard's "HTML Format": a header of byte offsets, then the HTML as the fragment
// of a whole document.
namespace cfhtml {
constexpr size_t StartHTML = 97;       // the header's length
constexpr size_t StartFragment = 269;  // just after the fragment start marker
constexpr size_t Overhead = 301;       // the document without the fragment
}
std::string WrapClipboardHTML(std::string_view HTML);

// --- RTF ---

// Pixels as twips at PixelsPerInch, rounded to the nearest, halves to even.
int PixelsToTwips(int Pixels, int PixelsPerInch);

// An RTF table; the font and colour tables are gathered while cells are written and put
// in front of the body by Finish.
class TRTFExport {
public:
    TRTFExport();

    // The cells' right edges from their widths in pixels.
    void WriteCellBoundaries(std::span<const int> Widths, int PixelsPerInch);
    void WriteCaptions(std::span<const TExportColumn> Columns, const TExportFont& HeaderFont);
    // A node's cell of Column; the main cell is indented by tabs to Level.
    void WriteCell(const TExportColumn& Column, int Level, std::wstring_view Text, const TExportFont& Font);
    void EndRow();
    std::string Finish();

private:
    void BeginCell(const TExportColumn& Column);
    void WriteText(std::wstring_view Text, const TExportFont& Font);

    TExportBuffer<char> FBuffer;
    std::vector<std::string> FFonts;
    std::vector<TColor> FColors;
    int FCurrentFont = -1;
    int FCurrentColor = -1;
    int FCurrentSize = -1;
    int FLastLevel = -1;
    std::string FTabs;
};

}
