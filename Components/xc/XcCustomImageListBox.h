// TXcCustomImageListBox: a library list box that draws an image from a library image list
// in front of each item's text. The image is the item's position in the list, or the
// number written in the item text after a delimiter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcCustomListBox.h"
#include "platform/core/Sets.h"

class TStream;
class TXcChangeLink;
class TXcCustomImageList;
class TXcGlyphTextLayout;

enum TXcImageBoxOption : uint8_t {
    lboImageListOrder,     // item i shows image i
    lboCheckImageNr,       // the number after the delimiter is not shown
    lboCalcHeight,         // every item's height is measured
    lboTransparentImages,  // images are drawn transparently
};
using TXcImageBoxOptions = TSet<TXcImageBoxOption>;

class TXcCustomImageListBox : public TXcCustomListBox {
    TARN_CLASS(TXcCustomImageListBox, TXcCustomListBox)
public:
    explicit TXcCustomImageListBox(TComponent* AOwner);
    ~TXcCustomImageListBox() override;

    TXcCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TXcCustomImageList* Value);
    // The strip drawn from a list of strips.
    int ListIndex() const { return FListIndex; }
    void SetListIndex(int Value);
    int DefaultItem() const { return FDefaultItem; }
    void SetDefaultItem(int Value);
    TXcImageBoxOptions Options() const { return FOptions; }
    void SetOptions(TXcImageBoxOptions Value);
    TXcGlyphTextLayout* Layout() const { return FLayout.get(); }
    void SetLayout(TXcGlyphTextLayout* Value);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char Value);
    // One empty item per image, made again whenever the image list changes.
    bool GeneratedItems() const { return FGeneratedItems; }
    void SetGeneratedItems(bool Value);
    // Above 1, each image is cut into this many parts side by side, and part SubImageIndex
    // is drawn.
    uint8_t SubImageCount() const { return FSubImageCount; }
    void SetSubImageCount(uint8_t Value);
    uint8_t SubImageIndex() const { return FSubImageIndex; }
    void SetSubImageIndex(uint8_t Value);

    // -1 for none: an item beyond the images, an unreadable number, or no image list.
    int ImageIndex(int Index) { return ImageIndexOf(Index, nullptr); }
    int ImageHeight(int Index) { return ImageHeightOf(Index, nullptr); }
    int ImageWidth(int Index) { return ImageWidthOf(Index, nullptr); }
    // The caption before the delimiter.
    std::string ItemText(int Index) override;
    int ItemWidth(int Index) override;
    // Generated items and those of a virtual list are not the user's to edit.
    bool CanEdit() override;

    // The form-stream property "Internal": which shared list of the global container the
    // image list is; stored only for those.
    bool StoresInternal() const;
    void WriteInternal(TStream* Stream) const;
    void ReadInternal(TStream* Stream);

    void Loaded() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    void MeasureItem(int Index, int& Height) override;
    void FontChanged3D() override;

    virtual void ImageListChanged(TObject* Sender);
    // The number of images usable for items.
    int ImageCount();
    // The text drawn for an item whose whole text is Text: the caption, or with the number
    // when it is shown.
    std::string DrawnTextOf(const std::string& Text) const;
    // The caption of an item whose whole text is Text.
    std::string CaptionOf(const std::string& Text) const;
    // The same for item Index whose whole text, when already fetched, is *Text; with none
    // the text is fetched only when the number in it names the image.
    int ImageIndexOf(int Index, const std::string* Text);
    virtual int ImageHeightOf(int Index, const std::string* Text);
    virtual int ImageWidthOf(int Index, const std::string* Text);
    // Which: 0 width, 1 height. A bitmap list: the item's own image (0 without one); a
    // list of strips: the strip's image size, whatever the item shows.
    int ImageSize(int Index, const std::string* Text, int Which);
    // The whole text of the item, delimiter and number included.
    std::string WholeText(int Index) { return TXcCustomListBox::ItemText(Index); }
    void GenerateItems();
    // The part of the image's rectangle that is drawn.
    TRect SubImageRect(const TRect& Image) const;

private:
    TXcCustomImageList* FImageList = nullptr;
    int FListIndex = 0;
    std::unique_ptr<TXcChangeLink, TObjectDeleter> FChangeLink;
    int FDefaultItem = -1;
    TXcImageBoxOptions FOptions{lboImageListOrder, lboCheckImageNr};
    std::unique_ptr<TXcGlyphTextLayout, TObjectDeleter> FLayout;
    char FDelimiter = '|';
    bool FGeneratedItems = false;
    uint8_t FSubImageCount = 1;
    uint8_t FSubImageIndex = 0;
};
