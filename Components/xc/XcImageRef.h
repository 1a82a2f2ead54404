// The image a library control shows from an image list: the list (not owned: the control
// hears when it goes and when its images change), the list and image numbers, and the
// list's form-stream property "Internal". The windowed and the windowless control bases
// each hold one through TXcImageHolder.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/core/ObjectModel.h"

class TComponent;
class TStream;
class TXcChangeLink;
class TXcCustomImageList;

class TXcImageRef {
public:
    // Changed runs when the list or a number changes, or the list's images do.
    TXcImageRef(TComponent* Control, std::function<void(TObject* Sender)> Changed);
    ~TXcImageRef();
    TXcImageRef(const TXcImageRef&) = delete;
    TXcImageRef& operator=(const TXcImageRef&) = delete;

    TXcCustomImageList* List() const { return FList; }
    void SetList(TXcCustomImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    int ListIndex() const { return FListIndex; }
    // Equal or negative values are ignored.
    void SetImageIndex(int Value) { SetNumber(FImageIndex, Value); }
    void SetListIndex(int Value) { SetNumber(FListIndex, Value); }

    // No list, or no image at (ListIndex, ImageIndex).
    bool Missing() const;
    // "Internal" names a global list ("XcIML30", "XcBML30") and is stored only for those;
    // the list itself is stored for other lists.
    bool StoresInternal() const;
    bool StoresList() const;
    void WriteInternal(TStream* Stream) const;
    void ReadInternal(TStream* Stream);

    // After the control was loaded: a global list announces its images.
    void Loaded();
    // The control's Notification of a component going.
    void Removed(TComponent* AComponent);

private:
    void SetNumber(int& Field, int Value);

    TComponent* FControl;
    std::function<void(TObject* Sender)> FChanged;
    std::unique_ptr<TXcChangeLink, TObjectDeleter> FLink;
    TXcCustomImageList* FList = nullptr;
    int FImageIndex = 0;
    int FListIndex = 0;
};

// The image accessors of the windowed and the windowless control bases, over the image
// reference they hold.
class TXcImageHolder {
public:
    TXcCustomImageList* ImageList() const { return FImage.List(); }
    void SetImageList(TXcCustomImageList* Value) { FImage.SetList(Value); }
    int ImageIndex() const { return FImage.ImageIndex(); }
    int ListIndex() const { return FImage.ListIndex(); }
    // Equal or negative values are ignored.
    void SetImageIndex(int Value) { FImage.SetImageIndex(Value); }
    void SetListIndex(int Value) { FImage.SetListIndex(Value); }
    // No list, or no image at (ListIndex, ImageIndex).
    bool ImageMissing() const { return FImage.Missing(); }
    // The form-stream property "Internal": which global list ImageList is ("XcIML30",
    // "XcBML30"); stored only for those. ImageList itself is stored for other lists.
    bool StoresInternal() const { return FImage.StoresInternal(); }
    bool StoresImageList() const { return FImage.StoresList(); }
    void WriteInternal(TStream* Stream) const { FImage.WriteInternal(Stream); }
    void ReadInternal(TStream* Stream) { FImage.ReadInternal(Stream); }

protected:
    TXcImageHolder(TComponent* Control, std::function<void(TObject* Sender)> Changed)
        : FImage(Control, std::move(Changed))
    {
    }
    ~TXcImageHolder() = default;

    TXcImageRef FImage;
};
