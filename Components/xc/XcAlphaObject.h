// TXcAlphaObject: the alpha blend of a background with a fill (a colour, brush, bitmap,
// image-list picture or gradient) at a strength.
#pragma once

#include <memory>
#include <string>

#include "Components/xc/XcFillObject.h"
#include "Components/xc/core/XcBaseController.h"
#include "Components/xc/core/XcObject.h"

class TBitmap;
class TStream;
class TXcCustomImageList;

class TXcAlphaObject : public TXcObject {
    TARN_CLASS(TXcAlphaObject, TXcObject)
public:
    TXcAlphaObject();

    // Copies the fill, Strength, the indexes and the image list reference, without moving
    // the change link and without announcing.
    void Assign(TPersistent* Source) override;
    // "{Disabled}", or "{Enabled (<kind>), strength: <Strength>}".
    std::string GetSummaryText() const override;

    // The picture source, not owned; the object hears its changes.
    TXcCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TXcCustomImageList* Value);
    // Setting an index, also to the same value, takes the picture again.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int ListIndex() const { return FListIndex; }
    void SetListIndex(int Value);
    // The picture's share in the blend, 0..1 (1: the picture unchanged).
    double Strength() const { return FStrength; }
    // Kept within 0..1: a share outside it would wrap the blended colour bytes; a value
    // that is no number is no share and leaves the strength as it was.
    void SetStrength(double Value);
    // Strength is stored unless it is the default 0.6.
    bool StoresStrength() const;
    // The form-stream property "Internal" names a global list ("XcIML30", "XcBML30") and
    // is stored only for those; ImageList itself is stored for other lists.
    bool StoresInternal() const;
    bool StoresImageList() const;
    void WriteInternal(TStream* Stream) const;
    void ReadInternal(TStream* Stream);
    TXcFillObject* FillObject() const { return FFillObject.get(); }
    void SetFillObject(TXcFillObject* Value) { FFillObject->Assign(Value); }

    // Copies the image list's picture into the fill's list bitmap (or empties it).
    void RefreshImage();
    bool IsActive() const;

private:
    TXcCustomImageList* FImageList = nullptr;
    float FStrength = 0.6f;
    int FImageIndex = 0;
    int FListIndex = 0;
    std::unique_ptr<TXcFillObject, TObjectDeleter> FFillObject;
    // Unregisters itself when it goes.
    std::unique_ptr<TXcChangeLink, TObjectDeleter> FImageLink;
    // Hears that ImageList goes, whoever owns the list and however it was set.
    std::unique_ptr<TComponent, TObjectDeleter> FListWatch;
};

// Blends Bitmap (made 24-bit) with the alpha object's fill of the same size.
void ApplyAlpha(TXcAlphaObject* Alpha, TBitmap* Bitmap);
