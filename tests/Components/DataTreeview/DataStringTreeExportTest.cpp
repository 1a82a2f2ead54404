/*
 * Tests how the string tree exports its nodes as separated ANSI or Unicode text, HTML and RTF, and
 * how it renders those exports into OLE data for the clipboard and drag and drop. A fixture builds
 * a four-node tree with texts that need quoting, escaping or code-page fallback. Its columns are
 * shown in a different order from the one they were made in, one column is hidden, and one cell
 * gets its own font. Some tests spell out whole documents, and others build the expected bytes
 * from the export methods and compare memory blocks byte for byte, terminators included. OLE is
 * started in SetUp and shut down in TearDown for every test.
 */
#include <ole2.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeClipboard.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/core/DataTreeExport.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"
#include "tests/Components/DataTreeview/StringTreeFixture.h"

namespace {

// The RTF form of a text: every UTF-16 code unit as a signed number with "?" as fallback.
std::string RtfUnits(const std::wstring& Text)
{
    std::string Result;
    for (wchar_t C : Text)
        Result += "\\u" + std::to_string(static_cast<int16_t>(C)) + "\\'3f";
    return Result;
}

std::string HexRGB(TColor Color)
{
    // ColorToRGB yields a COLORREF with red in the low byte, so the bytes are printed low to high.
    // clNavy, stored as 0x800000, gives "#000080". The buffer holds seven characters and the
    // terminator.
    const auto RGB = static_cast<uint32_t>(ColorToRGB(Color));
    char Text[8];
    std::snprintf(Text, sizeof(Text), "#%02X%02X%02X", RGB & 0xFF, (RGB >> 8) & 0xFF, (RGB >> 16) & 0xFF);
    return Text;
}

// The first Count bytes of a block (the platform may hand out a larger block than asked).
std::string GlobalBytes(HGLOBAL Block, size_t Count)
{
    // A null block, or one shorter than Count, gives an empty string, so the comparison fails
    // without reading past the block.
    if (!Block || GlobalSize(Block) < Count)
        return {};
    const auto* Bytes = static_cast<const char*>(GlobalLock(Block));
    std::string Result(Bytes, Count);
    GlobalUnlock(Block);
    return Result;
}

std::string WithTerminator(const std::string& Text)
{
    // Rendered text blocks end in a NUL, so expected texts get one too.
    return Text + '\0';
}

std::string WithTerminator(const std::wstring& Text)
{
    // The wide text's bytes in memory order, followed by one zero wchar_t. With a two-byte
    // wchar_t, L"ab" gives six bytes.
    std::string Bytes((Text.size() + 1) * sizeof(wchar_t), '\0');
    std::memcpy(Bytes.data(), Text.c_str(), Text.size() * sizeof(wchar_t));
    return Bytes;
}

// A tree of four nodes whose cells hold quotes, markup characters, a tab, a line break,
// non-ASCII and empty texts, under columns shown in another order than made, one of them
// hidden:
//   1 "Box & <1>"         Note "tab<TAB>here"      Value "a,b"
//     11 'Port "A"'       Note "line1<CRLF>line2"  Value ""
//       111 "Deep"        Note euro sign           Value "42"    (bold italic Arial 10, red)
//   2 "Cafe" (e acute)    Note L with stroke       Value "x"
class StringTreeExportTest : public StringTreeTest {
protected:
    // Indices in the order the columns are made. Moving Note to position 1 shows them as Name,
    // Note, Value, and Hidden is not shown at all.
    enum : TColumnIndex { NameColumn, ValueColumn, HiddenColumn, NoteColumn };

    void SetUp() override
    {
        StringTreeTest::SetUp();
        // Data objects and clipboard rendering need OLE. TearDown undoes this after every test.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        // Colours and fonts are fixed because they appear in the HTML style and RTF font and
        // colour tables.
        Tree->SetColor(clWhite);
        Tree->Font()->SetName("Tahoma");
        Tree->Font()->SetSize(8);
        Tree->Font()->SetColor(clBlack);
        Tree->Header()->Font()->SetName("Tahoma");
        Tree->Header()->Font()->SetSize(8);
        Tree->Header()->Font()->SetStyle({fsBold});
        Tree->Header()->Font()->SetColor(clNavy);
        Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
        Tree->TreeOptions()->SetPaintOptions(DefaultPaintOptions +
                                             TDTPaintOptions{toShowHorzGridLines, toShowVertGridLines});

        // Widths 100, 60, 70, 80 by index. In shown order the visible widths are Name 100, Note
        // 80, Value 60, which gives the RTF cell edges 100, 180 and 240.
        AddColumns({100, 60, 70, 80});
        TDataTreeColumns* Columns = Tree->Header()->Columns();
        const wchar_t* Captions[] = {L"Name", L"Value", L"Hidden", L"Note"};
        for (TColumnIndex I = 0; I < 4; ++I)
            Columns->Items(I)->SetText(Captions[I]);
        Columns->Items(ValueColumn)->SetAlignment(taRightJustify);
        // The column colour 0xE0FFFF becomes bgcolor=#FFFFE0 in HTML, since the bytes are written
        // low to high.
        Columns->Items(ValueColumn)->SetColor(0xE0FFFF);
        Columns->Items(NoteColumn)->SetAlignment(taCenter);
        Columns->Items(NoteColumn)->SetPosition(1);
        Columns->Items(HiddenColumn)->SetOptions(Columns->Items(HiddenColumn)->Options() - TDTColumnOptions{coVisible});

        // Box is a root with Port under it and Deep under Port, so depths 0 to 2 decide how many
        // cells indent each row. Cafe is a second root.
        Box = Tree->AddChild(nullptr, IdData(1));
        Port = Tree->AddChild(Box, IdData(11));
        Deep = Tree->AddChild(Port, IdData(111));
        Cafe = Tree->AddChild(nullptr, IdData(2));
        SetRow(1, L"Box & <1>", L"tab\there", L"a,b");
        SetRow(11, L"Port \"A\"", L"line1\r\nline2", L"");
        SetRow(111, L"Deep", L"\u20AC", L"42");
        SetRow(2, L"Caf\u00E9", L"\u0141", L"x");

        // Only the Name cell of node 111 gets its own font, so only that cell carries an inline
        // style in HTML and extra \f, \cf and \fs changes in RTF.
        Tree->OnPaintText = [this](TBaseDataTree* Sender, TCanvas* Canvas, PDataNode Node, TColumnIndex Column,
                                   TDSTTextType) {
            if (IdOf(Sender, Node) != 111 || Column != NameColumn)
                return;
            Canvas->Font()->SetName("Arial");
            Canvas->Font()->SetSize(10);
            Canvas->Font()->SetStyle({fsBold, fsItalic});
            Canvas->Font()->SetColor(clRed);
        };
    }

    void TearDown() override { OleUninitialize(); }

    void SetRow(int Id, const std::wstring& Name, const std::wstring& Note, const std::wstring& Value)
    {
        Texts[{Id, NameColumn}] = Name;
        Texts[{Id, NoteColumn}] = Note;
        Texts[{Id, ValueColumn}] = Value;
        // Every hidden cell holds "secret", which appears in no expected export. That shows hidden
        // columns are skipped.
        Texts[{Id, HiddenColumn}] = L"secret";
    }

    void SelectPortAndCafe()
    {
        Tree->SetSelected(Port, true);
        Tree->SetSelected(Cafe, true);
    }

    // Registers the formats so the data object offers them. AddRef gives the caller a reference,
    // which each test drops with Release.
    IDataObject* NewDataObject(bool ForClipboard)
    {
        for (const char* Name : {"Plain text", "Unicode text", "CSV", "HTML Format", "Rich Text Format",
                                 "Rich Text Format Without Objects", "Data Tree Data"})
            Tree->ClipboardFormats()->Add(Name);
        auto* Object = New<TDTDataObject>(Tree, ForClipboard);
        Object->AddRef();
        return Object;
    }

    PDataNode Box = nullptr;
    PDataNode Port = nullptr;
    PDataNode Deep = nullptr;
    PDataNode Cafe = nullptr;
};

// --- separated text ---

TEST_F(StringTreeExportTest, AnsiTextOfAllNodes)
{
    // A cell with the separator, a quote or a line break is quoted, with its quotes doubled. Name
    // spans three cells because the deepest node is at level 2: Deep is put two cells to the
    // right, Port one. A character outside the ANSI code page, like the L with stroke, becomes
    // "?".
    EXPECT_EQ(Tree->ExportText(esAll, '\t'),
              "Name\t\t\tNote\tValue\r\n"
              "Box & <1>\t\t\t\"tab\there\"\ta,b\r\n"
              "\t\"Port \"\"A\"\"\"\t\t\"line1\r\nline2\"\t\r\n"
              "\t\tDeep\t\x80\t42\r\n"
              "Caf\xE9\t\t\t?\tx\r\n");
}

TEST_F(StringTreeExportTest, UnicodeTextOfAllNodes)
{
    // Unlike the ANSI export, the Unicode export leaves Port "A" unquoted, while the tab and
    // line-break cells are still quoted.
    EXPECT_EQ(Tree->ExportUnicode(esAll, L'\t'),
              L"Name\t\t\tNote\tValue\r\n"
              L"Box & <1>\t\t\t\"tab\there\"\ta,b\r\n"
              L"\tPort \"A\"\t\t\"line1\r\nline2\"\t\r\n"
              L"\t\tDeep\t\u20AC\t42\r\n"
              L"Caf\u00E9\t\t\t\u0141\tx\r\n");
}

// Only selected nodes count toward the depth. Port, at level 1, is the deepest, so Name spans two
// cells, not three.
TEST_F(StringTreeExportTest, SelectedNodesAreIndentedToTheirOwnDeepestLevel)
{
    SelectPortAndCafe();
    EXPECT_EQ(Tree->ExportText(esSelected, ','),
              "Name,,Note,Value\r\n"
              ",\"Port \"\"A\"\"\",\"line1\r\nline2\",\r\n"
              "Caf\xE9,,?,x\r\n");
}

struct TSourceCase {
    const char* Name;
    TDTExportSource Source;
    std::string Text;
};

class ExportSourceTest : public StringTreeExportTest, public testing::WithParamInterface<TSourceCase> {};

// Without columns: one line per node, indented with the separator, never quoted.
TEST_P(ExportSourceTest, WalksItsNodesWithoutColumns)
{
    // With no columns, the texts come from NoColumn and every row has a single cell.
    Tree->Header()->Columns()->Clear();
    Texts[{1, NoColumn}] = L"Root \"r\"";
    Texts[{11, NoColumn}] = L"a,b";
    Texts[{111, NoColumn}] = L"";
    Texts[{2, NoColumn}] = L"z";
    // Box is expanded and Port is not, so Deep is not visible. Deep and Cafe are copied, making
    // them the cut/copy set, and then Port alone becomes the selection. Each export source
    // therefore picks different rows.
    Tree->SetExpanded(Box, true);
    Tree->SetSelected(Deep, true);
    Tree->SetSelected(Cafe, true);
    Tree->CopyToClipboard();
    Tree->ClearSelection();
    Tree->SetSelected(Port, true);
    EXPECT_EQ(Tree->ExportText(GetParam().Source, ','), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportSourceTest,
    testing::Values(TSourceCase{"All", esAll, "Root \"r\"\r\n,a,b\r\n,,\r\nz\r\n"},
                    TSourceCase{"Visible", esVisible, "Root \"r\"\r\n,a,b\r\nz\r\n"},
                    TSourceCase{"Selected", esSelected, ",a,b\r\n"},
                    TSourceCase{"CutCopySet", esCutCopySet, ",,\r\nz\r\n"}),
    [](const testing::TestParamInfo<TSourceCase>& Info) { return std::string(Info.param.Name); });

// --- HTML and RTF ---

TEST_F(StringTreeExportTest, HTMLOfAllNodes)
{
    // clBtnFace depends on the system colours, so the header background is worked out at run time.
    const std::string Face = HexRGB(clBtnFace);
    // Markup characters and quotes are escaped, and non-ASCII text is written as UTF-8. Indent
    // cells are &nbsp; cells, and colspan shrinks as depth grows: 3, 2, then 1 for Deep.
    EXPECT_EQ(Tree->ExportHTML(esAll),
              "<style type=\"text/css\">\r\n"
              ".default{font: 8pt \"Tahoma\";color:#000000;}\r\n"
              ".header{font: bold 8pt \"Tahoma\";color:#000080;}\r\n"
              ".noborder{border-style:dotted; border-bottom:1;border-left:0;border-right:0; border-top:0;"
              "padding-left:4px;padding-right:4px;}\r\n"
              ".normalborder {border-top:none; border-left:none; border-right:1 dotted;border-bottom:1 dotted;"
              "padding-left:4px;padding-right:4px;}</style>\r\n"
              "<table class=\"default\" bgcolor=#FFFFFF  cellspacing=\"0\" cellpadding=4>\r\n"
              "<tr class=\"header\" style=\"padding-left:4px;padding-right:4px;\">\r\n"
              "<th height=\"17px\" align=left colspan=\"3\" bgcolor=" + Face + " width=\"100px\">Name</th>"
              "<th height=\"17px\" align=center bgcolor=" + Face + " width=\"80px\">Note</th>"
              "<th height=\"17px\" align=right bgcolor=" + Face + " width=\"60px\">Value</th></tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"3\">Box &amp; &lt;1&gt;</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=center>tab\there</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=right bgcolor=#FFFFE0>a,b</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td height=\"18px\">&nbsp;</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\">Port &quot;A&quot;</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=center>line1\r\nline2</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=right bgcolor=#FFFFE0></td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td height=\"18px\">&nbsp;</td> <td>&nbsp;</td>"
              " <td class=\"normalborder\"  style=\"{font: italic bold 10pt &quot;Arial&quot;;color:#FF0000;}\""
              " height=\"18px\" align=left>Deep</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=center>\xE2\x82\xAC</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=right bgcolor=#FFFFE0>42</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"3\">Caf\xC3\xA9</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=center>\xC5\x81</td>"
              " <td class=\"normalborder\"  height=\"18px\" align=right bgcolor=#FFFFE0>x</td> </tr>\r\n"
              "</table>");
}

TEST_F(StringTreeExportTest, HTMLTableTakesCaptionAndBorder)
{
    Tree->SetBorderStyle(bsSingle);
    const std::string HTML = Tree->ExportHTML(esSelected, L"Kel \"boxes\" & <ports>");
    // With a single border the table gets a border and a frame, and the caption is escaped like
    // cell text.
    EXPECT_NE(HTML.find("<table class=\"default\" bgcolor=#FFFFFF caption=\"Kel &quot;boxes&quot; &amp; "
                        "&lt;ports&gt;\"border=\"1\" frame=box cellspacing=\"0\" cellpadding=4>\r\n"),
              std::string::npos)
        << HTML;
}

TEST_F(StringTreeExportTest, RTFOfAllNodes)
{
    const int PixelsPerInch = Screen->PixelsPerInch();
    // Cell edges are the running sums of the visible widths, turned into twips at the screen's
    // pixel density.
    const std::string Boundaries = "\\cellx" + std::to_string(dtexport::PixelsToTwips(100, PixelsPerInch)) +
                                   "\\cellx" + std::to_string(dtexport::PixelsToTwips(180, PixelsPerInch)) +
                                   "\\cellx" + std::to_string(dtexport::PixelsToTwips(240, PixelsPerInch));
    // The font table lists Tahoma, then Arial from the paint handler. The colour table lists navy,
    // black and red in the order they are first used. A font, colour or size switch is written
    // only when it changes, as after Deep, where \f0\cf2\fs16 returns to the defaults. Depth is
    // shown with one \tab per level.
    EXPECT_EQ(Tree->ExportRTF(esAll),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}{\\f1 Arial;}}"
              "{\\colortbl;\\red0\\green0\\blue128;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
              "\\uc1\\trowd\\trgaph70" +
                  Boundaries + "\\pard\\intbl\\b\\f0\\cf1\\fs16 " + RtfUnits(L"Name") +
                  "\\b0\\cell"
                  "\\pard\\intbl\\qc\\b " +
                  RtfUnits(L"Note") +
                  "\\b0\\cell"
                  "\\pard\\intbl\\qr\\b " +
                  RtfUnits(L"Value") +
                  "\\b0\\cell\\row"
                  "\\pard\\intbl\\cf2 " +
                  RtfUnits(L"Box & <1>") +
                  "\\cell"
                  "\\pard\\intbl\\qc " +
                  RtfUnits(L"tab\there") +
                  "\\cell"
                  "\\pard\\intbl\\qr " +
                  RtfUnits(L"a,b") +
                  "\\cell\\row"
                  "\\pard\\intbl\\tab  " +
                  RtfUnits(L"Port \"A\"") +
                  "\\cell"
                  "\\pard\\intbl\\qc " +
                  RtfUnits(L"line1\r\nline2") +
                  "\\cell"
                  "\\pard\\intbl\\qr\\cell\\row"
                  "\\pard\\intbl\\tab\\tab \\i\\b\\f1\\cf3\\fs20 " +
                  RtfUnits(L"Deep") +
                  "\\i0\\b0\\cell"
                  "\\pard\\intbl\\qc\\f0\\cf2\\fs16 \\u8364\\'3f\\cell"
                  "\\pard\\intbl\\qr " +
                  RtfUnits(L"42") +
                  "\\cell\\row"
                  "\\pard\\intbl " +
                  RtfUnits(L"Caf") +
                  "\\u233\\'3f\\cell"
                  "\\pard\\intbl\\qc \\u321\\'3f\\cell"
                  "\\pard\\intbl\\qr " +
                  RtfUnits(L"x") +
                  "\\cell\\row"
                  "\\pard\\par}");
}

TEST_F(StringTreeExportTest, RTFWithoutColumnsSpansTheClientWidth)
{
    Tree->Header()->Columns()->Clear();
    Texts[{2, NoColumn}] = L"z";
    Tree->SetSelected(Cafe, true);
    Tree->SetAlignment(taCenter);
    // Without columns, the single cell reaches across the whole client width, and the tree's own
    // alignment gives \qc.
    const std::string Width = std::to_string(dtexport::PixelsToTwips(Tree->ClientWidth(), Screen->PixelsPerInch()));
    EXPECT_EQ(Tree->ExportRTF(esSelected),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}}"
              "{\\colortbl;\\red0\\green0\\blue0;}"
              "\\uc1\\trowd\\trgaph70\\cellx" + Width +
              "\\pard\\intbl\\qc\\f0\\cf1\\fs16 \\u122\\'3f\\cell\\row"
              "\\pard\\par}");
}

// --- rendering for the clipboard and drag and drop ---

// The program's settings hold Separator as the user's list separator while the object lives.
class UserListSeparator {
public:
    // FPinned is built before this body runs, so it takes the settings before the separator is
    // changed.
    explicit UserListSeparator(char Separator) : FPinned(FormatSettings())
    {
        FormatSettings().ListSeparator = Separator;
    }

private:
    TFormatSettingsScope FPinned;
};

struct TFormatCase {
    const char* Name;
    // A function, so the registered formats are asked for when the test runs rather than when the
    // list of values is built.
    CLIPFORMAT (*Format)();
};

class RenderFormatTest : public StringTreeExportTest, public testing::WithParamInterface<TFormatCase> {
protected:
    // What the tree renders for the format, by the exports.
    std::string Expected(CLIPFORMAT Format, TDTExportSource Source)
    {
        if (Format == CF_TEXT)
            return WithTerminator(Tree->ExportText(Source, '\t'));
        if (Format == CF_UNICODETEXT)
            return WithTerminator(Tree->ExportUnicode(Source, L'\t'));
        // CSV takes the user's list separator, held at ';' by UserListSeparator in the test. Both
        // RTF formats fall through to the last line and render the same text.
        if (Format == dtv::CSVFormat())
            return WithTerminator(Tree->ExportText(Source, ';'));
        if (Format == dtv::HTMLFormat())
            return WithTerminator(dtexport::WrapClipboardHTML(Tree->ExportHTML(Source)));
        return WithTerminator(Tree->ExportRTF(Source));
    }
};

// Drag data holds the selection, clipboard data the nodes marked by the copy.
TEST_P(RenderFormatTest, GetDataHandsOutTheExport)
{
    const UserListSeparator Semicolon(';');
    // Box alone is copied, then Port and Cafe are selected. Drag data must hold the selection and
    // clipboard data the cut/copy set, so the two differ.
    Tree->SetSelected(Box, true);
    Tree->CopyToClipboard();
    Tree->ClearSelection();
    SelectPortAndCafe();
    const CLIPFORMAT Format = GetParam().Format();
    for (bool ForClipboard : {false, true}) {
        IDataObject* Object = NewDataObject(ForClipboard);
        FORMATETC Request{Format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM Medium{};
        ASSERT_EQ(Object->GetData(&Request, &Medium), S_OK);
        EXPECT_EQ(Medium.tymed, DWORD(TYMED_HGLOBAL));
        EXPECT_EQ(Medium.pUnkForRelease, nullptr);
        const std::string Text = Expected(Format, ForClipboard ? esCutCopySet : esSelected);
        // Only the expected number of bytes is compared, since the block may be larger.
        EXPECT_EQ(GlobalBytes(Medium.hGlobal, Text.size()), Text) << "for the clipboard: " << ForClipboard;
        ReleaseStgMedium(&Medium);
        Object->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RenderFormatTest,
    testing::Values(TFormatCase{"Text", [] { return CLIPFORMAT(CF_TEXT); }},
                    TFormatCase{"UnicodeText", [] { return CLIPFORMAT(CF_UNICODETEXT); }},
                    TFormatCase{"CSV", dtv::CSVFormat}, TFormatCase{"HTML", dtv::HTMLFormat},
                    TFormatCase{"RTF", dtv::RTFFormat}, TFormatCase{"RTFWithoutObjects", dtv::RTFNoObjectsFormat}),
    [](const testing::TestParamInfo<TFormatCase>& Info) { return std::string(Info.param.Name); });

TEST_F(StringTreeExportTest, ClipboardHTMLOffsetsFrameTheTable)
{
    SelectPortAndCafe();
    IDataObject* Object = NewDataObject(false);
    FORMATETC Request{dtv::HTMLFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    ASSERT_EQ(Object->GetData(&Request, &Medium), S_OK);
    // The first 105 bytes are read for the header lines. A field that is missing gives 0, and up
    // to eight characters after "Name:" are read as its number.
    const std::string Text = GlobalBytes(Medium.hGlobal, 105);
    ASSERT_EQ(Text.substr(0, 13), "Version:1.0\r\n");
    auto Number = [&](const std::string& Name) {
        const size_t At = Text.find(Name + ":");
        return At == std::string::npos ? size_t(0) : std::stoul(Text.substr(At + Name.size() + 1, 8));
    };
    const size_t EndHTML = Number("EndHTML");
    const std::string Document = GlobalBytes(Medium.hGlobal, EndHTML + 1);
    ReleaseStgMedium(&Medium);
    Object->Release();

    // StartHTML points at the doctype, EndHTML at the closing NUL, and the fragment offsets
    // enclose exactly the ExportHTML text, with the end marker right after it.
    EXPECT_EQ(Document.substr(Number("StartHTML"), 9), "<!DOCTYPE");
    EXPECT_EQ(Document.substr(EndHTML), std::string(1, '\0'));
    EXPECT_EQ(Document.substr(Number("StartFragment"), Number("EndFragment") - Number("StartFragment")),
              Tree->ExportHTML(esSelected));
    EXPECT_EQ(Document.substr(Number("EndFragment"), 18), "<!--EndFragment-->");
}

TEST_F(StringTreeExportTest, FormatsItDoesNotRenderKeepTheFailure)
{
    SelectPortAndCafe();
    // The handler refuses every format it is asked for. That result is passed back, and no memory
    // is handed out.
    Tree->OnRenderOLEData = [](TBaseDataTree*, const FORMATETC&, STGMEDIUM&, bool, HRESULT& Result) {
        Result = DV_E_FORMATETC;
    };
    STGMEDIUM Medium{};
    EXPECT_EQ(Tree->RenderOLEData({CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, Medium, false),
              DV_E_FORMATETC);
    EXPECT_EQ(Medium.hGlobal, nullptr);
    EXPECT_EQ(Tree->RenderTextFormat(CF_BITMAP, esSelected), nullptr);
}

TEST_F(StringTreeExportTest, EmptyRenderingAllocatesNothing)
{
    // With no columns and no selection, the export is empty, so nothing is allocated and
    // RenderOLEData returns E_FAIL.
    Tree->Header()->Columns()->Clear();
    STGMEDIUM Medium{};
    EXPECT_EQ(Tree->RenderTextFormat(CF_UNICODETEXT, esSelected), nullptr);
    EXPECT_EQ(Tree->RenderOLEData({CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, Medium, false), E_FAIL);
    EXPECT_EQ(Medium.hGlobal, nullptr);
}

TEST_F(StringTreeExportTest, ErrorWhileRenderingFails)
{
    SelectPortAndCafe();
    Tree->OnRenderOLEData = [](TBaseDataTree*, const FORMATETC&, STGMEDIUM&, bool, HRESULT& Result) {
        Result = DV_E_FORMATETC;
    };
    // An exception thrown while getting text does not leave RenderOLEData. It returns E_FAIL and
    // no block.
    Tree->OnGetText = [](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring&) {
        throw std::runtime_error("no text");
    };
    STGMEDIUM Medium{};
    EXPECT_EQ(Tree->RenderOLEData({CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, Medium, false), E_FAIL);
    EXPECT_EQ(Medium.hGlobal, nullptr);
}

TEST_F(StringTreeExportTest, ExportGivesTheCanvasFontItsHandlerBack)
{
    TCanvas* Canvas = Tree->Canvas();
    int Changes = 0;
    // The wrapper captures the font's current handler by value and calls it, so the font still
    // works as before.
    Canvas->Font()->OnChange = [&, Own = Canvas->Font()->OnChange](TObject* Sender) {
        ++Changes;
        Own(Sender);
    };
    Tree->ExportHTML(esAll);
    Tree->ExportRTF(esAll);
    Changes = 0;
    Canvas->Font()->SetSize(12);
    // Exactly one call after both exports shows the wrapper is back in place, and that the exports
    // did not leave their own handler on the font.
    EXPECT_EQ(Changes, 1);
}

}
