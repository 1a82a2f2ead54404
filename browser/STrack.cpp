/*
 * Opens the tracking window: OpenTrackingWindow asks Obj for its referrer list, fills it and opens
 * a modeless browser that owns it. TrackingParams is the browser's read-out hook and only acts on
 * objects listed in that list. Listed objects show their referenced object's image. Selection
 * centring is on for the first ShowObject only, and multi-select is switched on after it.
 */
#include "browser/STrack.h"

#include "Components/DataTreeview/DataStringTree.h"
#include "browser/BrowserColumns.h"
#include "browser/BrowserForm.h"
#include "browser/SkinnedTree.h"

namespace {

constexpr int32_t OwnedByWidth = 200;
constexpr int32_t FirstColumnExtra = 16;
constexpr uint8_t ReadOutTracking = 0x01;

// True only for a non-nil sub-object of List, never for List itself.
bool Listed(TReferrerList* List, TTarnObject* S)
{
    return S && S != List && List->IndexOfSub(S) >= 0;
}

}  // namespace

uint16_t TrackingParams(TReferrerList* List, TTarnObject* S, TLParamDef& Arr, TParamsOpt& Opt, bool& DoDefault)
{
    // Returning 0 here leaves DoDefault as the caller passed it.
    if (!Listed(List, S) || List->PlainParams() || (S->Flags() & OF_Destroying))
        return 0;
    Opt.Flag13 |= ReadOutTracking;
    TLParamDef Own;
    const uint16_t Count = S->GetParams(Own, Opt);
    // Only the first Count entries GetParams fills are kept.
    Own.resize(Count);
    Arr.clear();
    // The first column gets its 16 pixels more from AddParam.
    AddParam(Arr, 0, FK_Special, FI_OwnerText, "Owned by...", OwnedByWidth, 0, 0, 0, S);
    Arr[0].Alignment = 0;
    Arr.insert(Arr.end(), Own.begin(), Own.end());
    // Arr[1] exists only when S has parameters. Example: Count 3 gives four columns, "Owned by..."
    // plus three, and the return is 4.
    if (Count > 0) {
        // The first column of a referring object shows its own image when it refers to none.
        Arr[1].Options |= LP_RefOrOwnImage;
        Arr[1].Width += FirstColumnExtra;
    }
    DoDefault = false;
    return static_cast<uint16_t>(Count + 1);
}

void OpenTrackingWindow(TTarnObject* Obj, int32_t A, TTarnObject* StartFrom)
{
    if (!Obj)
        return;
    TTarnObject* Answered = Obj->FindReferrers(A, 0);
    if (!Answered)
        return;
    auto* List = dynamic_cast<TReferrerList*>(Answered);
    // The answered object is freed here because no window will take ownership of it.
    if (!List || !List->Scope()) {
        Answered->Free();
        return;
    }
    List->Fill(Obj);
    List->SetName("Tracking " + Obj->GetDisplayName());
    TGeneralBrowser* Window = OpenGeneralBrowser(
        List, BW_OwnsRoot | BW_Modeless,
        [List](TTarnObject* S, TLParamDef& Arr, TParamsOpt& Opt, bool& DoDefault, uint32_t) {
            return TrackingParams(List, S, Arr, Opt, DoDefault);
        },
        nullptr);
    if (!Window)
        return;
    TTarnBrowser* Browser = Window->TarnBrowser1;
    Browser->OnGetImageIndex = [List](TTarnObject* Sender, PDataNode) {
        TTarnObject* Shown = Sender;
        if (Listed(List, Sender))
            if (TTarnObject* Referred = Sender->GetReferencedObject())
                Shown = Referred;
        return Shown->GetImageIndex(0, 0);
    };
    Window->SetFrameHook([](TTarnObject* Asked) { return Asked; });
    Window->SetOwnsRoot(true);
    TCustomDataTreeOptions* Options = Browser->STreeView1->TreeOptions();
    TDTSelectionOptions Selection = Options->SelectionOptions();
    // Centring is on only while StartFrom is shown, so the start object opens in the middle of the
    // view.
    Options->SetSelectionOptions(TDTSelectionOptions(Selection).Include(toCenterScrollIntoView));
    Browser->ShowObject(StartFrom ? StartFrom : Obj, false, nullptr, false);
    Selection = Options->SelectionOptions();
    Selection.Exclude(toCenterScrollIntoView);
    Selection.Include(toMultiSelect);
    Options->SetSelectionOptions(Selection);
}
