// The cells of the browser's last completed paint: which object each concerns, on which
// row, where it lies (client pixels) and which status and data bits of the object it
// shows. Sorted by object, so that a change finds its cells by binary search.
#pragma once

#include <cstdint>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/core/Types.h"
#include "tarnobject/core/SObjects.h"

class TTarnObject;

class TVisibleItem : public TObject {
    TARN_CLASS(TVisibleItem, TObject)
public:
    TVisibleItem(TTarnObject* AObj, PDataNode ANode, const TRect& ARect, uint32_t AStatusMask, uint32_t ADataMask)
        : Obj(AObj), Node(ANode), Rect(ARect), StatusMask(AStatusMask), DataMask(ADataMask)
    {
    }

    // Compared as a reference only: the object may be gone by the time a change of it
    // is looked up.
    TTarnObject* Obj;
    PDataNode Node;
    TRect Rect;
    uint32_t StatusMask;
    uint32_t DataMask;
};

// Owns its items; one object may have many.
class TVisibleColl : public TSortedCollection {
    TARN_CLASS(TVisibleColl, TSortedCollection)
public:
    TVisibleColl();

    TSortKey KeyOf(void* Item) override;
    TVisibleItem* Item(int32_t Index) { return static_cast<TVisibleItem*>(At(Index)); }
    // The index of Obj's first cell; -1 when it has none.
    int32_t FirstOf(TTarnObject* Obj);
};
