/*
 * Builds the drag object for one cell or for a list of objects, and draws its drag image: a bitmap
 * holding the caption in bold, added to an image list that the toolkit shows under the pointer.
 * Both constructors end in BuildDragImage, so the caption must be set before it. The drag ends in
 * Finished, which frees the drag itself and, when the drop was refused, the list as well.
 */
#include "browser/Drag.h"

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/core/Exceptions.h"

namespace {

// The lines the drag's assertions name.
constexpr int NoObjectLine = 107;
constexpr int NoPayloadLine = 110;
constexpr int EmptyListLine = 131;

constexpr int DragFontHeight = 16;
// The caption starts right of the room an image would take.
constexpr int CaptionLeft = 16;

}  // namespace

TSDrag::TSDrag(TTarnObject* Obj, uint32_t FieldId, TSFieldKind FieldKind)
{
    Assert(Obj != nullptr, "", DragPath, NoObjectLine);
    TTarnObject* Referred = Obj->ResolveReference(FieldKind, FieldId);
    FPayload = Referred ? Referred : Obj;
    Assert(FPayload != nullptr, "", DragPath, NoPayloadLine);
    // A reference field belongs to Obj, not to the object it points to, so the referred payload
    // keeps the default field kind and id.
    if (FPayload == Obj) {
        FFieldKind = FieldKind;
        FFieldId = FieldId;
    }
    FImageIndex = FPayload->GetImageIndex(false, 0);
    // The field id's high and low 16 bits become the display-name read's two extra words; for
    // example 0x00020005 passes 2 and 5.
    FCaption = FPayload->GetFieldText(FK_Special, FI_DisplayName, static_cast<uint16_t>(FieldId >> 16),
                                      static_cast<uint16_t>(FieldId & 0xFFFF));
    BuildDragImage();
}

TSDrag::TSDrag(TSDdragCollection* Coll)
{
    // The list must be nil-free and non-empty before First() is used for its class id.
    Assert(Coll && Coll->First(), "", DragPath, EmptyListLine);
    FPayload = Coll;
    Coll->ItemClassId = Coll->First()->ClassId();
    FCaption = Coll->GetFieldText(FK_Text, 0, 0, 0);
    BuildDragImage();
}

TSDrag::~TSDrag() = default;

void TSDrag::BuildDragImage()
{
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    TCanvas* Canvas = Picture->Canvas();
    Canvas->Font()->SetStyle({fsBold});
    Canvas->Font()->SetHeight(DragFontHeight);
    // Measured after the font is set, so the size fits the bold caption; CaptionLeft pixels are
    // added on the left and stay blank.
    const int Width = Canvas->TextWidth(FCaption) + CaptionLeft;
    const int Height = Canvas->TextHeight(FCaption);
    Picture->SetSize(Width, Height);
    Canvas->TextOut(CaptionLeft, 0, FCaption);
    FDragImages.reset(New<TDragImageList>(nullptr));
    FDragImages->SetSize(Width, Height);
    FDragImages->Add(Picture.get(), nullptr);
}

TDragImageList* TSDrag::GetDragImages()
{
    return FDragImages.get();
}

void TSDrag::Finished(TObject*, int, int, bool Accepted)
{
    if (!Accepted)
        if (auto* Coll = dynamic_cast<TSDdragCollection*>(FPayload))
            Coll->Free();
    // The drag frees itself here: no member may be touched after this line.
    Free();
}

void TSDrag::GetDragInfo(uint8_t Mode, TDropInfo& Info) const
{
    Info.PassedUp = Mode;
    Info.FieldKind = static_cast<uint8_t>(FFieldKind);
    Info.FieldId = FFieldId;
}
