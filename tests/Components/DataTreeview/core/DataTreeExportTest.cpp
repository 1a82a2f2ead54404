/*
 * Tests the export writers of the data tree: the growing output buffer, separated text with
 * quoting and level padding, HTML tables with their clipboard wrapper, and RTF tables. Each writer
 * is driven as a caller would drive it: captions first, then each row's cells in order and the row
 * end, then Finish or Text for the whole output, which the tests compare byte for byte. The Column
 * and Font helpers fill the column and font records. TColor values are given with red in the
 * lowest byte, which is why 0x0000FF comes out as red. Smiley supplies a surrogate pair for the
 * encoding cases.
 */
#include "Components/DataTreeview/core/DataTreeExport.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace dtexport;

namespace {

// U+1F600 as its two UTF-16 code units.
const std::wstring Smiley = {wchar_t(0xD83D), wchar_t(0xDE00)};

// --- output buffers ---

TEST(ExportBuffer, EmptyTextOnAnEmptyBufferAllocatesNothing)
{
    // Unlike TBufferedString in the core tests, appending nothing to an empty export buffer leaves
    // it without storage.
    TExportBuffer<char> Buffer;
    Buffer.Append(std::string_view());
    EXPECT_EQ(Buffer.Capacity(), 0u);
    EXPECT_EQ(Buffer.AsText(), "");
}

TEST(ExportBuffer, GrowsGeometrically)
{
    // The first character allocates 4096. The 10001 characters that follow need two doublings,
    // from 4096 to 8192 to 16384.
    TExportBuffer<wchar_t> Buffer;
    Buffer.Append(L'x');
    EXPECT_EQ(Buffer.Capacity(), 4096u);
    Buffer.Append(std::wstring(10000, L'y'));
    EXPECT_EQ(Buffer.Capacity(), 16384u);

    // A million small pieces: the block only ever doubles.
    TExportBuffer<char> Long;
    // Two million characters pass through capacities of 4096 << k for k = 0 to 9, which is ten
    // distinct values. 4096 << 9 is 2097152, the first of them that holds 2000000. A capacity is
    // recorded only when it changes.
    std::vector<size_t> Capacities;
    for (int I = 0; I < 1000000; ++I) {
        Long.Append("ab");
        if (Capacities.empty() || Capacities.back() != Long.Capacity())
            Capacities.push_back(Long.Capacity());
    }
    EXPECT_EQ(Capacities.size(), 10u);
    EXPECT_EQ(Capacities.back(), 4096u << 9);
    EXPECT_EQ(Long.Length(), 2000000u);
}

TEST(ExportBuffer, KeepsContentWhenGrowing)
{
    TExportBuffer<char> Buffer;
    Buffer.Append("first");
    Buffer.AppendNewLine();
    Buffer.Append(std::string(5000, 'z'));
    Buffer.Append('!');
    EXPECT_EQ(Buffer.AsText(), "first\r\n" + std::string(5000, 'z') + "!");
}

// --- separated text ---

struct TQuoteCase {
    const char* Name;
    std::wstring Cell;
    wchar_t Separator;
    TCellQuoting Quoting;
    std::wstring Written;
};

class CellQuotingTest : public testing::TestWithParam<TQuoteCase> {};

TEST_P(CellQuotingTest, QuotesOnlyWhatWouldBreakTheRow)
{
    // Each row is the cell under test followed by "next", so the expected text is the written
    // cell, the separator, "next" and CR LF.
    const TQuoteCase& C = GetParam();
    // The second constructor argument is the deepest level used for padding, and zero adds none.
    // The -1 passed to WriteRow names no main column.
    TTextExport<wchar_t> Export(C.Separator, 0, C.Quoting);
    const std::vector<std::wstring> Cells = {C.Cell, L"next"};
    Export.WriteRow(0, Cells, -1);
    EXPECT_EQ(Export.Text(), C.Written + C.Separator + L"next\r\n");
}

// With cqSeparatorOrQuote, a cell is quoted when it holds the separator, a double quote or a line
// break, and its inner quotes are doubled. With cqSeparator, a quote alone leaves the cell bare,
// but once a separator or an LF forces quoting, the quotes are still doubled. A comma is plain
// text when the separator is ';', and an empty cell is written empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellQuotingTest,
    testing::Values(TQuoteCase{"Plain", L"plain", L',', cqSeparatorOrQuote, L"plain"},
                    TQuoteCase{"Empty", L"", L',', cqSeparatorOrQuote, L""},
                    TQuoteCase{"SeparatorInCsv", L"a,b", L',', cqSeparatorOrQuote, L"\"a,b\""},
                    TQuoteCase{"QuotesInAnsi", L"say \"x\"", L'\t', cqSeparatorOrQuote, L"\"say \"\"x\"\"\""},
                    TQuoteCase{"QuotesInUnicode", L"say \"x\"", L'\t', cqSeparator, L"say \"x\""},
                    TQuoteCase{"QuotesWithSeparatorInUnicode", L"a\t\"b\"", L'\t', cqSeparator,
                               L"\"a\t\"\"b\"\"\""},
                    TQuoteCase{"TabInText", L"a\tb", L'\t', cqSeparatorOrQuote, L"\"a\tb\""},
                    TQuoteCase{"LineBreakInAnsi", L"one\r\ntwo", L'\t', cqSeparatorOrQuote, L"\"one\r\ntwo\""},
                    TQuoteCase{"LineFeedInUnicode", L"one\ntwo", L'\t', cqSeparator, L"\"one\ntwo\""},
                    TQuoteCase{"OtherSeparator", L"a,b", L';', cqSeparatorOrQuote, L"a,b"}),
    [](const testing::TestParamInfo<TQuoteCase>& Info) { return std::string(Info.param.Name); });

TEST(TextExport, PadsTheMainColumnToTheDeepestLevel)
{
    // With deepest level 2 and main column 1, the main caption is followed by two empty cells. A
    // row at level L puts L empty cells before its main cell and 2 - L after it, so every row has
    // five fields.
    TTextExport<char> Export(',', 2, cqSeparatorOrQuote);
    const std::vector<std::string> Captions = {"Name", "Value", "Note"};
    Export.WriteCaptions(Captions, 1);
    for (int Level : {0, 1, 2}) {
        const std::vector<std::string> Cells = {"a", "b", "c"};
        Export.WriteRow(Level, Cells, 1);
    }
    EXPECT_EQ(Export.Text(),
              "Name,Value,,,Note\r\n"
              "a,b,,,c\r\n"
              "a,,b,,c\r\n"
              "a,,,b,c\r\n");
}

TEST(TextExport, MainColumnLastHasNoPaddedCaption)
{
    // A main column that comes last gets no empty cells after its caption, yet rows still pad:
    // level 0 writes "x,y," and level 1 writes "x,,y".
    TTextExport<char> Export(',', 1, cqSeparatorOrQuote);
    const std::vector<std::string> Captions = {"A", "B"};
    Export.WriteCaptions(Captions, 1);
    const std::vector<std::string> Cells = {"x", "y"};
    Export.WriteRow(0, Cells, 1);
    Export.WriteRow(1, Cells, 1);
    EXPECT_EQ(Export.Text(), "A,B\r\nx,y,\r\nx,,y\r\n");
}

TEST(TextExport, WithoutColumnsIndentsByLevelAndNeverQuotes)
{
    // WriteLine writes one separator per level before the text and never quotes, even when the
    // text holds a tab or quotes. An empty line at level 1 is just the separator.
    TTextExport<wchar_t> Export(L'\t', 2, cqSeparatorOrQuote);
    Export.WriteLine(0, L"Root \"1\"");
    Export.WriteLine(2, L"a\tb");
    Export.WriteLine(1, L"");
    EXPECT_EQ(Export.Text(), L"Root \"1\"\r\n\t\ta\tb\r\n\t\r\n");
}

TEST(TextExport, ToleratesLevelsBeyondTheDeepest)
{
    // Levels are held to the range from 0 to the deepest level. Level 5 acts as 1 (",x"), -1 acts
    // as 0 ("x,"), and WriteLine at level 3 writes a single separator.
    TTextExport<char> Export(',', 1, cqSeparatorOrQuote);
    const std::vector<std::string> Cells = {"x"};
    Export.WriteRow(5, Cells, 0);
    Export.WriteRow(-1, Cells, 0);
    Export.WriteLine(3, "y");
    EXPECT_EQ(Export.Text(), ",x\r\nx,\r\n,y\r\n");
}

// --- HTML ---

struct TUTF8Case {
    const char* Name;
    std::wstring Text;
    std::string Bytes;
};

class EncodeUTF8Test : public testing::TestWithParam<TUTF8Case> {};

// A high surrogate followed by a low one becomes one four-byte sequence. Any surrogate without its
// partner is dropped, so with two highs and then a low, the first high is lost.
TEST_P(EncodeUTF8Test, EncodesCodeUnits)
{
    EXPECT_EQ(EncodeUTF8(GetParam().Text), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeUTF8Test,
    testing::Values(TUTF8Case{"Ascii", L"Kel <2>", "Kel <2>"},
                    TUTF8Case{"Latin", L"\u00E9\u00DF", "\xC3\xA9\xC3\x9F"},
                    TUTF8Case{"Euro", L"\u20AC", "\xE2\x82\xAC"},
                    TUTF8Case{"SurrogatePair", L"a" + Smiley + L"b", "a\xF0\x9F\x98\x80" "b"},
                    TUTF8Case{"LoneHighSurrogate", std::wstring(L"a") + wchar_t(0xD83D) + L"b", "ab"},
                    TUTF8Case{"LoneLowSurrogate", std::wstring(L"a") + wchar_t(0xDE00) + L"b", "ab"},
                    TUTF8Case{"HighAtTheEnd", std::wstring(L"a") + wchar_t(0xD83D), "a"},
                    TUTF8Case{"TwoHighsThenLow", std::wstring{wchar_t(0xD83D), wchar_t(0xD83D), wchar_t(0xDE00)},
                              "\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<TUTF8Case>& Info) { return std::string(Info.param.Name); });

TEST(HTMLExport, EscapesMarkupCharacters)
{
    // Angle brackets, the ampersand and the double quote become entities, while the apostrophe
    // passes through unchanged.
    EXPECT_EQ(EscapeHTML("a<b>&\"c\"'"), "a&lt;b&gt;&amp;&quot;c&quot;'");
}

// Builds an export font; the style flags default to a plain face.
TExportFont Font(const std::string& Name, int Size, TColor Color, bool Bold = false, bool Italic = false,
                 bool Underline = false)
{
    TExportFont F;
    F.Name = Name;
    F.Size = Size;
    F.Color = Color;
    F.Bold = Bold;
    F.Italic = Italic;
    F.Underline = Underline;
    return F;
}

// Builds a column record. Main marks the column that takes the tree's level padding, as the export
// tests show.
TExportColumn Column(const std::wstring& Caption, int Width, TExportAlignment Alignment, bool RightToLeft,
                     bool ParentColor, TColor Color, bool Main)
{
    TExportColumn C;
    C.Caption = Caption;
    C.Width = Width;
    C.Alignment = Alignment;
    C.RightToLeft = RightToLeft;
    C.ParentColor = ParentColor;
    C.Color = Color;
    C.Main = Main;
    return C;
}

// With deepest level 1, the main cell at level 0 spans two columns. At level 1, a noborder spacer
// cell as wide as Indent (18) comes first and the span is dropped. A column with ParentColor
// writes no bgcolor; any other column writes its own colour. Right-to-left columns get dir="rtl",
// and their eaRight becomes align=left. The chosen font becomes an inline style with its quotes
// escaped. Colours print as #RRGGBB, so 0xC8D0D4 prints as #D4D0C8.
TEST(HTMLExport, TableWithColumnsAndGridLines)
{
    THTMLTableStyle Style;
    Style.Caption = L"Kel & \"boxes\"";
    Style.Margin = 4;
    Style.Indent = 18;
    Style.Bordered = true;
    Style.BorderWidth = 0;
    // SolidLines false gives dotted borders. With horizontal grid lines but no vertical ones, the
    // normalborder class sets only a bottom border.
    Style.SolidLines = false;
    Style.HorzGridLines = true;
    Style.VertGridLines = false;
    Style.Color = 0xFFFFFF;
    Style.Font = Font("Tahoma", 8, 0x000000);
    Style.HeaderFont = Font("Tahoma", 8, 0x800000, true);
    Style.HeaderHeight = 17;
    Style.HeaderColor = 0xC8D0D4;
    const std::vector<TExportColumn> Columns = {Column(L"Name", 120, eaLeft, false, false, 0xF0F0F0, true),
                                                Column(L"<Value>", 80, eaRight, true, true, 0x00FF00, false)};
    const TExportFont Chosen = Font("Arial", 10, 0x0000FF, true, true);

    // The second argument is the deepest level, which sets how many columns the main cell can
    // span.
    THTMLExport Export(Style, 1);
    Export.WriteCaptions(Columns);
    Export.BeginRow();
    // The third WriteCell argument becomes the cell's height in pixels. A null font leaves the
    // cell on the table's default class.
    Export.WriteCell(Columns[0], 0, 18, L"Box 1", nullptr);
    Export.WriteCell(Columns[1], 0, 18, L"a & b", nullptr);
    Export.EndRow();
    Export.BeginRow();
    Export.WriteCell(Columns[0], 1, 20, L"Port \"1\"", &Chosen);
    Export.WriteCell(Columns[1], 1, 20, L"\u00E9" + Smiley + L"<", nullptr);
    Export.EndRow();

    EXPECT_EQ(Export.Finish(),
              "<style type=\"text/css\">\r\n"
              ".default{font: 8pt \"Tahoma\";color:#000000;}\r\n"
              ".header{font: bold 8pt \"Tahoma\";color:#000080;}\r\n"
              ".noborder{border-style:dotted; border-bottom:1;border-left:0;border-right:0; border-top:0;"
              "padding-left:4px;padding-right:4px;}\r\n"
              ".normalborder {border-top:none; border-left:none; border-right:none;border-bottom:1 dotted;"
              "padding-left:4px;padding-right:4px;}</style>\r\n"
              "<table class=\"default\" bgcolor=#FFFFFF caption=\"Kel &amp; &quot;boxes&quot;\"border=\"1\" frame=box"
              " cellspacing=\"0\" cellpadding=4>\r\n"
              "<tr class=\"header\" style=\"padding-left:4px;padding-right:4px;\">\r\n"
              "<th height=\"17px\" align=left colspan=\"2\" bgcolor=#D4D0C8 width=\"120px\">Name</th>"
              "<th height=\"17px\" dir=\"rtl\" align=left bgcolor=#D4D0C8 width=\"80px\">&lt;Value&gt;</th></tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\" bgcolor=#F0F0F0>Box 1</td>"
              " <td class=\"normalborder\"  height=\"18px\" dir=\"rtl\" align=left>a &amp; b</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              "<td class=\"noborder\" width=\"18\" height=\"20px\" bgcolor=#F0F0F0>&nbsp;</td>"
              " <td class=\"normalborder\"  style=\"{font: italic bold 10pt &quot;Arial&quot;;color:#FF0000;}\""
              " height=\"20px\" align=left bgcolor=#F0F0F0>Port &quot;1&quot;</td>"
              " <td class=\"normalborder\"  height=\"20px\" dir=\"rtl\" align=left>\xC3\xA9\xF0\x9F\x98\x80&lt;</td>"
              " </tr>\r\n"
              "</table>");
}

// With deepest level 2, a row at level 0 spans three columns. A row at level 2 writes two &nbsp;
// spacer cells, only the first carrying the height, and no span. A row at level 1 writes one
// spacer and a span of 2, and its empty text stays empty rather than becoming &nbsp;. No header
// row appears without WriteCaptions, though the header class is still defined.
TEST(HTMLExport, SingleCellRowsWithoutColumns)
{
    THTMLTableStyle Style;
    Style.Margin = 2;
    Style.Indent = 16;
    // Solid lines with only vertical grid lines give a right border of "1 solid" and no bottom
    // border. The table tag here carries no border attributes, which leaves two spaces in it.
    Style.SolidLines = true;
    Style.VertGridLines = true;
    Style.Color = 0xFFFFFF;
    Style.Font = Font("Courier New", 9, 0x332211, false, false, true);
    // The narrow font name byte 0xE9 appears in the style block as the UTF-8 pair C3 A9. The style
    // flags print in the order underline, italic, bold.
    Style.HeaderFont = Font("Caf\xE9", 7, 0x000000, true, true, true);
    const TExportColumn Cell = Column(L"", 0, eaCenter, false, true, 0xFFFFFF, true);

    THTMLExport Export(Style, 2);
    Export.BeginRow();
    Export.WriteCell(Cell, 0, 16, L"Root", nullptr);
    Export.EndRow();
    Export.BeginRow();
    Export.WriteCell(Cell, 2, 16, L"Leaf", nullptr);
    Export.EndRow();
    Export.BeginRow();
    Export.WriteCell(Cell, 1, 16, L"", nullptr);
    Export.EndRow();

    EXPECT_EQ(Export.Finish(),
              "<style type=\"text/css\">\r\n"
              ".default{font: underline 9pt \"Courier New\";color:#112233;}\r\n"
              ".header{font: underline italic bold 7pt \"Caf\xC3\xA9\";color:#000000;}\r\n"
              ".noborder{border-style:none;padding-left:2px;padding-right:2px;}\r\n"
              ".normalborder {border-top:none; border-left:none; border-right:1 solid;border-bottom:none;"
              "padding-left:2px;padding-right:2px;}</style>\r\n"
              "<table class=\"default\" bgcolor=#FFFFFF  cellspacing=\"0\" cellpadding=2>\r\n"
              " <tr class=\"default\">\r\n"
              " <td class=\"normalborder\"  height=\"16px\" align=center colspan=\"3\">Root</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td height=\"16px\">&nbsp;</td> <td>&nbsp;</td>"
              " <td class=\"normalborder\"  height=\"16px\" align=center>Leaf</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td height=\"16px\">&nbsp;</td>"
              " <td class=\"normalborder\"  height=\"16px\" align=center colspan=\"2\"></td> </tr>\r\n"
              "</table>");
}

TEST(ClipboardHTML, EmptyFragmentHeader)
{
    // Header numbers are eight-digit byte offsets. StartHTML 97 is the length of the header
    // itself: 13 + 20 + 18 + 24 + 22 bytes for its five lines. With an empty fragment,
    // StartFragment and EndFragment are equal.
    EXPECT_EQ(WrapClipboardHTML(""),
              "Version:1.0\r\n"
              "StartHTML:00000097\r\n"
              "EndHTML:00000301\r\n"
              "StartFragment:00000269\r\n"
              "EndFragment:00000269\r\n"
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"
              "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head>"
              "<body><!--StartFragment--><!--EndFragment--></body></html>");
}

// The numbers of the header, read back.
size_t HeaderNumber(const std::string& Text, const std::string& Name)
{
    // The search looks for CR LF, the name and a colon, so it never matches the first line. Adding
    // Name.size() + 3 skips those three extra characters to reach the eight digits. A missing name
    // reads as 0.
    const size_t At = Text.find("\r\n" + Name + ":");
    return At == std::string::npos ? 0 : std::stoul(Text.substr(At + Name.size() + 3, 8));
}

TEST(ClipboardHTML, OffsetsPointIntoTheDocument)
{
    // The offsets count UTF-8 bytes, so the two-byte é moves the end of the fragment. The fragment
    // must sit right after the StartFragment marker and right before the EndFragment marker, and
    // EndHTML must equal the total size.
    const std::string Fragment = "<table><tr><td>K\xC3\xA9l</td></tr></table>";
    const std::string Text = WrapClipboardHTML(Fragment);
    const size_t StartHTML = HeaderNumber(Text, "StartHTML");
    const size_t EndHTML = HeaderNumber(Text, "EndHTML");
    const size_t StartFragment = HeaderNumber(Text, "StartFragment");
    const size_t EndFragment = HeaderNumber(Text, "EndFragment");
    EXPECT_EQ(Text.compare(StartHTML, 9, "<!DOCTYPE"), 0);
    EXPECT_EQ(EndHTML, Text.size());
    EXPECT_EQ(Text.substr(StartFragment, EndFragment - StartFragment), Fragment);
    EXPECT_EQ(Text.compare(StartFragment - 20, 20, "<!--StartFragment-->"), 0);
    EXPECT_EQ(Text.compare(EndFragment, 18, "<!--EndFragment-->"), 0);
}

// --- RTF ---

struct TTwipsCase {
    int Pixels;
    int PixelsPerInch;
    int Twips;
};

class PixelsToTwipsTest : public testing::TestWithParam<TTwipsCase> {};

TEST_P(PixelsToTwipsTest, RoundsHalvesToEven)
{
    EXPECT_EQ(PixelsToTwips(GetParam().Pixels, GetParam().PixelsPerInch), GetParam().Twips);
}

// Twips are Pixels * 1440 / PixelsPerInch, with halves rounded to even. At 960 per inch, 1 pixel
// is 1.5 → 2, 3 is 4.5 → 4, -1 is -1.5 → -2 and -3 is -4.5 → -4. At 1000 per inch, 1.44 → 1 and
// 2.88 → 3. A PixelsPerInch of 0 is taken as 96, so 10 pixels give 150.
INSTANTIATE_TEST_SUITE_P(Cases, PixelsToTwipsTest,
                         testing::Values(TTwipsCase{100, 96, 1500}, TTwipsCase{0, 96, 0}, TTwipsCase{7, 120, 84},
                                         TTwipsCase{1, 960, 2}, TTwipsCase{3, 960, 4}, TTwipsCase{1, 1000, 1},
                                         TTwipsCase{2, 1000, 3}, TTwipsCase{-1, 960, -2}, TTwipsCase{-3, 960, -4},
                                         TTwipsCase{10, 0, 150}));

// Fonts and colours enter their tables in order of first use, with Tahoma as f0 and Arial as f1.
// The colour table starts with an empty entry, so \cf counts from 1. The \cellx values add up: 120
// pixels at 96 per inch give 1800 twips, and another 80 pixels bring it to 3000. Font, colour and
// size (\fs, in half points) are written only when they change from the previous cell. \b and \i
// wrap just the text, eaRight gives \qr, and each level adds a \tab.
TEST(RTFExport, TableWithFontAndColourTables)
{
    const std::vector<TExportColumn> Columns = {Column(L"Name", 120, eaLeft, false, false, 0, true),
                                                Column(L"Value", 80, eaRight, false, false, 0, false)};
    const TExportFont Plain = Font("Tahoma", 8, 0x000000);
    const TExportFont Chosen = Font("Arial", 10, 0x0000FF, false, true);

    TRTFExport Export;
    const std::vector<int> Widths = {120, 80};
    Export.WriteCellBoundaries(Widths, 96);
    Export.WriteCaptions(Columns, Font("Tahoma", 8, 0x000000, true));
    Export.WriteCell(Columns[0], 0, L"Box", Plain);
    Export.WriteCell(Columns[1], 0, L"", Plain);
    Export.EndRow();
    Export.WriteCell(Columns[0], 1, L"Port", Chosen);
    Export.WriteCell(Columns[1], 1, L"\u00E9" + Smiley, Plain);
    Export.EndRow();
    Export.WriteCell(Columns[0], 1, L"x", Plain);
    Export.WriteCell(Columns[1], 1, L"", Plain);
    Export.EndRow();

    EXPECT_EQ(Export.Finish(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}{\\f1 Arial;}}"
              "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
              "\\uc1\\trowd\\trgaph70\\cellx1800\\cellx3000"
              "\\pard\\intbl\\b\\f0\\cf1\\fs16 \\u78\\'3f\\u97\\'3f\\u109\\'3f\\u101\\'3f\\b0\\cell"
              "\\pard\\intbl\\qr\\b \\u86\\'3f\\u97\\'3f\\u108\\'3f\\u117\\'3f\\u101\\'3f\\b0\\cell\\row"
              "\\pard\\intbl \\u66\\'3f\\u111\\'3f\\u120\\'3f\\cell"
              "\\pard\\intbl\\qr\\cell\\row"
              "\\pard\\intbl\\tab \\i\\f1\\cf2\\fs20 \\u80\\'3f\\u111\\'3f\\u114\\'3f\\u116\\'3f\\i0\\cell"
              "\\pard\\intbl\\qr\\f0\\cf1\\fs16 \\u233\\'3f\\u-10179\\'3f\\u-8704\\'3f\\cell\\row"
              "\\pard\\intbl\\tab  \\u120\\'3f\\cell"
              "\\pard\\intbl\\qr\\cell\\row"
              "\\pard\\par}");
}

// Without WriteCellBoundaries there is no \cellx. Each caption opens with its own \pard, so
// eaRight yields \qr only for its own caption. A caption font without bold writes no \b.
TEST(RTFExport, EachCaptionStartsItsOwnParagraph)
{
    const std::vector<TExportColumn> Columns = {Column(L"R", 50, eaRight, false, false, 0, false),
                                                Column(L"L", 50, eaLeft, false, false, 0, true)};
    TRTFExport Export;
    Export.WriteCaptions(Columns, Font("Tahoma", 8, 0));
    EXPECT_EQ(Export.Finish(), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}}"
                               "{\\colortbl;\\red0\\green0\\blue0;}"
                               "\\uc1\\trowd\\trgaph70"
                               "\\pard\\intbl\\qr\\f0\\cf1\\fs16 \\u82\\'3f\\cell"
                               "\\pard\\intbl \\u76\\'3f\\cell\\row"
                               "\\pard\\par}");
}

// 300 pixels at 120 per inch give 3600 twips. A right-to-left eaRight column writes no \qr. Level
// 0 has no tab; every other level writes one \tab per level and then a space. Colour 0x102030
// prints as red 48, green 32, blue 16.
TEST(RTFExport, SingleCellRowsIndentByLevel)
{
    const TExportColumn Cell = Column(L"", 0, eaRight, true, true, 0, true);
    const TExportFont Plain = Font("Tahoma", 8, 0x102030);
    TRTFExport Export;
    const std::vector<int> Width = {300};
    Export.WriteCellBoundaries(Width, 120);
    for (int Level : {0, 2, 2, 1}) {
        Export.WriteCell(Cell, Level, L"a", Plain);
        Export.EndRow();
    }
    EXPECT_EQ(Export.Finish(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}}"
              "{\\colortbl;\\red48\\green32\\blue16;}"
              "\\uc1\\trowd\\trgaph70\\cellx3600"
              "\\pard\\intbl\\f0\\cf1\\fs16 \\u97\\'3f\\cell\\row"
              "\\pard\\intbl\\tab\\tab  \\u97\\'3f\\cell\\row"
              "\\pard\\intbl\\tab\\tab  \\u97\\'3f\\cell\\row"
              "\\pard\\intbl\\tab  \\u97\\'3f\\cell\\row"
              "\\pard\\par}");
}

// Braces and the backslash in a font name are escaped with a backslash. The ';' and the byte 0xE9
// become \' followed by two lowercase hex digits.
TEST(RTFExport, FontNamesAreEscaped)
{
    TRTFExport Export;
    Export.WriteCell(Column(L"", 0, eaLeft, false, true, 0, false), 0, L"a",
                     Font("Sym{bol}\\x;\xE9", 8, 0));
    EXPECT_EQ(Export.Finish(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Sym\\{bol\\}\\\\x\\'3b\\'e9;}}"
              "{\\colortbl;\\red0\\green0\\blue0;}"
              "\\uc1\\trowd\\trgaph70"
              "\\pard\\intbl\\f0\\cf1\\fs16 \\u97\\'3f\\cell"
              "\\pard\\par}");
}

}
