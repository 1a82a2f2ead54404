/*
 * Draws each item's text beside or around an image taken from a library image list. ImageIndexOf
 * picks the image: the item's position when lboImageListOrder is set, otherwise the number after
 * the delimiter in the item's whole text, or FDefaultItem when the text has no delimiter. In a
 * bitmap list each image is its own list, read at image 0; in a list of strips the images sit
 * inside list FListIndex. MeasureItem, ItemWidth and DrawItem fetch the whole text once and pass
 * it down to ImageIndexOf and the size helpers, so a virtual list's OnData runs once per call.
 * Changes to the image list, list index, layout or 3D font all arrive at ImageListChanged, which
 * remeasures or recreates the window; a change to the image list itself also regenerates the
 * items.
 */
#include "Components/xc/XcCustomImageListBox.h"

#include <algorithm>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcGlyphTextLayout.h"
#include "Components/xc/core/XcBaseController.h"
#include "Components/xc/core/XcStrUtils.h"
#include "platform/core/SysUtils.h"

namespace {
// Arrangements up to taRightTop put the text beside the glyph; the rest stack text and image, so
// MeasureItem adds the image's height and ItemWidth leaves out the image's width.
bool TextBesideGlyph(TXcTextArrange Arrange)
{
    return Arrange <= taRightTop;
}
}

// Both the image list's change link and the layout report to ImageListChanged; the Sender tells
// the layout apart from the image list.
TXcCustomImageListBox::TXcCustomImageListBox(TComponent* AOwner)
    : TXcCustomListBox(AOwner), FChangeLink(New<TXcChangeLink>()), FLayout(New<TXcGlyphTextLayout>())
{
    FChangeLink->OnChange = [this](TObject* Sender) { ImageListChanged(Sender); };
    FLayout->OnChange = [this](TObject* Sender) { ImageListChanged(Sender); };
}

// Unlinks from the image list so that the list never calls into a freed box, then clears both
// callbacks.
TXcCustomImageListBox::~TXcCustomImageListBox()
{
    if (FImageList)
        FImageList->RemoveChangeLink(FChangeLink.get());
    FChangeLink->OnChange = nullptr;
    FLayout->OnChange = nullptr;
}

// The old list is unlinked, and its free notification removed, before the new one is linked.
// Setting the same list again still relinks it and rebuilds the window.
void TXcCustomImageListBox::SetImageList(TXcCustomImageList* Value)
{
    if (FImageList) {
        FImageList->RemoveChangeLink(FChangeLink.get());
        RemoveFreeNotification(FImageList);
    }
    FImageList = Value;
    if (FImageList) {
        FImageList->AddChangeLink(FChangeLink.get());
        FreeNotification(FImageList);
    }
    ImageListChanged(nullptr);
}

void TXcCustomImageListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomListBox::Notification(AComponent, Operation);
    // Once the list is freed, the box drops it and rebuilds with no images.
    if (Operation == opRemove && AComponent == FImageList)
        SetImageList(nullptr);
}

void TXcCustomImageListBox::SetListIndex(int Value)
{
    // A negative index is ignored. Without an image list nothing is rebuilt now; SetImageList
    // rebuilds later when a list is set.
    if (Value < 0 || Value == FListIndex)
        return;
    FListIndex = Value;
    if (FImageList)
        ImageListChanged(nullptr);
}

void TXcCustomImageListBox::SetDefaultItem(int Value)
{
    if (FDefaultItem == Value)
        return;
    FDefaultItem = Value;
    Invalidate();
}

void TXcCustomImageListBox::SetOptions(TXcImageBoxOptions Value)
{
    if (FOptions == Value)
        return;
    FOptions = Value;
    // The window is recreated here only when the style stayed the same and the form is not
    // loading; a style change is left to the style setter.
    const TListBoxStyle Before = Style();
    SetVariableHeight(Value.Contains(lboCalcHeight));
    RecreateUnlessRestyled(Before);
}

void TXcCustomImageListBox::SetLayout(TXcGlyphTextLayout* Value)
{
    // Copies the given layout's values into the owned FLayout; Value itself is not kept.
    FLayout->Assign(Value);
}

void TXcCustomImageListBox::SetDelimiter(char Value)
{
    if (FDelimiter == Value)
        return;
    FDelimiter = Value;
    Invalidate();
}

void TXcCustomImageListBox::SetGeneratedItems(bool Value)
{
    // Turning generation off keeps the current items, because GenerateItems then returns without
    // touching them.
    if (FGeneratedItems == Value)
        return;
    FGeneratedItems = Value;
    GenerateItems();
}

void TXcCustomImageListBox::SetSubImageCount(uint8_t Value)
{
    if (FSubImageCount == Value)
        return;
    FSubImageCount = Value;
    // The item widths and heights follow the part's width.
    if (HandleAllocated())
        RecreateWnd();
}

// No range check is done here: SubImageRect falls back to the whole image when the chosen part
// lies past its right edge.
void TXcCustomImageListBox::SetSubImageIndex(uint8_t Value)
{
    if (FSubImageIndex == Value)
        return;
    FSubImageIndex = Value;
    Invalidate();
}

void TXcCustomImageListBox::Loaded()
{
    TXcCustomListBox::Loaded();
    // GenerateItems does nothing while loading, so the items are built here once loading is done.
    GenerateItems();
}

// Example: with 5 images this gives 5 empty items; with lboImageListOrder, item i then shows image
// i. BeginUpdate is always balanced by EndUpdate, even when an exception is thrown.
void TXcCustomImageListBox::GenerateItems()
{
    if (!FGeneratedItems || HasState(this, csLoading))
        return;
    Items()->BeginUpdate();
    try {
        Items()->Clear();
        for (int I = 0; I < ImageCount(); ++I)
            Items()->Add("");
    } catch (...) {
        Items()->EndUpdate();
        throw;
    }
    Items()->EndUpdate();
}

void TXcCustomImageListBox::FontChanged3D()
{
    ImageListChanged(Font3D());
}

void TXcCustomImageListBox::ImageListChanged(TObject* Sender)
{
    // The font and the layout change only the measurements: the horizontal extent is remeasured,
    // and only an existing window is recreated.
    if (Sender == Font3D() || Sender == FLayout.get()) {
        if (TextMode() == ltmHorzScroll)
            MeasureWidestItem();
        if (HandleAllocated())
            RecreateWnd();
        return;
    }
    // The change link and a nullptr Sender recreate the window unconditionally and then regenerate
    // the items.
    RecreateWnd();
    GenerateItems();
}

int TXcCustomImageListBox::ImageCount()
{
    if (!FImageList)
        return 0;
    // A bitmap list counts its entries; a list of strips counts the images in strip FListIndex.
    return IsBitmapList(FImageList) ? FImageList->Count() : FImageList->GetImageCount(FListIndex);
}

// Example with delimiter '|' and 5 images: "Open|3" gives 3, "Open|7" gives -1, "Open|x" gives -1,
// and "Open" gives FDefaultItem (by default -1). With lboImageListOrder the text is never fetched.
int TXcCustomImageListBox::ImageIndexOf(int Index, const std::string* Text)
{
    const int Images = ImageCount();
    if (Images <= 0)
        return -1;
    if (FOptions.Contains(lboImageListOrder))
        return Index >= 0 && Index < ItemCount() && Index < Images ? Index : -1;
    if (Index < 0 || Index >= ItemCount())
        return -1;
    // Only a number in the text names the image; a virtual list answers each fetch through OnData.
    const std::string Whole = Text ? *Text : WholeText(Index);
    int32_t Number = FDefaultItem;
    if (Whole.find(FDelimiter) != std::string::npos &&
        !TryStrToInt(xcstr::TextAfter(Whole, FDelimiter).substr(0, 255), Number))
        return -1;
    // A number the list has no image for names no image.
    return Number >= 0 && Number < Images ? Number : -1;
}

int TXcCustomImageListBox::ImageSize(int Index, const std::string* Text, int Which)
{
    if (ImageCount() <= 0)
        return 0;
    // The images of a strip share one size, so every item of the list reserves it.
    if (!IsBitmapList(FImageList))
        return FImageList->GetImageSize(FListIndex, Which);
    // In a bitmap list each image is a list of its own, so the image number is passed as the list
    // index.
    const int Image = ImageIndexOf(Index, Text);
    return Image < 0 ? 0 : FImageList->GetImageSize(Image, Which);
}

int TXcCustomImageListBox::ImageHeightOf(int Index, const std::string* Text)
{
    return ImageSize(Index, Text, 1);
}

int TXcCustomImageListBox::ImageWidthOf(int Index, const std::string* Text)
{
    // Example: a 48-pixel-wide image cut into 3 parts is 16 wide, matching the part SubImageRect
    // draws.
    const int Width = ImageSize(Index, Text, 0);
    return FSubImageCount >= 2 ? Width / FSubImageCount : Width;
}

std::string TXcCustomImageListBox::ItemText(int Index)
{
    return CaptionOf(WholeText(Index));
}

std::string TXcCustomImageListBox::CaptionOf(const std::string& Text) const
{
    // "Open|3" yields "Open"; text without the delimiter is returned whole.
    return Text.find(FDelimiter) == std::string::npos ? Text : xcstr::TextBefore(Text, FDelimiter);
}

std::string TXcCustomImageListBox::DrawnTextOf(const std::string& Text) const
{
    // Without lboCheckImageNr the whole text, "Open|3" for example, is drawn, number included.
    return FOptions.Contains(lboCheckImageNr) ? CaptionOf(Text) : Text;
}

bool TXcCustomImageListBox::CanEdit()
{
    // Generated items are never editable, whatever the base allows.
    return !FGeneratedItems && TXcCustomListBox::CanEdit();
}

// Example: an image {0,0,48,16} with 3 parts and index 1 gives {16,0,32,16}, while index 3 would
// end at 64 > 48 and yields the whole image. With a width of 50, each part is 16 and the last 2
// pixels are never drawn.
TRect TXcCustomImageListBox::SubImageRect(const TRect& Image) const
{
    if (FSubImageCount < 2)
        return Image;
    const int Part = Image.Width() / FSubImageCount;
    const TRect Sub{Image.Left + FSubImageIndex * Part, Image.Top, Image.Left + (FSubImageIndex + 1) * Part,
                    Image.Bottom};
    return Sub.Right > Image.Right ? Image : Sub;
}

int TXcCustomImageListBox::ItemWidth(int Index)
{
    // One fetch serves the caption and the image's number.
    const std::string Text = WholeText(Index);
    TRect R{0, 0, 0, 0};
    MeasureCaptionText(CaptionOf(Text), Font3D(), R, Font(), false, false, 0, DT_SINGLELINE | DT_NOPREFIX);
    // The caption width plus 2 and the layout's horizontal offset; the image's width and the
    // spacing are added only when the text sits beside the image.
    int Width = R.Right - R.Left + 2 + FLayout->OffsetX();
    if (ImageCount() > 0 && TextBesideGlyph(FLayout->AlignText2Glyph()))
        Width += ImageWidthOf(Index, &Text) + FLayout->Spacing();
    return Width;
}

void TXcCustomImageListBox::MeasureItem(int Index, int& Height)
{
    // Index -1 is the base class's query for the fixed item height.
    if (Index == -1) {
        TXcCustomListBox::MeasureItem(Index, Height);
        return;
    }
    // One fetch serves the caption and the image's number.
    const std::string Text = WholeText(Index);
    // H stays -1 when there is no image. Extra is the height above the text when text and image
    // are stacked.
    int H = -1;
    int Extra = 0;
    if (const int Image = ImageHeightOf(Index, &Text); Image > 0) {
        H = Image;
        Extra = FLayout->Spacing() + H + FLayout->OffsetY() + 2;
    }
    const std::string Caption = DrawnTextOf(Text);
    if (!Caption.empty()) {
        TRect R{0, 0, MultiLine() ? ClientWidth() - ImageWidthOf(Index, &Text) - 4 : 0, 0};
        MeasureCaptionText(Caption, Font3D(), R, Font(), MultiLine(), false, 0,
                           (MultiLine() ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
        const int TextHeight = R.Bottom - R.Top;
        // Example: image 32, text 14, spacing 4, OffsetY 0. Beside the image the height is 32;
        // stacked it is 4+32+0+2+14 = 52. An empty caption leaves the image's height alone.
        if (TextBesideGlyph(FLayout->AlignText2Glyph()))
            H = std::max(H, TextHeight);
        else
            H = Extra + TextHeight;
    }
    // An item is never lower than ItemHeight.
    Height = std::max(ItemHeight(), H);
}

// Replaces the base drawing instead of extending it; the margins and the bottom line are taken off
// here in the same way.
void TXcCustomImageListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState)
{
    Rect.Left += Margin();
    Rect.Right -= Margin();
    Rect.Bottom -= 1;
    uint32_t Format = DT_NOPREFIX | (UseRightToLeftReading() ? DT_RTLREADING : 0);
    if (TextMode() == ltmEndEllipsis)
        Format |= DT_END_ELLIPSIS;
    else if (TextMode() == ltmPathEllipsis)
        Format |= DT_PATH_ELLIPSIS;
    if (MultiLine())
        Format |= DT_WORDBREAK;
    const TXcGlyphTextFlags Flags = Enabled() ? gtEnabled : 0;
    // One fetch per painted item.
    const std::string Text = WholeText(Index);
    const std::string Caption = DrawnTextOf(Text);
    TXcGlyphTextParts Parts;
    Canvas()->Brush()->SetStyle(bsClear);
    const int Image = ImageIndexOf(Index, &Text);
    // Without an image the layout draws the text alone, with no source canvas.
    if (Image < 0) {
        TRect None{0, 0, 0, 0};
        DrawGlyphTextLayout(Canvas(), Caption, Font3D(), Rect, nullptr, None, nullptr, clNone, FLayout.get(),
                            MultiLine(), false, false, Flags, Format, Parts);
        return;
    }
    const bool Bitmaps = IsBitmapList(FImageList);
    // A bitmap list draws image 0 of list Image; a list of strips draws image Image of strip
    // FListIndex.
    const int List = Bitmaps ? Image : FListIndex;
    TRect Source;
    FImageList->GetImageRect(List, Bitmaps ? 0 : Image, Source);
    Source = SubImageRect(Source);
    DrawGlyphTextLayout(Canvas(), Caption, Font3D(), Rect, FImageList->GetImageCanvas(List), Source, nullptr,
                        FImageList->GetTransparentColor(List, Bitmaps ? 0 : Image), FLayout.get(), MultiLine(), false,
                        FOptions.Contains(lboTransparentImages), Flags, Format, Parts);
}

// Only lists of the global container are stored. ReadInternal goes through SetImageList, so the
// change link and the free notification are set up again.
bool TXcCustomImageListBox::StoresInternal() const
{
    return IsGlobalList(FImageList);
}

void TXcCustomImageListBox::WriteInternal(TStream* Stream) const
{
    WriteGlobalListRef(Stream, FImageList);
}

void TXcCustomImageListBox::ReadInternal(TStream* Stream)
{
    SetImageList(ReadGlobalListRef(Stream));
}
