// Combo boxes and list boxes: their items, kept across window re-creation, and the two
// controls.
#include "platform/stdctrls/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "platform/core/CounterGuard.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrlsShared.h"

namespace {
void SetItemColors(TCanvas* Canvas, TWinControl* Control, TOwnerDrawState State)
{
    Canvas->SetFont(Control->Font());
    Canvas->Brush()->SetStyle(bsSolid);
    if (State.Contains(odSelected)) {
        Canvas->Brush()->SetColor(clHighlight);
        Canvas->Font()->SetColor(clHighlightText);
    } else {
        Canvas->Brush()->SetColor(Control->Color());
        if (!Control->Enabled())
            Canvas->Font()->SetColor(clGrayText);
    }
}
}  // namespace

using namespace stdctrls_detail;

// ---------------------------------------------------------------------------------------
// Items of combo boxes and list boxes

// The messages of one kind of list window.
struct TListMessages {
    UINT InsertString;
    UINT DeleteString;
    UINT ResetContent;
    UINT GetItemData;
    UINT SetItemData;
};

class TListControlItems : public TItemStrings {
public:
    // SavedSelection: the selected places a list without a window keeps (none for a combo box).
    TListControlItems(TWinControl* Control, TListMessages Messages, bool& Sorted, int& ItemIndex,
                      std::vector<int>* SavedSelection = nullptr)
        : FControl(Control),
          FMessages(Messages),
          FSorted(Sorted),
          FItemIndex(ItemIndex),
          FSavedSelection(SavedSelection)
    {
    }

    void Put(int Index, const std::string& S) override
    {
        CheckIndex(Index);
        TObject* Object = FItems[static_cast<size_t>(Index)].Object;
        const bool WasSelected = CurrentIndex() == Index;
        const LPARAM Data = TakeWindowData(Index);
        Delete(Index);
        InsertObject(Index, S, Object);
        GiveWindowData(Index, Data);
        if (WasSelected)
            SelectIndex(Index);
    }
    int AddObject(const std::string& S, TObject* AObject) override
    {
        int Index = static_cast<int>(FItems.size());
        if (FSorted) {
            Index = 0;
            while (Index < static_cast<int>(FItems.size()) && AnsiCompareText(FItems[static_cast<size_t>(Index)].S, S) <= 0)
                ++Index;
        }
        InsertObject(Index, S, AObject);
        return Index;
    }
    void InsertObject(int Index, const std::string& S, TObject* AObject) override
    {
        InsertItem(Index, S, AObject);
        FKeptData.insert(FKeptData.begin() + Index, 0);
        if (FControl->HandleAllocated()) {
            SendMessageA(FControl->Handle(), FMessages.InsertString, static_cast<WPARAM>(Index),
                         reinterpret_cast<LPARAM>(S.c_str()));
            return;
        }
        if (FItemIndex >= Index)
            ++FItemIndex;
        if (FSavedSelection)
            for (int& Selected : *FSavedSelection)
                if (Selected >= Index)
                    ++Selected;
    }
    void Delete(int Index) override
    {
        DeleteItem(Index);
        FKeptData.erase(FKeptData.begin() + Index);
        if (FControl->HandleAllocated()) {
            SendMessageA(FControl->Handle(), FMessages.DeleteString, static_cast<WPARAM>(Index), 0);
            return;
        }
        if (FItemIndex == Index)
            FItemIndex = -1;
        else if (FItemIndex > Index)
            --FItemIndex;
        if (FSavedSelection) {
            std::erase(*FSavedSelection, Index);
            for (int& Selected : *FSavedSelection)
                if (Selected > Index)
                    --Selected;
        }
    }
    void Clear() override
    {
        FItems.clear();
        FKeptData.clear();
        FItemIndex = -1;
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), FMessages.ResetContent, 0, 0);
        else
            ForgetSelection();
    }
    void Exchange(int Index1, int Index2) override
    {
        CheckIndex(Index1);
        CheckIndex(Index2);
        const int Selected = CurrentIndex();
        TItem First = FItems[static_cast<size_t>(Index1)];
        TItem Second = FItems[static_cast<size_t>(Index2)];
        const LPARAM FirstData = TakeWindowData(Index1);
        const LPARAM SecondData = TakeWindowData(Index2);
        Put(Index1, Second.S);
        PutObject(Index1, Second.Object);
        GiveWindowData(Index1, SecondData);
        Put(Index2, First.S);
        PutObject(Index2, First.Object);
        GiveWindowData(Index2, FirstData);
        if (Selected == Index1)
            SelectIndex(Index2);
        else if (Selected == Index2)
            SelectIndex(Index1);
    }

    // Fills a new window with the items.
    void FillWindow(HWND Wnd) const
    {
        for (size_t I = 0; I < FItems.size(); ++I)
            SendMessageA(Wnd, FMessages.InsertString, I, reinterpret_cast<LPARAM>(FItems[I].S.c_str()));
    }
    // Puts the items in text order, keeping the selected one selected.
    void Sort()
    {
        struct TPlaced {
            TItem Item;
            bool Selected;
            LPARAM Data;
        };
        const int Selected = CurrentIndex();
        std::vector<TPlaced> Ordered;
        for (size_t I = 0; I < FItems.size(); ++I)
            Ordered.push_back({FItems[I], static_cast<int>(I) == Selected, TakeWindowData(static_cast<int>(I))});
        std::stable_sort(Ordered.begin(), Ordered.end(),
                         [](const TPlaced& A, const TPlaced& B) { return AnsiCompareText(A.Item.S, B.Item.S) < 0; });
        FItems.clear();
        int NewSelected = -1;
        for (size_t I = 0; I < Ordered.size(); ++I) {
            FItems.push_back(Ordered[I].Item);
            if (Ordered[I].Selected)
                NewSelected = static_cast<int>(I);
        }
        if (FControl->HandleAllocated()) {
            SendMessageA(FControl->Handle(), FMessages.ResetContent, 0, 0);
            FillWindow(FControl->Handle());
        } else {
            ForgetSelection();
        }
        for (size_t I = 0; I < Ordered.size(); ++I)
            GiveWindowData(static_cast<int>(I), Ordered[I].Data);
        SelectIndex(NewSelected);
    }

    // A descendant's value for an item while the control has no window; it moves with its
    // item as items are put in, taken out, replaced, exchanged and sorted in the meantime.
    intptr_t KeptData(int Index) const { return FKeptData[static_cast<size_t>(Index)]; }
    void SetKeptData(int Index, intptr_t Data) { FKeptData[static_cast<size_t>(Index)] = Data; }

    std::function<int()> CurrentIndex;
    std::function<void(int)> SelectIndex;

private:
    // The window's own data of an item (a descendant's, apart from the Objects kept here),
    // taken off it while the item is put in again, so that deleting it frees nothing; the
    // value kept for it while there is no window.
    LPARAM TakeWindowData(int Index)
    {
        if (!FControl->HandleAllocated())
            return std::exchange(FKeptData[static_cast<size_t>(Index)], 0);
        const HWND Wnd = FControl->Handle();
        const LPARAM Data = SendMessageA(Wnd, FMessages.GetItemData, static_cast<WPARAM>(Index), 0);
        SendMessageA(Wnd, FMessages.SetItemData, static_cast<WPARAM>(Index), 0);
        return Data;
    }
    void GiveWindowData(int Index, LPARAM Data)
    {
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), FMessages.SetItemData, static_cast<WPARAM>(Index), Data);
        else
            FKeptData[static_cast<size_t>(Index)] = Data;
    }
    // Items cleared or sorted without a window lose their selection, as they do in one.
    void ForgetSelection()
    {
        if (FSavedSelection)
            FSavedSelection->clear();
    }

    TWinControl* FControl;
    TListMessages FMessages;
    bool& FSorted;
    int& FItemIndex;
    std::vector<int>* FSavedSelection;
    std::vector<intptr_t> FKeptData;
};

namespace {
TOwnerDrawState ItemState(const DRAWITEMSTRUCT& Item)
{
    TOwnerDrawState State = OwnerDrawStateOf(Item.itemState);
    if (Item.itemState & ODS_COMBOBOXEDIT)
        State.Include(odComboBoxEdit);
    return State;
}

// An owner-drawn item of a list or combo box: Draw paints it in the colours of its state
// (a place without an item is only filled), then the focus rectangle goes round it.
void PaintOwnerDrawnItem(TControlCanvas* Canvas, TWinControl* Control, const DRAWITEMSTRUCT& Item,
                         const std::function<void(int Index, TRect Rect, TOwnerDrawState State)>& Draw)
{
    // The system draws the focused item once more as the window goes: a control being freed
    // (by the caller's OnDrawItem, say) hands that item to no handler.
    if (IsDestroying(Control))
        return;
    const TOwnerDrawState State = ItemState(Item);
    // The caller's OnDrawItem may free the control (its form, say), its canvas with it.
    const TCanvasOnDC OnDC(Canvas, Item.hDC, Control);
    SetItemColors(Canvas, Control, State);
    const TRect Rect{Item.rcItem.left, Item.rcItem.top, Item.rcItem.right, Item.rcItem.bottom};
    const int Index = static_cast<int>(Item.itemID);
    if (Index >= 0) {
        Draw(Index, Rect, State);
        if (OnDC.OwnerGone())
            return;
    } else {
        Canvas->FillRect(Rect);
    }
    if (State.Contains(odFocused) && !State.Contains(odNoFocusRect))
        DrawFocusRect(Item.hDC, &Item.rcItem);
}

// The default look of an item of a list or combo box: its text on the background.
void DrawItemText(TCanvas* Canvas, const TStrings* Items, int Index, const TRect& Rect)
{
    Canvas->FillRect(Rect);
    if (Index >= 0 && Index < Items->Count())
        Canvas->TextOut(Rect.Left + 2, Rect.Top, Items->Strings(Index));
}

// The id of the combo box's entry in the subclass chain of its edit and list parts.
constexpr UINT_PTR ComboChildSubclassId = 1;

// A part whose procedure is a wide one gets its messages through the subclass chain in
// wide form; the combo box works on the ANSI characters of the system's code page, so the
// typed characters of such a part are turned both ways.
bool IsWideCharMessage(HWND Wnd, UINT Msg)
{
    return (Msg == WM_CHAR || Msg == WM_SYSCHAR) && IsWindowUnicode(Wnd);
}

WPARAM AnsiChar(WPARAM Wide)
{
    const auto W = static_cast<wchar_t>(Wide);
    char A = 0;
    return WideCharToMultiByte(CP_ACP, 0, &W, 1, &A, 1, nullptr, nullptr) == 1 ? static_cast<uint8_t>(A) : Wide;
}

WPARAM WideChar(WPARAM Ansi)
{
    const auto A = static_cast<char>(Ansi);
    wchar_t W = 0;
    return MultiByteToWideChar(CP_ACP, 0, &A, 1, &W, 1) == 1 ? static_cast<WPARAM>(W) : Ansi;
}

LRESULT CALLBACK PassComboPartMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (IsWideCharMessage(Wnd, Msg) && WParam > 0x7F && WParam <= 0xFF)
        WParam = WideChar(WParam);
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}

// ---------------------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(new TListControlItems(this,
                                   {CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETITEMDATA, CB_SETITEMDATA},
                                   FSorted, FItemIndex)),
      FCanvas(New<TControlCanvas>())
{
    FItems->AfterConstruction();
    FItems->CurrentIndex = [this] { return ItemIndex(); };
    FItems->SelectIndex = [this](int Index) { SetItemIndex(Index); };
    FCanvas->SetControl(this);
    SetControlStyle({csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    TControl::SetAutoSize(true);
}

TCustomComboBox::~TCustomComboBox()
{
    FreeObject(FItems);
}

TStrings* TCustomComboBox::Items() const
{
    return FItems;
}

void TCustomComboBox::SetItems(TStrings* Value)
{
    FItems->Assign(Value);
}

void TCustomComboBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "COMBOBOX");
    Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT;
    switch (FStyle) {
    case csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
    }
    switch (FCharCase) {
    case ecNormal: break;
    case ecUpperCase: Params.Style |= CBS_UPPERCASE; break;
    case ecLowerCase: Params.Style |= CBS_LOWERCASE; break;
    }
    // The height a drop-down combo box is made with is the extent of its open list.
    if (FStyle != csSimple)
        Params.Height = Height() + DropDownExtent();
}

void TCustomComboBox::CreateWnd()
{
    // A box with an edit part keeps a text of no item; the window is made without it.
    const std::string Text = FText;
    IncludeControlState(csCreating);
    // A parent's handler that frees the box while its window is made ends the making with
    // the silent exception: the freed box is not touched on the way out.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        inherited::CreateWnd();
        FItems->FillWindow(FHandle);
        if (FItemIndex >= 0)
            SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
        else if ((FStyle == csDropDown || FStyle == csSimple) && !Text.empty())
            SetWindowTextA(FHandle, Text.c_str());
        SendMessageA(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
        if (FStyle == csOwnerDrawFixed) {
            SendMessageA(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), FItemHeight);
            SendMessageA(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
        }
        COMBOBOXINFO Info{};
        Info.cbSize = sizeof(Info);
        if (GetComboBoxInfo(FHandle, &Info)) {
            if (FStyle == csDropDown || FStyle == csSimple)
                FEditHandle = Info.hwndItem;
            FListHandle = Info.hwndList;
        }
        SubclassChild(FEditHandle);
        SubclassChild(FListHandle);
    } catch (...) {
        if (Alive())
            ExcludeControlState(csCreating);
        throw;
    }
    ExcludeControlState(csCreating);
}

void TCustomComboBox::DestroyWnd()
{
    FItemIndex = static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
    RestoreChild(FEditHandle);
    RestoreChild(FListHandle);
    FEditHandle = nullptr;
    FListHandle = nullptr;
    inherited::DestroyWnd();
}

void TCustomComboBox::SubclassChild(HWND Child)
{
    if (Child)
        SetWindowSubclass(Child, &TCustomComboBox::ChildProc, ComboChildSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void TCustomComboBox::RestoreChild(HWND Child)
{
    if (Child)
        RemoveWindowSubclass(Child, &TCustomComboBox::ChildProc, ComboChildSubclassId);
}

LRESULT CALLBACK TCustomComboBox::ChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                            DWORD_PTR RefData)
{
    if (Msg == WM_NCDESTROY) {
        RemoveWindowSubclass(Wnd, &TCustomComboBox::ChildProc, ComboChildSubclassId);
        return DefSubclassProc(Wnd, Msg, WParam, LParam);
    }
    auto* Combo = reinterpret_cast<TCustomComboBox*>(RefData);
    if (IsWideCharMessage(Wnd, Msg) && WParam > 0x7F)
        WParam = AnsiChar(WParam);
    TMessage Message{Msg, WParam, LParam, 0};
    CallGuarded([&] { Combo->ComboWndProc(Message, Wnd, &PassComboPartMessage); }, Combo);
    return Message.Result;
}

namespace {
bool IsKeyMessage(UINT Msg)
{
    return Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN || Msg == WM_CHAR || Msg == WM_KEYUP || Msg == WM_SYSKEYUP;
}
}  // namespace

// The key events fire for the first of the box's windows that gets a key: the platform hands
// some keys on from the box to its list or edit, and from the edit to the list, and such a
// copy is no new key.
bool TCustomComboBox::KeyHandled(TMessage& Message)
{
    if (FKeyDepth > 0)
        return false;
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return DoKeyDown(TWMKey{Message});
    case WM_CHAR: return DoKeyPress(TWMKey{Message});
    default: return DoKeyUp(TWMKey{Message});
    }
}

void TCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (!FocusMessagePasses(Message))
            return;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        if (KeyHandled(Message))
            return;
        const TRestoreWhileAlive Handing(FKeyDepth, FKeyDepth + 1, LifeWatch());
        Message.Result = CallWindowProcA(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    case WM_CONTEXTMENU:
        Message.Result = Perform(WM_CONTEXTMENU, reinterpret_cast<uintptr_t>(FHandle), Message.LParam);
        if (Message.Result != 0)
            return;
        break;
    case WM_LBUTTONDBLCLK:
        // The edit part tells no one of its double click, and it covers most of the box:
        // without this the box's double click would never come from there. (A drop-down list
        // box has no edit part: its first click opens the list, which takes the second, as
        // the platform's box does; no double click comes to the box.)
        if (ComboWnd == FEditHandle) {
            const TLifeFlag::TWatch Alive = LifeWatch();
            Message.Result = CallWindowProcA(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
            if (Alive() && ControlStyle().Contains(csDoubleClicks))
                DblClick();
            return;
        }
        break;
    case WM_MOUSEWHEEL:
        // The notch turned over the focused edit part is the box's: the edit would spend it
        // on scrolling its one line, so neither the box nor its form would ever hear it.
        if (ComboWnd == FEditHandle) {
            Message.Result = SendMessageA(FHandle, Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        break;
    default: break;
    }
    Message.Result = CallWindowProcA(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
}

bool TCustomComboBox::CanAutoSize(int&, int& NewHeight)
{
    // A simple box shows its list below its edit, as tall as the box is made.
    if (FStyle == csSimple)
        return false;
    if (HandleAllocated()) {
        RECT R;
        GetWindowRect(FHandle, &R);
        NewHeight = R.bottom - R.top;
        return true;
    }
    NewHeight = (IsOwnerDraw() ? FItemHeight : FontHeight(Font())) + 8;
    return true;
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RecreateWnd();
}

int TCustomComboBox::ItemIndex()
{
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
    return FItemIndex;
}

void TCustomComboBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    if (HandleAllocated()) {
        SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
        return;
    }
    FItemIndex = Value;
    if (FStyle != csDropDown && FStyle != csSimple)
        FText = Value >= 0 ? FItems->Strings(Value) : std::string();
    else if (Value >= 0)
        FText = FItems->Strings(Value);
}

void TCustomComboBox::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    FSorted = Value;
    if (Value)
        FItems->Sort();
}

void TCustomComboBox::SetDropDownCount(int Value)
{
    if (FDropDownCount == Value)
        return;
    FDropDownCount = std::max(Value, 1);
    if (HandleAllocated() && FStyle != csSimple) {
        TFlagGuard Resizing(FOwnResize);
        SetWindowPos(FHandle, nullptr, 0, 0, Width(), Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TCustomComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFlagGuard Resizing(FOwnResize);
    inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

int TCustomComboBox::DropDownExtent()
{
    return ItemHeight() * std::max(FDropDownCount, 1) + 2;
}

bool TCustomComboBox::DroppedDown()
{
    return HandleAllocated() && SendMessageA(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool Value)
{
    if (FStyle != csSimple)
        SendMessageA(Handle(), CB_SHOWDROPDOWN, Value ? TRUE : FALSE, 0);
}

int TCustomComboBox::ItemHeight()
{
    if (IsOwnerDraw() || !HandleAllocated())
        return FItemHeight;
    return static_cast<int>(SendMessageA(FHandle, CB_GETITEMHEIGHT, 0, 0));
}

void TCustomComboBox::SetItemHeight(int Value)
{
    if (Value <= 0 || FItemHeight == Value)
        return;
    FItemHeight = Value;
    if (IsOwnerDraw())
        RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int Value)
{
    FMaxLength = std::max(Value, 0);
    if (HandleAllocated())
        SendMessageA(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomComboBox::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    RecreateWnd();
}

int TCustomComboBox::SelStart()
{
    if (!HandleAllocated())
        return 0;
    DWORD Start = 0;
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start), 0);
    return static_cast<int>(Start);
}

void TCustomComboBox::SetSelStart(int Value)
{
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TCustomComboBox::SelLength()
{
    if (!HandleAllocated())
        return 0;
    DWORD Start = 0;
    DWORD End = 0;
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return static_cast<int>(End - Start);
}

void TCustomComboBox::SetSelLength(int Value)
{
    const int Start = SelStart();
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Start, Start + Value));
}

void TCustomComboBox::SelectAll()
{
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void TCustomComboBox::Clear()
{
    FItems->Clear();
    SetText("");
}

void TCustomComboBox::AddItem(const std::string& Item, TObject* AObject)
{
    FItems->AddObject(Item, AObject);
}

bool TCustomComboBox::Focused()
{
    if (!HandleAllocated())
        return false;
    HWND Focus = GetFocus();
    return Focus && (Focus == FHandle || Focus == FEditHandle || Focus == FListHandle);
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    DrawItemText(FCanvas.get(), FItems, Index, Rect);
}

void TCustomComboBox::MeasureItem(int Index, int& Height)
{
    Fire(OnMeasureItem, this, Index, Height);
}

void TCustomComboBox::Change()
{
    Fire(OnChange, this);
}

void TCustomComboBox::Select()
{
    // The handler may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnSelect, this);
    if (Alive())
        Change();
}

void TCustomComboBox::DropDown()
{
    Fire(OnDropDown, this);
}

void TCustomComboBox::CloseUp()
{
    Fire(OnCloseUp, this);
}

void TCustomComboBox::CNCommand(TMessage& Message)
{
    if (ControlState().Contains(csCreating))
        return;
    // The handlers may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (TWMCommand{Message}.NotifyCode()) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN:
        FDroppedDown = true;
        DropDown();
        break;
    case CBN_CLOSEUP:
        FDroppedDown = false;
        CloseUp();
        if (Alive())
            Perform(CN_DROPDOWNCLOSED, 0, 0);
        break;
    case CBN_SELCHANGE: {
        const int Index = ItemIndex();
        // The edit part shows the new item only after this notification.
        if (Index >= 0 && (FStyle == csDropDown || FStyle == csSimple))
            SetWindowTextA(FHandle, FItems->Strings(Index).c_str());
        Click();
        if (Alive())
            Select();
        break;
    }
    default: break;
    }
}

void TCustomComboBox::CNDrawItem(TMessage& Message)
{
    PaintOwnerDrawnItem(FCanvas.get(), this, *TWMDrawItem{Message}.DrawItemStruct(),
                        [this](int Index, TRect Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    Message.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TMessage& Message)
{
    auto& Item = *TWMMeasureItem{Message}.MeasureItemStruct();
    int Height = FItemHeight;
    const int Index = static_cast<int>(Item.itemID);
    if (FStyle == csOwnerDrawVariable && Index >= 0)
        MeasureItem(Index, Height);
    Item.itemHeight = static_cast<UINT>(std::max(Height, 1));
    Message.Result = 1;
}

void TCustomComboBox::Dispatch(TMessage& Message)
{
    if (IsKeyMessage(Message.Msg)) {
        if (FKeyDepth > 0) {
            DefaultHandler(Message);
            return;
        }
        const TRestoreWhileAlive Handing(FKeyDepth, FKeyDepth + 1, LifeWatch());
        inherited::Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC DC = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
        SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Brush()->Color())));
        Message.Result = reinterpret_cast<intptr_t>(Brush()->Handle());
        break;
    }
    case WM_WINDOWPOSCHANGING: {
        WINDOWPOS* Pos = TWMWindowPosMsg{Message}.WindowPos();
        // The platform takes the window height of a drop-down combo box as its closed
        // height and its open extent; it then sets the closed height itself, a resize that
        // must stay as it is. Only the control's own resize gets the extent added, to the
        // closed height the platform keeps.
        FExtentShown = 0;
        if (std::exchange(FOwnResize, false) && FStyle != csSimple && !(Pos->flags & SWP_NOSIZE)) {
            RECT Closed;
            GetWindowRect(FHandle, &Closed);
            FExtentShown = DropDownExtent();
            Pos->cy = Closed.bottom - Closed.top + FExtentShown;
        }
        inherited::Dispatch(Message);
        break;
    }
    case WM_WINDOWPOSCHANGED:
        FExtentShown = 0;
        inherited::Dispatch(Message);
        break;
    case WM_ERASEBKGND: {
        // Erased while the window stands as tall as its list (its own resize, before the
        // change is done), the box would fill its parent below the closed box, where the
        // system, shrinking the window back without a redraw, leaves that fill on the screen.
        if (FExtentShown == 0) {
            inherited::Dispatch(Message);
            break;
        }
        RECT R;
        ::GetClientRect(FHandle, &R);
        R.bottom = std::max(R.top, R.bottom - FExtentShown);
        TWMEraseBkgnd Erase{Message};
        FillRect(Erase.DC(), &R, Brush()->Handle());
        Erase.SetResult(1);
        break;
    }
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        AdjustSize();
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(new TListControlItems(this,
                                   {LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETITEMDATA, LB_SETITEMDATA},
                                   FSorted, FItemIndex, &FSavedSelection)),
      FCanvas(New<TControlCanvas>())
{
    FItems->AfterConstruction();
    FItems->CurrentIndex = [this] { return ItemIndex(); };
    FItems->SelectIndex = [this](int Index) { SetItemIndex(Index); };
    FCanvas->SetControl(this);
    SetControlStyle({csSetCaption, csDoubleClicks, csOpaque});
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
}

TCustomListBox::~TCustomListBox()
{
    FreeObject(FItems);
}

TStrings* TCustomListBox::Items() const
{
    return FItems;
}

void TCustomListBox::SetItems(TStrings* Value)
{
    FItems->Assign(Value);
}

int TCustomListBox::Count() const
{
    return FItems->Count();
}

void TCustomListBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "LISTBOX");
    Params.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
    if (!FIntegralHeight)
        Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (FMultiSelect)
        Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    switch (FStyle) {
    case lbStandard: break;
    case lbOwnerDrawFixed: Params.Style |= LBS_OWNERDRAWFIXED; break;
    case lbOwnerDrawVariable: Params.Style |= LBS_OWNERDRAWVARIABLE; break;
    }
    if (FBorderStyle == bsSingle)
        Params.Style |= ClientEdgeStyle(Ctl3D(), Params);
}

void TCustomListBox::CreateWnd()
{
    IncludeControlState(csCreating);
    // As the combo box's: the making may end with the list freed.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        inherited::CreateWnd();
        FItems->FillWindow(FHandle);
        if (FStyle == lbOwnerDrawFixed)
            SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
        // An item chosen while there was no window shows, as choosing it in one scrolls it
        // into view from the list's scroll place; otherwise the list keeps that place.
        const bool ShowChosen = std::exchange(FChosenWithoutWindow, false);
        if (ShowChosen)
            SendMessageA(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FTopIndex), 0);
        if (FMultiSelect) {
            // Every item in one message: a list may show a great many.
            if (!FSavedSelection.empty() && static_cast<int>(FSavedSelection.size()) == ItemCount())
                SendMessageA(FHandle, LB_SETSEL, TRUE, -1);
            else
                for (int Index : FSavedSelection)
                    SendMessageA(FHandle, LB_SETSEL, TRUE, Index);
            if (FItemIndex >= 0)
                SendMessageA(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(FItemIndex), FALSE);
        } else if (FItemIndex >= 0) {
            SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
        }
        if (!ShowChosen)
            SendMessageA(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FTopIndex), 0);
        for (int I = 0; I < Count(); ++I)
            if (const intptr_t Kept = FItems->KeptData(I)) {
                FItems->SetKeptData(I, 0);
                RestoreItemData(I, Kept);
            }
    } catch (...) {
        if (Alive())
            ExcludeControlState(csCreating);
        throw;
    }
    ExcludeControlState(csCreating);
    FSavedSelection.clear();
}

void TCustomListBox::DestroyWnd()
{
    FItemIndex = ItemIndex();
    FTopIndex = TopIndex();
    FSavedSelection.clear();
    if (FMultiSelect)
        FSavedSelection = WindowSelection();
    KeepItemsData();
    inherited::DestroyWnd();
}

void TCustomListBox::KeepItemsData()
{
    for (int I = 0; I < Count(); ++I)
        FItems->SetKeptData(I, KeepItemData(I));
}

intptr_t TCustomListBox::KeptItemData(int Index) const
{
    return FItems->KeptData(Index);
}

std::vector<int> TCustomListBox::WindowSelection()
{
    const LRESULT Selected = SendMessageA(FHandle, LB_GETSELCOUNT, 0, 0);
    // A window made for single selection, while multiple selection is being switched on.
    if (Selected == LB_ERR) {
        const int Index = static_cast<int>(SendMessageA(FHandle, LB_GETCURSEL, 0, 0));
        return Index >= 0 ? std::vector<int>{Index} : std::vector<int>{};
    }
    std::vector<int> Indexes(static_cast<size_t>(Selected));
    if (!Indexes.empty())
        SendMessageA(FHandle, LB_GETSELITEMS, static_cast<WPARAM>(Selected), reinterpret_cast<LPARAM>(Indexes.data()));
    return Indexes;
}

void TCustomListBox::SetStyle(TListBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RecreateWnd();
}

int TCustomListBox::ItemIndex()
{
    if (!HandleAllocated())
        return FItemIndex;
    const UINT Msg = FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL;
    return static_cast<int>(SendMessageA(FHandle, Msg, 0, 0));
}

void TCustomListBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= ItemCount())
        Value = -1;
    if (!HandleAllocated()) {
        FItemIndex = Value;
        FChosenWithoutWindow = Value >= 0;
        return;
    }
    if (FMultiSelect)
        SendMessageA(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(Value), FALSE);
    else
        SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TCustomListBox::SetMultiSelect(bool Value)
{
    if (FMultiSelect == Value)
        return;
    FMultiSelect = Value;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value)
{
    if (FExtendedSelect == Value)
        return;
    FExtendedSelect = Value;
    RecreateWnd();
}

bool TCustomListBox::Selected(int Index)
{
    if (Index < 0 || Index >= ItemCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    if (!HandleAllocated()) {
        if (FMultiSelect)
            return std::find(FSavedSelection.begin(), FSavedSelection.end(), Index) != FSavedSelection.end();
        return FItemIndex == Index;
    }
    return SendMessageA(FHandle, LB_GETSEL, static_cast<WPARAM>(Index), 0) > 0;
}

void TCustomListBox::SetSelected(int Index, bool Value)
{
    if (Index < 0 || Index >= ItemCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    if (!FMultiSelect) {
        if (Value)
            SetItemIndex(Index);
        else if (ItemIndex() == Index)
            SetItemIndex(-1);
        return;
    }
    if (HandleAllocated()) {
        SendMessageA(FHandle, LB_SETSEL, Value ? TRUE : FALSE, Index);
        return;
    }
    auto It = std::find(FSavedSelection.begin(), FSavedSelection.end(), Index);
    if (Value && It == FSavedSelection.end())
        FSavedSelection.push_back(Index);
    else if (!Value && It != FSavedSelection.end())
        FSavedSelection.erase(It);
}

int TCustomListBox::SelCount()
{
    if (!FMultiSelect)
        return ItemIndex() >= 0 ? 1 : 0;
    if (!HandleAllocated())
        return static_cast<int>(FSavedSelection.size());
    return static_cast<int>(SendMessageA(FHandle, LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    FSorted = Value;
    if (Value)
        FItems->Sort();
}

int TCustomListBox::ItemHeight()
{
    if (FStyle != lbStandard || !HandleAllocated())
        return FItemHeight;
    return static_cast<int>(SendMessageA(FHandle, LB_GETITEMHEIGHT, 0, 0));
}

void TCustomListBox::SetItemHeight(int Value)
{
    if (Value <= 0 || FItemHeight == Value)
        return;
    FItemHeight = Value;
    if (FStyle != lbStandard)
        RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool Value)
{
    if (FIntegralHeight == Value)
        return;
    FIntegralHeight = Value;
    RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

int TCustomListBox::TopIndex()
{
    if (!HandleAllocated())
        return FTopIndex;
    return static_cast<int>(SendMessageA(FHandle, LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int Value)
{
    FTopIndex = std::max(Value, 0);
    FChosenWithoutWindow = false;
    if (HandleAllocated())
        SendMessageA(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FTopIndex), 0);
}

TRect TCustomListBox::ItemRect(int Index)
{
    RECT R{0, 0, 0, 0};
    if (Index >= 0 && Index < ItemCount()) {
        SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    } else if (Index == ItemCount()) {
        // The place a new last item would take.
        const int Height = ItemHeight();
        RECT Last{0, 0, ClientWidth(), 0};
        if (ItemCount() > 0)
            SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(ItemCount() - 1),
                         reinterpret_cast<LPARAM>(&Last));
        R = {Last.left, Last.bottom, Last.right, Last.bottom + Height};
    }
    return {R.left, R.top, R.right, R.bottom};
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing)
{
    const TRect Client = ClientRect();
    if (PtInRect(Client, Pos))
        for (int Index = TopIndex(); Index < ItemCount(); ++Index) {
            const TRect R = ItemRect(Index);
            if (R.Top > Client.Bottom)
                break;
            if (PtInRect(R, Pos))
                return Index;
        }
    return Existing ? -1 : ItemCount();
}

void TCustomListBox::Clear()
{
    FItems->Clear();
    FSavedSelection.clear();
}

void TCustomListBox::ClearSelection()
{
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    SelectEvery(false);
}

void TCustomListBox::SelectAll()
{
    if (FMultiSelect)
        SelectEvery(true);
}

void TCustomListBox::SelectEvery(bool Value)
{
    if (HandleAllocated()) {
        SendMessageA(FHandle, LB_SETSEL, Value ? TRUE : FALSE, -1);
        return;
    }
    FSavedSelection.clear();
    if (Value)
        for (int I = 0; I < ItemCount(); ++I)
            FSavedSelection.push_back(I);
}

void TCustomListBox::DeleteSelected()
{
    if (FMultiSelect) {
        FItems->BeginUpdate();
        for (int I = Count() - 1; I >= 0; --I)
            if (Selected(I))
                FItems->Delete(I);
        FItems->EndUpdate();
        return;
    }
    const int Index = ItemIndex();
    if (Index < 0)
        return;
    FItems->Delete(Index);
    if (Count() > 0)
        SetItemIndex(std::min(Index, Count() - 1));
}

void TCustomListBox::AddItem(const std::string& Item, TObject* AObject)
{
    FItems->AddObject(Item, AObject);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    DrawItemText(FCanvas.get(), FItems, Index, Rect);
}

void TCustomListBox::MeasureItem(int Index, int& Height)
{
    Fire(OnMeasureItem, this, Index, Height);
}

void TCustomListBox::CNCommand(TMessage& Message)
{
    if (ControlState().Contains(csCreating))
        return;
    switch (TWMCommand{Message}.NotifyCode()) {
    case LBN_SELCHANGE: Click(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
    }
}

void TCustomListBox::CNDrawItem(TMessage& Message)
{
    PaintOwnerDrawnItem(FCanvas.get(), this, *TWMDrawItem{Message}.DrawItemStruct(),
                        [this](int Index, TRect Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    Message.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& Message)
{
    auto& Item = *TWMMeasureItem{Message}.MeasureItemStruct();
    int Height = FItemHeight;
    if (FStyle == lbOwnerDrawVariable)
        MeasureItem(static_cast<int>(Item.itemID), Height);
    Item.itemHeight = static_cast<UINT>(std::max(Height, 1));
    Message.Result = 1;
}

void TCustomListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    default: inherited::Dispatch(Message);
    }
}
