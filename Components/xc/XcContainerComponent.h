// TXcContainerComponent: a non-visual component with a picture of an image list, the base
// of the library's dialog components. TXcImageReference is that picture reference, shared
// with the other components that take a picture from a list.
#pragma once

#include <functional>
#include <memory>

#include "Components/xc/XcBaseController.h"
#include "Components/xc/XcCustomComponent.h"

class TStream;
class TXcCustomImageList;

// A list, the picture's list and image index in it, and the link through which the list
// tells of its changes. Changed runs after every change of the reference and of the list.
class TXcImageReference {
public:
    TXcImageReference(TComponent* Holder, std::function<void()> Changed);
    ~TXcImageReference();
    TXcImageReference(const TXcImageReference&) = delete;
    TXcImageReference& operator=(const TXcImageReference&) = delete;

    TXcCustomImageList* ImageList() const { return FImageList; }
    // The link leaves the old list and joins the new one; the holder hears when it goes.
    void SetImageList(TXcCustomImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    int ListIndex() const { return FListIndex; }
    // Negative and equal values are ignored; Changed only while a list is set.
    void SetImageIndex(int Value) { SetIndex(FImageIndex, Value); }
    void SetListIndex(int Value) { SetIndex(FListIndex, Value); }
    // No list, or no picture at (ListIndex, ImageIndex).
    bool ImageMissing() const;
    // The holder's Notification: a removed list is let go.
    void Notification(TComponent* AComponent, TOperation Operation);

    // The form-stream property "Internal": which global list ImageList is ("XcIML30",
    // "XcBML30"); stored only for those. ImageList itself is stored for other lists.
    bool StoresInternal() const;
    bool StoresImageList() const;
    void WriteInternal(TStream* Stream) const;
    void ReadInternal(TStream* Stream);

private:
    void SetIndex(int& Field, int Value);

    TComponent* FHolder;
    std::function<void()> FChanged;
    TXcCustomImageList* FImageList = nullptr;
    int FImageIndex = 0;
    int FListIndex = 0;
    std::unique_ptr<TXcChangeLink, TObjectDeleter> FImageLink;
};

class TXcContainerComponent : public TXcCustomComponent {
    TARN_CLASS(TXcContainerComponent, TXcCustomComponent)
public:
    explicit TXcContainerComponent(TComponent* AOwner);

    TXcImageReference& Image() { return FImage; }
    const TXcImageReference& Image() const { return FImage; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void ImageListChanged(TObject*) {}

private:
    TXcImageReference FImage;
};
