// The drag object of the browser: what travels from the row a drag starts on to the row
// it is dropped on, through the toolkit's own drag and drop. It carries one object, with
// the field of the cell it was dragged from, or a list of objects (TSDdragCollection),
// and shows their name under the pointer. The object model decides what a drop does
// (TTarnObject::CanDrop and DropObjects).
//
//   DragObject = New<TSDrag>(Obj, FieldId, FieldKind);          // one row's cell
//   DragObject = New<TSDrag>(New<TSDdragCollection>(Objects));  // several rows
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/DragDrop.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/FieldKinds.h"

// The source path that the drag's assertions carry.
inline constexpr const char* DragPath = "basic\\Drag";

class TSDrag : public TDragObject {
    TARN_CLASS(TSDrag, TDragObject)
public:
    // A drag of Obj's cell: the object the field refers to when it is a reference (then
    // with field 0 and 0), else Obj with the field. Obj must not be nil.
    TSDrag(TTarnObject* Obj, uint32_t FieldId, TSFieldKind FieldKind);
    // A drag of the objects Coll lists (at least one); the drag hands Coll on to the drop
    // and frees it when no drop takes it.
    explicit TSDrag(TSDdragCollection* Coll);
    ~TSDrag() override;

    TTarnObject* Payload() const { return FPayload; }
    uint32_t FieldId() const { return FFieldId; }
    TSFieldKind FieldKind() const { return FFieldKind; }
    // The payload's image (-1 for a list).
    int32_t ImageIndex() const { return FImageIndex; }
    // The text of the drag image.
    const std::string& Caption() const { return FCaption; }

    TDragImageList* GetDragImages() override;
    // A list that no drop took is freed with the drag; then the drag frees itself.
    void Finished(TObject* Target, int X, int Y, bool Accepted) override;
    // The drop question's record for the tree's drop Mode (0 nowhere, 1 above, 2 on the
    // row, 3 below) and the dragged field.
    void GetDragInfo(uint8_t Mode, TDropInfo& Info) const;

private:
    void BuildDragImage();

    TTarnObject* FPayload = nullptr;
    uint32_t FFieldId = 0;
    TSFieldKind FFieldKind = FK_Text;
    int32_t FImageIndex = -1;
    std::string FCaption;
    std::unique_ptr<TDragImageList, TObjectDeleter> FDragImages;
};
