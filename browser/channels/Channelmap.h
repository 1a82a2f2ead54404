// The output window: a free top-level window that watches one DMX area or block in a
// network channel frame in monitor-only mode, captioned with where the data comes from
// and goes to ("From <source> to <destination>"). The DMX objects open it through the
// object browser service; a second request for the same object finds the open one.
#pragma once

#include <cstdint>

#include "platform/ui/Forms.h"

class TTarnChanFrame;
class TTarnObject;

class TOutputform : public TForm {
    TARN_CLASS(TOutputform, TForm)
public:
    // Owned by AOwner (the application) and bound to Obj; the caller shows it. NoSources
    // leaves the sources frame out.
    TOutputform(TComponent* AOwner, bool NoSources, TTarnObject* Obj);

    TTarnChanFrame* TChanFrame1;

    // The area or block shown.
    TTarnObject* Bound() const { return FBound; }
    // A DMX area or block; other objects, nil and the current one change nothing.
    void SetObject(TTarnObject* Obj);
    // The nearest named one of the frame's area and its owners, between the program's
    // title: an input-side area's data goes from it to the program, else the other way.
    void UpdateCaption();

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    TTarnObject* FBound = nullptr;
};

// The first output window among the application's components that shows Obj; nil when none.
TOutputform* FindOutputForm(TTarnObject* Obj);
