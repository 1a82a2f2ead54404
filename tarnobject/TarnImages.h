// The image data module: the image lists from which the browser draws object and state
// icons, and the home of the notification hub's listener list. The program creates it
// before the main form.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "tarnobject/core/TarnIcons.h"

class TImageList;
class TTarnObject;

class TImagedata : public TComponent {
    TARN_CLASS(TImagedata, TComponent)
public:
    // Runs DataModuleCreate and becomes the global Imagedata.
    explicit TImagedata(TComponent* AOwner);
    // Runs DataModuleDestroy.
    ~TImagedata() override;

    TImageList* TarnNetImages = nullptr;   // 54 object icons
    TImageList* PelagoImages = nullptr;    // 5 icons
    TImageList* StateImages = nullptr;     // 49 state icons
    TImageList* ImageList1 = nullptr;      // 3 icons

    // The hub's listeners, not owned; ListChanges counts the adds and removes that changed
    // the list, so a broadcast can tell that a listener changed it.
    std::vector<TObject*> Listeners;
    uint64_t ListChanges = 0;

    void DataModuleCreate(TObject* Sender);
    void DataModuleDestroy(TObject* Sender);
};

extern TImagedata* Imagedata;

// The icon of a network object by the type code in its class id; 255 = no icon.
uint8_t TypeImageIndex(TTarnObject* Obj, bool Alt);
