#include "browser/AllPropsFrame.h"

#include <algorithm>

#include "Components/skins/tools/kScrollBox.h"
#include "browser/OnePropFrame.h"
#include "platform/UtilWindow.h"

namespace {

constexpr int RowTop = 2;
// Posted to the frame's retire window. A number of its own: should the frame be gone
// before it arrives and the window's handle be given to another window, that window does
// not act on it.
constexpr uint32_t WM_FREERETIREDROWS = WM_APP + 0x0A11;

}  // namespace

TallPropsFrm::TallPropsFrm(TComponent* AOwner) : TPropsFrame(AOwner)
{
    Panel1 = New<TkScrollBox>(this);
    Panel1->SetName("Panel1");
    Panel1->SkinData()->SetSkinSection("PANEL_LOW");
    Panel1->SetAlign(alClient);
    Panel1->SetParent(this);
}

TallPropsFrm::~TallPropsFrm()
{
    if (FRetireWindow)
        DeallocateHWnd(FRetireWindow);
}

std::vector<TOnePropFrm*> TallPropsFrm::Rows() const
{
    std::vector<TOnePropFrm*> Result;
    for (int I = 0; I < Panel1->ControlCount(); ++I)
        if (auto* Row = dynamic_cast<TOnePropFrm*>(Panel1->Controls(I));
            Row && std::find(FRetired.begin(), FRetired.end(), Row) == FRetired.end())
            Result.push_back(Row);
    return Result;
}

void TallPropsFrm::FieldChanged(TTarnObject* Obj, TSFieldKind FieldKind, bool IsIncrement, uint32_t FieldId)
{
    inherited::FieldChanged(Obj, FieldKind, IsIncrement, FieldId);
    if (IsIncrement)
        return;
    TLParamDef Params;
    if (TTarnObject* Bound = BoundObject()) {
        TParamsOpt Opt;
        InitParamsOpt(Opt);
        const uint16_t Count = Bound->GetParams(Params, Opt);
        Params.resize(std::min<size_t>(Count, Params.size()));
    }
    Layout(Params);
}

void TallPropsFrm::Layout(const TLParamDef& Params)
{
    FParams = Params;
    const int Count = static_cast<int>(Params.size());
    std::vector<TOnePropFrm*> Current = Rows();
    if (static_cast<int>(Current.size()) != Count)
        Panel1->SetVisible(false);
    int Reused = 0;
    for (TOnePropFrm* Row : Current) {
        if (Reused < Count)
            Row->SetParam(Params[Reused++]);
        else
            Retire(Row);
    }
    for (int I = Reused; I < Count; ++I) {
        auto* Row = New<TOnePropFrm>(this, Params[I]);
        Row->SetBounds(0, I * TOnePropFrm::RowHeight + RowTop, TOnePropFrm::RowWidth, TOnePropFrm::RowHeight);
        Row->SetParent(Panel1);
    }
    Panel1->SetVisible(true);
}

void TallPropsFrm::Retire(TOnePropFrm* Row)
{
    Row->SetVisible(false);
    FRetired.push_back(Row);
    // A window of its own, not the frame's: a frame that has no window frees its rows too.
    if (!FRetireWindow)
        FRetireWindow = AllocateHWnd([this](TMessage& Message) { RetireWindowProc(Message); });
    PostMessageA(FRetireWindow, WM_FREERETIREDROWS, 0, 0);
}

void TallPropsFrm::FreeRetired()
{
    std::vector<TOnePropFrm*> Retired;
    Retired.swap(FRetired);
    for (TOnePropFrm* Row : Retired)
        FreeObject(Row);
}

void TallPropsFrm::RetireWindowProc(TMessage& Message)
{
    // Posted by Retire: the notice that left the rows over has returned by now.
    if (Message.Msg == WM_FREERETIREDROWS)
        FreeRetired();
    else
        DefaultUtilWindowProc(FRetireWindow, Message);
}

void TallPropsFrm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove)
        std::erase_if(FRetired, [AComponent](TOnePropFrm* Row) { return Row == AComponent; });
}
