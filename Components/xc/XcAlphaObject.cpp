/*
 * Blends a bitmap with a fill at a strength. The picture can come from an image list that this
 * object neither owns nor is a component for. A change link on the list calls RefreshImage, which
 * copies the chosen picture into the fill's list bitmap. A hidden watcher component hears when the
 * list is freed, forgets it and refreshes. Strength is kept between 0 and 1 and is stored only
 * when it is not 0.6. Global lists are streamed as the "Internal" reference; other lists are
 * streamed as ImageList.
 */
#include "Components/xc/XcAlphaObject.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Components/xc/XcBitmapEffects.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomImageList.h"
#include "platform/Graphics.h"
#include "platform/core/Numbers.h"
#include "platform/core/SysUtils.h"

namespace {
// The free notification of the image list for the alpha object, which is no component:
// a list freed while referred to is forgotten, not drawn from.
class TImageListWatch : public TComponent {
public:
    // Has no owner; the alpha object frees it through FListWatch. Gone is called after the watched
    // list has been forgotten.
    explicit TImageListWatch(std::function<void()> Gone) : TComponent(nullptr), FGone(std::move(Gone)) {}

    // The previous list's free notification is removed first, so switching lists leaves no notice
    // registered on a list that is no longer watched. A nullptr List only stops watching.
    void Watch(TComponent* List)
    {
        if (FList)
            RemoveFreeNotification(FList);
        FList = List;
        if (FList)
            FreeNotification(FList);
    }

protected:
    // Reacts only when the watched list is removed. FList is cleared before Gone runs, so Gone
    // sees no list still being watched.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove || AComponent != FList)
            return;
        FList = nullptr;
        FGone();
    }

private:
    std::function<void()> FGone;
    TComponent* FList = nullptr;
};

// FListWatch is declared as a TComponent, but the constructor only ever creates a TImageListWatch
// in it, so this cast holds.
void WatchImageList(TComponent* Watch, TXcCustomImageList* List)
{
    static_cast<TImageListWatch*>(Watch)->Watch(List);
}
}

// When the watched list is freed, the object forgets it and refreshes, which empties the fill's
// list bitmap.
TXcAlphaObject::TXcAlphaObject()
    : FFillObject(New<TXcFillObject>()), FImageLink(New<TXcChangeLink>()), FListWatch(New<TImageListWatch>([this] {
          FImageList = nullptr;
          RefreshImage();
      }))
{
    FFillObject->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    // Any change in the linked image list takes the picture again.
    FImageLink->OnChange = [this](TObject*) { RefreshImage(); };
}

void TXcAlphaObject::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcAlphaObject*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The fill's own change notice is held back while it copies.
    LockUpdate();
    FFillObject->Assign(Other->FFillObject.get());
    UnlockUpdate(false);
    // Fields are set directly rather than through the setters, so neither RefreshImage nor Changed
    // runs here.
    FStrength = Other->FStrength;
    FImageIndex = Other->FImageIndex;
    FListIndex = Other->FListIndex;
    FImageList = Other->FImageList;
    // The new list's freeing is watched, so a list freed later is forgotten instead of left
    // dangling.
    WatchImageList(FListWatch.get(), FImageList);
}

std::string TXcAlphaObject::GetSummaryText() const
{
    const TXcFillStyle Style = FFillObject->Style();
    if (Style == sfNone)
        return "{Disabled}";
    const char* Kind = "";
    if (Style == sfBrush)
        Kind = "brush";
    else if (Style == sfBitmap || Style == sfBitmapList)
        Kind = "bmp";
    else if (Style == sfGradient)
        Kind = "grad";
    // Styles other than brush, bitmap and gradient give an empty kind. Example: a gradient at 0.6
    // gives "{Enabled (grad), strength: 0.600}".
    return std::string("{Enabled (") + Kind + "), strength: " + FloatToStrF(FStrength, ffFixed, 5, 3) + "}";
}

// The change link leaves the old list before the switch and joins the new one after it. Setting
// the same list again removes and re-adds the link, and still refreshes.
void TXcAlphaObject::SetImageList(TXcCustomImageList* Value)
{
    if (FImageList)
        FImageList->RemoveChangeLink(FImageLink.get());
    FImageList = Value;
    WatchImageList(FListWatch.get(), FImageList);
    if (FImageList)
        FImageList->AddChangeLink(FImageLink.get());
    RefreshImage();
}

void TXcAlphaObject::SetImageIndex(int Value)
{
    FImageIndex = Value;
    RefreshImage();
}

void TXcAlphaObject::SetListIndex(int Value)
{
    FListIndex = Value;
    RefreshImage();
}

void TXcAlphaObject::SetStrength(double Value)
{
    if (std::isnan(Value))
        return;
    const float Clamped = static_cast<float>(std::clamp(Value, 0.0, 1.0));
    if (Clamped == FStrength)
        return;
    FStrength = Clamped;
    Changed();
}

// Compares at six decimals rather than comparing floats exactly. Example: 0.6f is about
// 0.60000002, times 1000000 rounds to 600000, so it is not stored. 0.6005 gives 600500, so it is
// stored.
bool TXcAlphaObject::StoresStrength() const
{
    return Round(double(FStrength) * 1000000) != 600000;
}

bool TXcAlphaObject::StoresInternal() const
{
    return IsGlobalList(FImageList);
}

bool TXcAlphaObject::StoresImageList() const
{
    // A global list is streamed through "Internal" instead, so at most one of the two properties
    // is stored. Without a list, ImageList is not stored.
    return FImageList && !IsGlobalList(FImageList);
}

void TXcAlphaObject::WriteInternal(TStream* Stream) const
{
    WriteGlobalListRef(Stream, FImageList);
}

// A stream that names no known global list leaves the current list in place.
void TXcAlphaObject::ReadInternal(TStream* Stream)
{
    if (TXcCustomImageList* List = ReadGlobalListRef(Stream))
        SetImageList(List);
}

void TXcAlphaObject::RefreshImage()
{
    TBitmap* Picture = FFillObject->ListBitmap();
    // A missing list or an index pair the list rejects gives an empty picture instead of a stale
    // one.
    if (FImageList && FImageList->IsValidIndex(FListIndex, FImageIndex)) {
        FImageList->GetBitmap(FListIndex, FImageIndex, Picture);
    } else {
        std::unique_ptr<TBitmap, TObjectDeleter> Empty(New<TBitmap>());
        Picture->Assign(Empty.get());
    }
    SubObjectChanged(FFillObject.get());
}

// With no fill style, or a strength of exactly 1, the blend has nothing to do.
bool TXcAlphaObject::IsActive() const
{
    return FFillObject->Style() != sfNone && FStrength != 1.0f;
}

void ApplyAlpha(TXcAlphaObject* Alpha, TBitmap* Bitmap)
{
    TXcFillObject* Fill = Alpha->FillObject();
    if (Fill->Style() == sfNone)
        return;
    // The layer has the bitmap's full size and 24-bit format, so it lines up pixel for pixel with
    // the bitmap.
    std::unique_ptr<TBitmap, TObjectDeleter> Layer(New<TBitmap>());
    Layer->SetPixelFormat(pf24bit);
    Layer->SetSize(Bitmap->Width(), Bitmap->Height());
    Fill->FillRect(Layer->Canvas(), Rect(0, 0, Bitmap->Width(), Bitmap->Height()), clWhite);
    // The fill bitmap's transparent colour is carried over only when that bitmap holds a picture.
    if (!Fill->Bitmap()->Empty())
        Layer->SetTransparentColor(Fill->Bitmap()->TransparentColor());
    Bitmap->SetPixelFormat(pf24bit);
    // The result is written back into Bitmap, which serves as both a source and the destination.
    BlendBitmaps(Bitmap, Layer.get(), Rect(0, 0, Bitmap->Width(), Bitmap->Height()), {0, 0}, Bitmap, Alpha->Strength(),
                 {0, 0});
}
