// The tracking window: a browser window listing the objects that refer to an object.
// FindReferrers answers the list (a TReferrerList); OpenTrackingWindow, what the
// framework's TrackObject reaches, fills it and opens it through the browser-window
// factory, modeless and owning the list.
#pragma once

#include <cstdint>

#include "tarnobject/TarnObject.h"

// What the tracking window needs of the object FindReferrers answers: a scope to search,
// the referring objects as its sub-objects once filled, and whether it wants the objects'
// own (plain) parameters.
class TReferrerList : public TTarnObject {
    TARN_CLASS(TReferrerList, TTarnObject)
public:
    // Where referring objects are searched; nil: nothing to search, no window opens.
    virtual TTarnObject* Scope() = 0;
    // Makes the objects below Scope that refer to Obj the list's sub-objects.
    virtual void Fill(TTarnObject* Obj) = 0;
    virtual bool PlainParams() = 0;
};

// Opens the tracking window of Obj focused on StartFrom (Obj when nil); nothing when Obj
// answers no list or its list has no scope.
void OpenTrackingWindow(TTarnObject* Obj, int32_t A, TTarnObject* StartFrom);

// The tracking window's read-out of an object S listed in List: "Owned by..." first, then
// S's own parameters, the first of them 16 pixels wider and falling back to S's own image.
uint16_t TrackingParams(TReferrerList* List, TTarnObject* S, TLParamDef& Arr, TParamsOpt& Opt, bool& DoDefault);
