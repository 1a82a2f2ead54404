// The tree as a window: the header gets the first word on every message, the header
// lives in the non-client area above the client area, paint and print messages reach
// the painting, and three queries of the platform's tree-view control are answered from
// the tree's own nodes.
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/WindowParts.h"

namespace {

constexpr THeaderStates HeaderMouseStates{hsDragging, hsDragPending, hsTracking, hsTrackPending};
// The focused bit of a tree-view item's state, which the platform headers leave out.
constexpr UINT ItemFocused = 0x0001;

// TVM_GETNEXTITEM: which item to find (TVGN_*) and the item it starts from.
struct TTVMGetNextItem {
    TMessage& Message;
    uintptr_t Flag() const { return Message.WParam; }
    PDataNode Item() const { return reinterpret_cast<PDataNode>(Message.LParam); }
    void SetResult(PDataNode Node) { Message.Result = reinterpret_cast<intptr_t>(Node); }
};

// TVM_GETITEMRECT: whether only the text's rectangle is asked for, and the rectangle
// whose first bytes bring the item handle in.
struct TTVMGetItemRect {
    TMessage& Message;
    bool TextOnly() const { return Message.WParam != 0; }
    RECT* Rect() const { return reinterpret_cast<RECT*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// TVM_GETITEMA: the record to fill, which names the item and the fields wanted.
struct TTVMGetItem {
    TMessage& Message;
    TVITEMA* Item() const { return reinterpret_cast<TVITEMA*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// The window rectangle (window coordinates) less the frame its style adds and the bevels.
TRect InsideFrameAndBevel(TWinControl* Control, HWND Handle)
{
    RECT Window{};
    GetWindowRect(Handle, &Window);
    TRect R = InsideWindowFrame({0, 0, Window.right - Window.left, Window.bottom - Window.top}, Handle);
    const int Width = BevelExtent(Control);
    const TBevelEdges Edges = Control->BevelEdges();
    if (Edges.Contains(beLeft))
        R.Left += Width;
    if (Edges.Contains(beTop))
        R.Top += Width;
    if (Edges.Contains(beRight))
        R.Right -= Width;
    if (Edges.Contains(beBottom))
        R.Bottom -= Width;
    return R;
}

// The overlay and state image indexes as the 4-bit parts of a tree-view item's state;
// 0 is "none", an index that does not fit is left out.
UINT ImagePart(int Index, int Shift)
{
    return Index >= 0 && Index < 15 ? static_cast<UINT>(Index + 1) << Shift : 0;
}

}

// --- routing ---

void TBaseDataTree::WndProc(TMessage& Message)
{
    bool HeaderAsked = false;
    if (FHeader && FHeader->States().ContainsAny(HeaderMouseStates)) {
        HeaderAsked = true;
        if (FHeader->HandleMessage(Message))
            return;
    }
    const bool LeftPress = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
    if (LeftPress && !ComponentState().Contains(csDesigning) && DragMode() == dmAutomatic && DragKind() == dkDrag) {
        // The tree starts its drags itself, after its own threshold; the toolkit's
        // automatic drag start is bypassed.
        if (IsControlMouseMsg(Message))
            return;
        IncludeControlState(csLButtonDown);
        Dispatch(Message);
        return;
    }
    // Asked once per message: asking again would repeat what it did while declining.
    if (!HeaderAsked && FHeader && FHeader->HandleMessage(Message))
        return;
    const bool NonClientPress =
        Message.Msg == WM_NCLBUTTONDOWN || Message.Msg == WM_NCRBUTTONDOWN || Message.Msg == WM_NCMBUTTONDOWN;
    // A window that is not shown (or sits on a hidden or disabled form) cannot take it.
    if (NonClientPress && !Focused() && CanFocus() && IsWindowVisible(Handle()) &&
        IsWindowEnabled(GetAncestor(Handle(), GA_ROOT)))
        SetFocus();
    inherited::WndProc(Message);
}

// --- paint and print ---

void TBaseDataTree::WMPaint(TMessage& Message)
{
    const bool Dragging = HasState(tsKitDragging);
    if (Dragging)
        ImageList_DragShowNolock(FALSE);
    if (TWMPaint{Message}.DC() || ControlState().Contains(csPaintCopy)) {
        FUpdateRect = ClientRect();
    } else {
        RECT R{};
        GetUpdateRect(Handle(), &R, FALSE);
        FUpdateRect = TRect{R.left, R.top, R.right, R.bottom};
    }
    try {
        inherited::Dispatch(Message);
    } catch (...) {
        if (Dragging)
            ImageList_DragShowNolock(TRUE);
        throw;
    }
    if (Dragging)
        ImageList_DragShowNolock(TRUE);
}

void TBaseDataTree::WMPrintClient(TMessage& Message)
{
    const TWMPrint Print{Message};
    if (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(Handle()))
        return;
    const auto Paint = [this](HDC DC) {
        std::unique_ptr<TCanvas, TObjectDeleter> Target(New<TCanvas>());
        Target->SetHandle(DC);
        TRect Window = ClientRect();
        OffsetRect(Window, -FOffsetX, -FOffsetY);
        try {
            PaintTree(Target.get(), Window, TPoint{0, 0}, DefaultRowPaintOptions, pfDevice);
        } catch (...) {
            Target->SetHandle(nullptr);
            throw;
        }
        Target->SetHandle(nullptr);
    };
    // A tree laid out right to left shows its client mirrored: printed into a context laid out
    // left to right, it is painted on a picture laid out as its window.
    if (IsMirroredWindow(Handle()) && !IsMirroredDC(Print.DC())) {
        const TRect Client = ClientRect();
        PaintOnOwnPicture(Print.DC(), {0, 0, Client.Width(), Client.Height()}, true, Paint);
        return;
    }
    Paint(Print.DC());
}

void TBaseDataTree::WMPrint(TMessage& Message)
{
    TWMPrint Print{Message};
    if (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(Handle()))
        return;
    HDC DC = Print.DC();
    // The client area is printed here, at its place below the header: the platform's
    // default printing does not everywhere move the context to the client area. The place
    // is the one the screen shows, counted as the context counts: from the window's right
    // in a context laid out right to left.
    if (Print.Has(PRF_CLIENT)) {
        const RECT Place = ClientPlaceInPicture(Handle(), DC);
        const TPoint Offset{Place.left, Place.top};
        POINT OldOrigin{};
        OffsetViewportOrgEx(DC, Offset.X, Offset.Y, &OldOrigin);
        const int Saved = SaveDC(DC);
        IntersectClipRect(DC, 0, 0, ClientWidth(), ClientHeight());
        TMessage Client{WM_PRINTCLIENT, reinterpret_cast<uintptr_t>(DC),
                        Print.Flags() & ~static_cast<intptr_t>(PRF_CHECKVISIBLE), 0};
        // The client's paint events may free the tree: the print ends with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        try {
            WMPrintClient(Client);
        } catch (...) {
            RestoreDC(DC, Saved);
            SetViewportOrgEx(DC, OldOrigin.x, OldOrigin.y, nullptr);
            throw;
        }
        RestoreDC(DC, Saved);
        SetViewportOrgEx(DC, OldOrigin.x, OldOrigin.y, nullptr);
        if (!Alive())
            return;
    }
    const intptr_t Flags = Print.Flags();
    Print.SetFlags(Flags & ~static_cast<intptr_t>(PRF_CLIENT | PRF_ERASEBKGND));
    inherited::Dispatch(Message);
    Print.SetFlags(Flags);
    // The default printing knows nothing of what the tree paints over the frame: the header
    // strip, its bevel and border ring and a theme's edge. Their places count from the window's
    // right in a tree laid out right to left: printed into a context laid out left to right,
    // they are painted on a picture laid out as the window.
    if (Flags & PRF_NONCLIENT) {
        const auto Paint = [this](HDC Target) { PaintFrameParts(Target); };
        if (IsMirroredWindow(Handle()) && !IsMirroredDC(DC)) {
            RECT Window{};
            GetWindowRect(Handle(), &Window);
            PaintOnOwnPicture(DC, {0, 0, Window.right - Window.left, Window.bottom - Window.top}, true, Paint);
        } else {
            Paint(DC);
        }
    }
}

void TBaseDataTree::WMNCPaint(TMessage& Message)
{
    // Not the platform control's bevels, which frame the client area only: the tree's
    // bevel runs around its header as well (PaintBorder).
    DefaultHandler(Message);
    // The header's drawing events may free the tree: the DC goes back to the saved window.
    const HWND Wnd = Handle();
    HDC DC = GetWindowDC(Wnd);
    try {
        PaintFrameParts(DC);
    } catch (...) {
        ReleaseDC(Wnd, DC);
        throw;
    }
    ReleaseDC(Wnd, DC);
}

void TBaseDataTree::PaintFrameParts(HDC DC)
{
    if (FHeader->Options().Contains(hoVisible) && !FHeader->Columns()->PaintHeader(DC, FHeaderRect, FOffsetX, 0))
        return;
    PaintBorder(DC);
    if (!HasState(tsUseThemes) || !(GetWindowLongPtrA(Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
        return;
    if (HTHEME Theme = OpenThemeData(Handle(), L"EDIT")) {
        // Only the edge: the inside of the frame keeps the header and the client.
        const int EdgeX = GetSystemMetrics(SM_CXEDGE);
        const int EdgeY = GetSystemMetrics(SM_CYEDGE);
        RECT Window{};
        GetWindowRect(Handle(), &Window);
        RECT R{0, 0, Window.right - Window.left, Window.bottom - Window.top};
        const int Saved = SaveDC(DC);
        ExcludeClipRect(DC, EdgeX, EdgeY, R.right - EdgeX, R.bottom - EdgeY);
        DrawThemeBackground(Theme, DC, EP_EDITTEXT, ETS_NORMAL, &R, nullptr);
        RestoreDC(DC, Saved);
        CloseThemeData(Theme);
    }
}

void TBaseDataTree::PaintBorder(HDC DC)
{
    if (BevelKind() == bkNone && BorderWidth() <= 0)
        return;
    if (BevelKind() != bkNone) {
        RECT Window{};
        GetWindowRect(Handle(), &Window);
        const TRect Frame = InsideWindowFrame({0, 0, Window.right - Window.left, Window.bottom - Window.top}, Handle());
        DrawBevels(DC, RECT{Frame.Left, Frame.Top, Frame.Right, Frame.Bottom});
    }
    if (BorderWidth() <= 0)
        return;
    const TRect Outer = InsideFrameAndBevel(this, Handle());
    TRect Inner = Outer;
    InflateRect(Inner, -BorderWidth(), -BorderWidth());
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, Outer.Left, Outer.Top, Outer.Right, Outer.Bottom);
    ExcludeClipRect(DC, Inner.Left, Inner.Top, Inner.Right, Inner.Bottom);
    HBRUSH Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FColors->BorderColor())));
    const RECT Area{Outer.Left, Outer.Top, Outer.Right, Outer.Bottom};
    FillRect(DC, &Area, Brush);
    DeleteObject(Brush);
    RestoreDC(DC, Saved);
}

// --- the non-client header ---

void TBaseDataTree::WMNCCalcSize(TMessage& Message)
{
    inherited::Dispatch(Message);
    if (!FHeader->Options().Contains(hoVisible))
        return;
    // The first rectangle of the calculation record stands at its start in both forms.
    RECT* R = TWMNCCalcSize{Message}.ClientRect();
    R->top = std::min<LONG>(R->top + FHeader->Height(), R->bottom);
}

void TBaseDataTree::WMNCHitTest(TMessage& Message)
{
    inherited::Dispatch(Message);
    if (ComponentState().Contains(csDesigning) || !FHeader->Options().Contains(hoVisible))
        return;
    if (TWMNCHitTest HitTest{Message}; FHeader->InHeader(ScreenToClient(HitTest.Pos())))
        HitTest.SetResult(HTBORDER);
}

void TBaseDataTree::WMNCDestroy(TMessage& Message)
{
    InterruptValidation();
    StopTimer(dtv::ChangeTimer);
    StopTimer(dtv::StructureChangeTimer);
    StopWheelPanning();
    if (FDottedBrush) {
        DeleteObject(FDottedBrush);
        FDottedBrush = nullptr;
    }
    inherited::Dispatch(Message);
}

// --- changes that only repaint ---

void TBaseDataTree::WMEnable(TMessage& Message)
{
    inherited::Dispatch(Message);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void TBaseDataTree::WMThemeChanged(TMessage& Message)
{
    inherited::Dispatch(Message);
    UpdateThemedState();
    // The buttons take the new theme's glyphs and colours.
    PrepareBitmaps(true, false);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

void TBaseDataTree::SysColorChanged(TMessage& Message)
{
    dtv::ReloadSystemColouredImages();
    inherited::Dispatch(Message);
    if (IsLoading())
        return;
    // Button fills and strokes may be system colours, and so may the header's.
    PrepareBitmaps(true, false);
    Invalidate();
    FHeader->Invalidate(nullptr);
}

void TBaseDataTree::CMColorOrFontChanged(TMessage& Message)
{
    inherited::Dispatch(Message);
    if (IsLoading())
        return;
    PrepareBitmaps(true, false);
    Invalidate();
}

void TBaseDataTree::CMParentFontChanged(TMessage& Message)
{
    inherited::Dispatch(Message);
    FHeader->ParentFontChanged();
}

// --- tree-view queries ---

bool TBaseDataTree::OwnsNode(PDataNode Node) const
{
    // A handle from outside is compared with the tree's nodes, never read before it
    // was found among them.
    if (!Node)
        return false;
    for (PDataNode Run = GetFirstNoInit(); Run; Run = GetNextNoInit(Run))
        if (Run == Node)
            return true;
    return false;
}

void TBaseDataTree::TVMGetNextItem(TMessage& Message)
{
    TTVMGetNextItem Query{Message};
    Query.SetResult(nullptr);
    const PDataNode Node = Query.Item();
    PDataNode Answer = nullptr;
    switch (Query.Flag()) {
    case TVGN_ROOT:
        Answer = GetFirst();
        break;
    case TVGN_FIRSTVISIBLE:
        Answer = GetFirstVisible();
        break;
    case TVGN_DROPHILITE:
        Answer = FDropTargetNode;
        break;
    case TVGN_CARET:
        Answer = FFocusedNode;
        break;
    case TVGN_LASTVISIBLE:
        Answer = GetLastVisible(nullptr);
        break;
    case TVGN_NEXT:
    case TVGN_PREVIOUS:
    case TVGN_PARENT:
    case TVGN_CHILD:
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
        if (!OwnsNode(Node))
            return;
        switch (Query.Flag()) {
        case TVGN_NEXT:
            Answer = GetNextSibling(Node);
            break;
        case TVGN_PREVIOUS:
            Answer = GetPreviousSibling(Node);
            break;
        case TVGN_PARENT:
            Answer = Node->Parent == FRoot ? nullptr : Node->Parent;
            break;
        case TVGN_CHILD:
            Answer = GetFirstChild(Node);
            break;
        case TVGN_NEXTVISIBLE:
            Answer = GetNextVisible(Node);
            break;
        default:
            Answer = GetPreviousVisible(Node);
            break;
        }
        break;
    default:
        return;
    }
    Query.SetResult(Answer == FRoot ? nullptr : Answer);
}

void TBaseDataTree::TVMGetItemRect(TMessage& Message)
{
    TTVMGetItemRect Query{Message};
    Query.SetResult(0);
    RECT* R = Query.Rect();
    if (!R)
        return;
    // The item handle comes in the first bytes of the rectangle, pointer-sized.
    PDataNode Node = nullptr;
    std::memcpy(&Node, R, sizeof(Node));
    // The node's initialisation is the caller's, whose handler may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!OwnsNode(Node) || !IsVisible(Node) || !Alive())
        return;
    const TRect Display = GetDisplayRect(Node, NoColumn, Query.TextOnly(), false);
    *R = RECT{Display.Left, Display.Top, Display.Right, Display.Bottom};
    Query.SetResult(1);
}

void TBaseDataTree::TVMGetItem(TMessage& Message)
{
    TTVMGetItem Query{Message};
    Query.SetResult(0);
    TVITEMA* Item = Query.Item();
    if (!Item || !(Item->mask & TVIF_HANDLE) || !Item->hItem)
        return;
    auto Node = reinterpret_cast<PDataNode>(Item->hItem);
    if (!OwnsNode(Node))
        return;
    Query.SetResult(1);
    bool Ghosted = false;
    if (Item->mask & TVIF_CHILDREN)
        Item->cChildren = static_cast<int>(ChildCount(Node));
    if (Item->mask & TVIF_IMAGE) {
        Item->iImage = -1;
        DoGetImageIndex(Node, ikNormal, NoColumn, Ghosted, Item->iImage);
    }
    if (Item->mask & TVIF_SELECTEDIMAGE) {
        Item->iSelectedImage = -1;
        DoGetImageIndex(Node, ikSelected, NoColumn, Ghosted, Item->iSelectedImage);
    }
    if (Item->mask & TVIF_STATE) {
        Item->stateMask = 0xFF2F;
        UINT State = 0;
        if (Node == FFocusedNode)
            State |= ItemFocused;
        if (Node->States.Contains(nsSelected))
            State |= TVIS_SELECTED;
        if (Node->States.Contains(nsCutOrCopy))
            State |= TVIS_CUT;
        if (Node == FDropTargetNode)
            State |= TVIS_DROPHILITED;
        if (Node->States.Contains(nsExpanded))
            State |= TVIS_EXPANDED;
        int StateIndex = -1;
        int OverlayIndex = -1;
        DoGetImageIndex(Node, ikState, NoColumn, Ghosted, StateIndex);
        DoGetImageIndex(Node, ikOverlay, NoColumn, Ghosted, OverlayIndex);
        Item->state = State | ImagePart(OverlayIndex, 8) | ImagePart(StateIndex, 12);
    }
    if ((Item->mask & TVIF_TEXT) && Item->pszText && Item->cchTextMax > 0) {
        // A copy of the tree's font: a cell font set by OnPaintText lands in it, not in the tree.
        std::unique_ptr<TFont, TObjectDeleter> CellFont(New<TFont>());
        CellFont->Assign(Font());
        TRect R;
        std::wstring Text;
        GetTextInfo(Node, NoColumn, CellFont.get(), R, Text);
        const std::string Ansi = WideToAnsi(Text);
        const size_t Length = std::min(Ansi.size(), static_cast<size_t>(Item->cchTextMax - 1));
        std::memcpy(Item->pszText, Ansi.data(), Length);
        Item->pszText[Length] = '\0';
    }
}

// --- header painting hooks ---

void TBaseDataTree::DoHeaderDraw(TCanvas* Canvas, TDataTreeColumn* Column, const TRect& R, bool Hover, bool Pressed,
                                 TDTDropMarkMode DropMark)
{
    Fire(OnHeaderDraw, FHeader.get(), Canvas, Column, R, Hover, Pressed, DropMark);
}

void TBaseDataTree::DoHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements)
{
    Fire(OnHeaderDrawQueryElements, FHeader.get(), PaintInfo, Elements);
}

void TBaseDataTree::DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)
{
    Fire(OnAdvancedHeaderDraw, FHeader.get(), PaintInfo, Elements);
}
