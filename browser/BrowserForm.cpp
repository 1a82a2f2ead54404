/*
 * Builds a browser window from a splitter holding a property pane (hidden at start) and a pane
 * with a header over an object browser, and wires their events back to the form. The browser's
 * change events track two objects: the focused one and the one whose property frame panel3 shows.
 * When that frame refuses to close, the old object is refocused through a posted OM_NewObject.
 * Teardown takes two steps: BeforeDestruction unhooks the browser and header and captures an owned
 * root, then the destructor announces and frees it. OpenGeneralBrowser configures one window and
 * shows it either modelessly or modally.
 */
#include "browser/BrowserForm.h"

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kToolBar.h"
#include "Components/xc/XcSplt.h"
#include "browser/BrowserColumns.h"
#include "browser/ObjectBrowserHead.h"
#include "browser/ParamFilter.h"
#include "browser/SkinnedTree.h"
#include "browser/ToolWindows.h"
#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/ui/DragDrop.h"
#include "tarnobject/ObjNotify.h"

TGeneralBrowser::TGeneralBrowser(TComponent* AOwner) : TForm(AOwner)
{
    SetClientSize(603, 630);
    SetColor(static_cast<TColor>(9935003));
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);

    XcSplitterPanel1 = New<TXcSplitterPanel>(this);
    XcSplitterPanel1->SetName("XcSplitterPanel1");
    XcSplitterPanel1->SetAlign(alClient);
    XcSplitterPanel1->Bevel()->SetMode(bmCustom);
    XcSplitterPanel1->SetOrientation(spHorzUp);
    XcSplitterPanel1->SetParent(this);
    ObjectPanel = New<TXcSplitterPane>(this);
    ObjectPanel->SetName("ObjectPanel");
    ObjectPanel->SetVisible(false);
    ObjectPanel->SetSplitterPanel(XcSplitterPanel1);
    XcSplitterPane2 = New<TXcSplitterPane>(this);
    XcSplitterPane2->SetName("XcSplitterPane2");
    XcSplitterPane2->SetSplitterPanel(XcSplitterPanel1);
    TXcSplitterBarItem* Bar = XcSplitterPanel1->Bars()->Items(0);
    Bar->SetOldPosition(-1);
    Bar->SetPosition(326);
    Bar->SetPosPercent(52);

    panel3 = New<TkPanel>(this);
    panel3->SetName("panel3");
    panel3->SkinData()->SetSkinSection("PANEL");
    panel3->SetAlign(alClient);
    panel3->SetParent(ObjectPanel);

    ObjectBrowserHeader = New<TObjectBrowserHeader>(this);
    ObjectBrowserHeader->SetHeight(28);
    ObjectBrowserHeader->SetAlign(alTop);
    ObjectBrowserHeader->SetParent(XcSplitterPane2);
    TarnBrowser1 = New<TTarnBrowser>(this);
    TarnBrowser1->SetName("TarnBrowser1");
    TarnBrowser1->SetAlign(alClient);
    TarnBrowser1->SetParent(XcSplitterPane2);

    kSkinProvider1 = New<TkSkinProvider>(this);

    OnActivate = [this](TObject*) { BroadcastFormActivated(this); };
    // Every close frees the form, so a modeless window needs no owner to release it.
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    OnStartDock = [this](TObject*, TDragDockObject*& DragObject) { DragObject = New<TDragDockObjectEx>(this); };

    // The filter bar stands, its tool bars hidden until a host shows them.
    TarnBrowser1->ParameterFilter->SetVisible(true);
    TarnBrowser1->ParameterFilter->FilterBar1->SetVisible(false);
    TarnBrowser1->ParameterFilter->ParamsBar->SetVisible(false);

    // The header re-roots the window when it is bound to another object.
    ObjectBrowserHeader->SetOnObjectChanged([this](TObject*) { HeaderObjectChanged(); });

    // The system menu belongs to the window handle, so the handle must exist before the Stay On
    // Top item is added.
    HandleNeeded();
    EnsureStayOnTopItem();
    // Only the changed object and column reach BrowserChanged; the other two arguments are
    // dropped.
    TarnBrowser1->OnChange = [this](TTarnObject* S, int32_t, TColumnDef* C, PDataNode) { BrowserChanged(S, C); };
    TarnBrowser1->SetSelectHook([this](TTarnObject* Obj, bool&, uint8_t&) { return SelectObject(Obj); });
    // Registers the form for the object notices that Dispatch filters below; BeforeDestruction
    // removes it first of all.
    AddListener(this);
}

TGeneralBrowser::~TGeneralBrowser()
{
    // The form is gone by now as far as its root can tell: the root is announced and freed.
    if (TTarnObject* Root = FRootToFree) {
        FRootToFree = nullptr;
        Root->NotifyToBeDeleted();
        Root->Free();
    }
}

void TGeneralBrowser::BeforeDestruction()
{
    RemoveListener(this);
    // Must be read before the next two lines clear the browser's root, since Root() answers nil
    // after that.
    FRootToFree = FOwnsRoot ? Root() : nullptr;
    TarnBrowser1->SetSelectHook(nullptr);
    TarnBrowser1->SetRootObject(nullptr);
    ObjectBrowserHeader->SetOnObjectChanged(nullptr);
    ObjectBrowserHeader->SetObject(nullptr);
    inherited::BeforeDestruction();
}

void TGeneralBrowser::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    GiveOwnTaskBarButton(Params);
}

void TGeneralBrowser::SetRoot(TTarnObject* Obj)
{
    TarnBrowser1->SetRootObject(Obj);
    ObjectBrowserHeader->SetObject(Obj);
    // Root() is already Obj at this point, so UpdateCaption names the new root.
    if (Obj)
        UpdateCaption();
    else
        SetCaption("Empty");
    TarnBrowser1->ShowObject(Obj, false, nullptr, false);
}

void TGeneralBrowser::UpdateCaption()
{
    TTarnObject* Obj = Root();
    if (!Obj)
        return;
    SetCaption(Obj->GetDisplayName());
    // The icon is taken only when the tree has an image list.
    if (TCustomImageList* Images = TarnBrowser1->STreeView1->Images())
        Images->GetIcon(Obj->GetImageIndex(0, 0), Icon());
}

void TGeneralBrowser::HeaderObjectChanged()
{
    TTarnObject* Obj = ObjectBrowserHeader->BoundObject();
    // While the form is destroying, a header change must not re-root the window.
    if (Obj != Root() && !ComponentState().Contains(csDestroying))
        SetRoot(Obj);
}

bool TGeneralBrowser::SelectObject(TTarnObject* Obj)
{
    // A browser whose root went closes its window.
    if (!Obj) {
        Close();
        return false;
    }
    // With no filter set, every object is accepted.
    return SelectFilter ? SelectFilter(TarnBrowser1, Obj) : true;
}

void TGeneralBrowser::BrowserChanged(TTarnObject* S, TColumnDef* C)
{
    // A column whose parameter carries an object steers the panel to that object's notify target;
    // otherwise the panel follows the changed object S itself.
    TTarnObject* Q = C && C->Param.Obj ? C->Param.Obj->NotifyTarget() : S;
    // The panel refuses only when it is shown, the target differs and the current frame will not
    // close.
    if (ObjectPanel->Visible() && Q && Q != FPanelObject && !ShowPropsFor(Q)) {
        // The shown frame keeps its object: the focus goes back to it.
        PostMessageA(Handle(), OM_NewObject, reinterpret_cast<WPARAM>(FFocusedObject), 0);
        return;
    }
    FFocusedObject = S;
    FPanelObject = Q;
}

bool TGeneralBrowser::ShowPropsFor(TTarnObject* Obj)
{
    // With the panel hidden or the same object asked for, the frame is replaced without asking it.
    if (ObjectPanel->Visible() && Obj != FPanelObject && FPropsFrame && !FPropsFrame->CanClose())
        return false;
    // Notification clears FPropsFrame if the frame component is removed before this window.
    SetReference(FPropsFrame, ShowPropsFrame(Obj, this, panel3, FFrameHook));
    return true;
}

bool TGeneralBrowser::ShowPropertyPanel(bool Visible)
{
    ObjectPanel->SetVisible(Visible);
    // Hiding passes nil, which replaces the frame for no object.
    return ShowPropsFor(Visible ? FFocusedObject : nullptr);
}

void TGeneralBrowser::TarnBrowser1Timer1Timer(TObject* Sender)
{
    TarnBrowser1->Timer1Timer(Sender);
}

void TGeneralBrowser::kSkinProvider1TitleButtons0MouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    ShowPropertyPanel(!ObjectPanel->Visible());
}

void TGeneralBrowser::SetStayOnTop(bool Value)
{
    SetFormStyle(Value ? fsStayOnTop : fsNormal);
    EnsureStayOnTopItem();
}

void TGeneralBrowser::EnsureStayOnTopItem()
{
    HMENU Menu = GetSystemMenu(Handle(), FALSE);
    // GetMenuState answers -1 when the command is absent, so the item is inserted only once, at
    // the top of the menu.
    if (GetMenuState(Menu, SC_BrowserStayOnTop, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof Info;
        Info.fMask = MIIM_ID | MIIM_STRING;
        Info.wID = SC_BrowserStayOnTop;
        char Text[] = "Stay On Top";
        Info.dwTypeData = Text;
        InsertMenuItemA(Menu, 0, TRUE, &Info);
    }
    // The check mark is refreshed on every call to follow FormStyle.
    CheckMenuItem(Menu, SC_BrowserStayOnTop, MF_BYCOMMAND | (IsStayOnTop() ? MF_CHECKED : MF_UNCHECKED));
}

void TGeneralBrowser::ShowFilterBar(bool Visible, bool WithParams)
{
    TParameterFilter* Filter = TarnBrowser1->ParameterFilter;
    Filter->FilterBar1->SetVisible(Visible);
    Filter->ParamsBar->SetVisible(WithParams);
    // The filter bar is narrowed only when the params bar shares its row.
    if (WithParams)
        Filter->FilterBar1->SetWidth(138);
}

// Clears a stored object when Obj is that object or one of its owners, so a posted refocus or
// later panel switch never sees a freed object.
void TGeneralBrowser::ForgetGoing(TTarnObject* Obj)
{
    // Neither object may reach a frame once it is being freed.
    if (FFocusedObject && IsAncestorOrSelf(FFocusedObject, Obj))
        FFocusedObject = nullptr;
    if (FPanelObject && IsAncestorOrSelf(FPanelObject, Obj))
        FPanelObject = nullptr;
}

void TGeneralBrowser::DoShow()
{
    inherited::DoShow();
    // Runs the usual tab-order focus first, then forces the tree to be the focused control.
    SelectNext(nullptr, true, true);
    if (!TarnBrowser1->STreeView1->Focused())
        SetActiveControl(TarnBrowser1->STreeView1);
}

void TGeneralBrowser::DoClose(TCloseAction& Action)
{
    inherited::DoClose(Action);
    // A property frame that will not close cancels the close.
    if (Action != caNone && !ShowPropsFor(nullptr))
        Action = caNone;
}

void TGeneralBrowser::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPropsFrame)
        FPropsFrame = nullptr;
}

void TGeneralBrowser::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_NewObject: {
        TTarnObject* Obj = TOMNewObject{Message}.Obj();
        // Only an object the window still knows is focused again.
        if (!Obj || Obj != FFocusedObject)
            break;
        TObjMessage Focus;
        Focus.Msg = OM_FocusObject;
        Focus.Obj = Obj;
        TarnBrowser1->Perform(Focus);
        break;
    }
    case OM_SobjToBeDeleted: ForgetGoing(static_cast<TObjMessage&>(Message).Obj); break;
    case WM_SYSCOMMAND:
        // The inherited handler runs first; the toggle then flips FormStyle and the menu check.
        inherited::Dispatch(Message);
        if (Message.WParam == SC_BrowserStayOnTop)
            SetStayOnTop(!IsStayOnTop());
        break;
    case CM_MOUSEWHEEL:
        // The form handles the wheel itself only when ForwardWheel does not take it.
        if (!ForwardWheel(Message, FWheelBusy))
            inherited::Dispatch(Message);
        break;
    default:
        // The hub's other notices are the frames' business.
        if (!IsBroadcastObjMessage(Message.Msg))
            inherited::Dispatch(Message);
        break;
    }
}

TGeneralBrowser* OpenGeneralBrowser(TTarnObject* Root, uint8_t Flags, TGetPdef OnGetPDef, TAddBrowserProc AddProc)
{
    auto* Window = New<TGeneralBrowser>(Application);
    Window->SetOwnsRoot((Flags & BW_OwnsRoot) != 0);
    Window->TarnBrowser1->SetOnGetPDef(std::move(OnGetPDef));
    Window->TarnBrowser1->SetWithColumns(true);
    Window->TarnBrowser1->AddProc = std::move(AddProc);
    Window->SetRoot(Root);
    if (Flags & BW_ShowPanel)
        Window->ShowPropertyPanel(true);
    // Modeless when asked for or when no modal form runs, since a modeless window under a modal
    // one could not be used.
    if ((Flags & BW_Modeless) || Application->ModalLevel() == 0) {
        Window->Show();
        return Window;
    }
    Window->SetBorderStyle(bsSizeToolWin);
    // ShowModal returns only after the window closes; it is then freed and nil is answered, so the
    // caller holds no pointer to it.
    Window->ShowModal();
    Window->Free();
    return nullptr;
}
