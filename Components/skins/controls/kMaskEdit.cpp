#include "Components/skins/controls/kMaskEdit.h"

#include <optional>
#include <string>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "platform/ControlMessages.h"
#include "platform/ui/DCLayout.h"

TkMaskEdit::TkMaskEdit(TComponent* AOwner)
    : TMaskEdit(AOwner), FSkin(this, {.Kind = ckEdit, .Section = "EDIT", .CacheBmp = true, .BoundLabel = true})
{
    // The edit's name is no text for it.
    ExcludeControlStyle(csSetCaption);
}

TkMaskEdit::~TkMaskEdit() = default;

void TkMaskEdit::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkMaskEdit::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkMaskEdit::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    FSkin.ParentChanged();
}

void TkMaskEdit::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

void TkMaskEdit::Change()
{
    if (ComponentState().Contains(csLoading))
        return;
    inherited::Change();
}

bool TkMaskEdit::HandleOwnSkinCommand(TMessage& Message)
{
    if (FSkin.EndsParentUpdate(Message)) {
        if (HandleAllocated()) {
            InvalidateRect(Handle(), nullptr, TRUE);
            SendMessageA(Handle(), WM_NCPAINT, 1, 0);
        }
        return true;
    }
    return FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
        if (Command == SMC_REMOVESKIN)
            Invalidate();
        if (Command == SMC_REFRESH && HandleAllocated()) {
            SendMessageA(Handle(), WM_NCPAINT, 1, 0);
            Repaint();
        }
    });
}

void TkMaskEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    // A handler of the message (a key's, a click's) may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (SkinData()->Skinned() && ControlIsReady(this))
        SkinnedWndProc(Message);
    else
        inherited::WndProc(Message);
    if (Alive())
        FSkin.MessageHandled(Message);
}

void TkMaskEdit::SkinnedWndProc(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case WM_PAINT:
        // While a form animation runs, only its own DC is painted into; the window's
        // update is taken without a picture.
        if (!PaintsInto(TWMPaint{Message}.DC())) {
            TPaintSession Nothing(Handle());
            NoteHeldBackPaint(Handle());
            return;
        }
        if (Data->ControlIsActive()) {
            inherited::WndProc(Message);
            PaintBorderFromCache(nullptr);
        } else {
            PaintSkinned(TWMPaint{Message}.DC());
        }
        return;
    case WM_ERASEBKGND:
    case CN_DRAWITEM:
        if (FormAnimationRunning) {
            NoteHeldBackPaint(Handle());
            return;
        }
        Data->Updating = Data->IsUpdating();
        if (!Data->Updating)
            inherited::WndProc(Message);
        return;
    case WM_NCPAINT:
        if (FormAnimationRunning) {
            NoteHeldBackPaint(Handle());
            return;
        }
        Data->Updating = Data->IsUpdating();
        if (!Data->Updating)
            PaintBorderFromCache(nullptr);
        return;
    case WM_PRINT:
    case WM_PRINTCLIENT: PrintSkinned(Message); return;
    case WM_SETTEXT:
        if (HasState(this, csDesigning))
            Data->BGChanged = true;
        break;
    case CM_COLORCHANGED:
    case CM_CHANGED: Data->BGChanged = true; break;
    // The platform's edit tells a new text (set, cleared, given a mask's literals) by EN_CHANGE
    // alone, and shows another password character without telling: the image takes either,
    // else it would show the old text until the edit was next focused or hot.
    case CN_COMMAND:
        if (TWMCommand{Message}.NotifyCode() == EN_CHANGE)
            Data->BGChanged = true;
        break;
    case EM_SETPASSWORDCHAR: Data->BGChanged = true; break;
    // A caret moved from code (SelStart, SelLength, SelectAll, another program's message)
    // scrolls the platform's edit to it, focused or not, telling nobody: the image shows the
    // text from where the edit then stands (see PaintTextToCache).
    case EM_SETSEL: Data->BGChanged = true; break;
    }
    if (CommonWndProc(Message, Data))
        return;
    // The focus's event that the platform's handling runs (OnEnter) may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive())
        return;
    switch (Message.Msg) {
    case WM_SETFOCUS: Invalidate(); break;
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED: Data->Invalidate(); break;
    }
}

// The print gives what the screen shows: the cached image, or while the edit is active its
// frame around the platform's edit, which shows the text then; each laid out as the window's
// own DCs lay them. The print takes no paint of the window's own (PaintSkinned begins one),
// which would leave a pending update undone.
void TkMaskEdit::PrintSkinned(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    Data->Updating = false;
    if ((Data->BGChanged && !PrepareCache()) || !FillAllCorners(Data, ActiveState()))
        return;
    HDC Cache = Data->CacheBmp->Canvas()->Handle();
    const TRect Client = GetClientRectInWindow(Handle());
    // The frame strips laid out as the window, then the client in a picture of its own laid out
    // as the window.
    PrintFrameAndClient(
        Handle(), Message,
        [&](HDC DC) {
            DrawAsWindow(DC, [&](HDC Laid) {
                BitBltBorderStrips(Laid, 0, 0, Width(), Height(), Cache, 0, 0, FrameWidth());
            });
        },
        [&](HDC DC) {
            DrawLaidOutAsWindow(Handle(), DC, Client.Width(), Client.Height(),
                                [&](HDC Laid) { PrintClient(Laid, Message); });
        });
}

void TkMaskEdit::PrintClient(HDC DC, TMessage& Message)
{
    if (!SkinData()->ControlIsActive()) {
        const TRect Client = GetClientRectInWindow(Handle());
        BitBlt(DC, 0, 0, Client.Width(), Client.Height(), SkinData()->CacheBmp->Canvas()->Handle(), Client.Left,
               Client.Top, SRCCOPY);
        return;
    }
    TMessage Print{WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), TWMPrint{Message}.Flags() | PRF_CLIENT, 0};
    inherited::WndProc(Print);
    if (!EdgesFromCache())
        return;
    // The screen lays the image's edges over the window after the platform painted the client:
    // where the window has no frame of its own (a flat edit, a borderless combo edit) they
    // cover the client's edge, and so they do here.
    const TRect Client = GetClientRectInWindow(Handle());
    const TSavedDC Saved(DC);
    IntersectClipRect(DC, 0, 0, Client.Width(), Client.Height());
    BitBltBorderStrips(DC, -Client.Left, -Client.Top, Width(), Height(), SkinData()->CacheBmp->Canvas()->Handle(), 0, 0,
                       2);
}

bool TkMaskEdit::LaidOutRightToLeft()
{
    return HandleAllocated() && IsMirroredWindow(Handle());
}

// On a window laid out right to left the platform's edit writes a text it shows whole a column
// nearer the window's left edge than the mirror of its place, where the image (mirrored as a
// picture) would show it: such a text goes a column further into the image, to stand still as
// the edit goes hot. A text that R cuts is placed by the letters shown, which stand where the
// edit shows them.
void TkMaskEdit::WriteEditText(const std::string& Text, TRect R, uint32_t Flags, bool Enabled, int State)
{
    TBitmap* Cache = SkinData()->CacheBmp.get();
    const bool Mirrored = LaidOutRightToLeft();
    if (Mirrored && R.Left >= 0 && CanvasTextWidth(Cache->Canvas(), Text) <= R.Right - R.Left)
        OffsetRect(R, 1, 0);
    WriteCachedControlText(Cache, Mirrored, Text, Enabled, R, Flags, SkinData(), State);
}

// The edit is asked where each piece stands, rather than the text writer left to align it:
// the two lay a tab out to other stops, the one-line edit of a password places its characters
// by the text they stand for (a tab taking a room of its own, a right margin of its own) and
// centres them in a mirrored window rounded the other way, and on a mirrored window the
// one-line edit shows the pieces in the window's reading order, the first at the right.
void TkMaskEdit::WriteAtEditPlaces(const std::string& Text, size_t First, const TRect& R, uint32_t Flags, bool Enabled,
                                   int State)
{
    const TRect Client = GetClientRectInWindow(Handle());
    // A piece the edit scrolled or cut shows only inside the text's room, as there.
    HDC DC = SkinData()->CacheBmp->Canvas()->Handle();
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    size_t Start = 0;
    while (Start <= Text.size()) {
        size_t End = Start;
        while (End < Text.size() && static_cast<unsigned char>(Text[End]) >= 0x20)
            ++End;
        if (End > Start) {
            const LRESULT At = SendMessageA(Handle(), EM_POSFROMCHAR, First + Start, 0);
            WriteEditText(Text.substr(Start, End - Start),
                          Rect(Client.Left + static_cast<short>(LOWORD(At)),
                               Client.Top + static_cast<short>(HIWORD(At)), R.Right, R.Bottom),
                          Flags & ~uint32_t(DT_EXPANDTABS | DT_RIGHT | DT_CENTER), Enabled, State);
        }
        Start = End + 1;
    }
    RestoreDC(DC, Saved);
}

void TkMaskEdit::DrawAsWindow(HDC Given, const std::function<void(HDC)>& Draw)
{
    const TOwnDC Own(Handle(), !Given, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
    DrawLaidOutAsWindow(Handle(), Given ? Given : Own.DC(), Width(), Height(), Draw);
}

int TkMaskEdit::FrameWidth() const
{
    if (BorderStyle() == bsNone)
        return 0;
    return Ctl3D() ? 3 : 2;
}

int TkMaskEdit::ActiveState()
{
    return SkinData()->ControlIsActive() ? 1 : 0;
}

bool TkMaskEdit::PaintsInto(HDC DC) const
{
    return !FormAnimationRunning || (DC && DC == FormAnimationDC);
}

bool TkMaskEdit::PaintSkinned(HDC DC)
{
    if (!PaintsInto(DC)) {
        NoteHeldBackPaint(Handle());
        return true;
    }
    TkCommonData* Data = SkinData();
    // Each scope ends with the painting, also when a step fails. A failure (a bitmap the
    // system refuses) is not the edit's to report or to hide: it goes on, as from any
    // control's message, to the window procedure's entry, which hands it to the
    // application's handler.
    std::optional<TPaintSession> Painting;
    if (!FormAnimationRunning)
        Painting.emplace(Handle());
    Data->Updating = Data->IsUpdating();
    if (!Data->Updating) {
        if (Data->PartlyPainted || (Parent() && QuerySkinCommand(Parent(), SMC_GETPARTLYPAINTED) != 0))
            Data->BGChanged = true;
        const TRect Inside = Parent() ? Parent()->ClientRect() : BoundsRect();
        const TRect Bounds = BoundsRect();
        Data->PartlyPainted = Bounds.Left < Inside.Left || Bounds.Top < Inside.Top || Bounds.Right > Inside.Right ||
                              Bounds.Bottom > Inside.Bottom;
        if ((Data->BGChanged && !PrepareCache()) || !FillAllCorners(Data, ActiveState()))
            return false;
        HDC Cache = Data->CacheBmp->Canvas()->Handle();
        DrawAsWindow(DC, [&](HDC Laid) { BitBlt(Laid, 0, 0, Width(), Height(), Cache, 0, 0, SRCCOPY); });
    }
    return true;
}

void TkMaskEdit::PaintBorderFromCache(HDC DC)
{
    if (EdgesFromCache())
        CopyBorderFromCache(DC);
}

bool TkMaskEdit::EdgesFromCache() const
{
    return BorderStyle() != bsNone;
}

void TkMaskEdit::CopyBorderFromCache(HDC DC)
{
    TkCommonData* Data = SkinData();
    if (!Parent() || !Visible() || !Parent()->Visible() || ControlState().Contains(csCreating) || Data->IsUpdating() ||
        !PaintsInto(DC))
        return;
    if ((Data->BGChanged && !PrepareCache()) || !FillAllCorners(Data, ActiveState()))
        return;
    HDC Cache = Data->CacheBmp->Canvas()->Handle();
    DrawAsWindow(DC, [&](HDC Laid) { BitBltBorderStrips(Laid, 0, 0, Width(), Height(), Cache, 0, 0, 2); });
}

bool TkMaskEdit::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    const TRect Whole = Rect(0, 0, Width(), Height());
    if (!Data->Skinned()) {
        FillDC(Cache->Canvas()->Handle(), Whole, Color());
        PaintTextToCache();
        return true;
    }
    TskCacheInfo CI;
    if (!Data->GetParentCacheInfo(CI))
        return false;
    const TPoint Offset{Left(), Top()};
    if (BorderStyle() == bsSingle)
        PaintControlItem(Data, CI, true, ActiveState(), Whole, Offset, Cache, true);
    else
        PaintControlBg(Data, CI, ActiveState(), Whole, Offset, Cache);
    PaintTextToCache();
    if (!Enabled())
        PaintDisabledLook(Cache, DisabledKind(), Parent(), CI, Offset);
    Data->BGChanged = false;
    return true;
}

size_t TkMaskEdit::FirstShownChar(size_t Length)
{
    if (!HandleAllocated())
        return 0;
    RECT Format{};
    SendMessageA(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Format));
    for (size_t Index = 0; Index < Length; ++Index) {
        const LRESULT Pos = SendMessageA(Handle(), EM_POSFROMCHAR, Index, 0);
        if (Pos == -1)
            return 0;
        if (static_cast<short>(LOWORD(Pos)) >= Format.left)
            return Index;
    }
    return 0;
}

void TkMaskEdit::PaintTextToCache()
{
    std::string Shown = EditText();
    const uint32_t Aligned = DrawTextFlagsFor(this, taLeftJustify);
    // A text longer than the edit shows from the character the platform's edit scrolled to,
    // which it keeps once it lost the focus: the image starts there too, else the text would
    // jump as the edit became active. Only a left-aligned text reading left to right is
    // scrolled so; on a window laid out right to left the edit shows it from its start again
    // once the focus left (see below).
    size_t First = 0;
    if (!(Aligned & (DT_RIGHT | DT_CENTER | DT_RTLREADING)) && !LaidOutRightToLeft()) {
        First = FirstShownChar(Shown.size());
        Shown.erase(0, First);
    }
    // The text's pieces between its control characters, for the edit to place.
    const std::string Pieces = PasswordChar() != 0 ? std::string(Shown.size(), PasswordChar()) : Shown;
    if (PasswordChar() != 0) {
        Shown.assign(Shown.size(), PasswordChar());
    } else {
        // The platform's one-line edit shows its control characters (tabs, line breaks) as
        // nothing, in one line: drawn, they would break the image's text into lines (the
        // first alone showing) or show as bars, and the text would change as the edit
        // became active.
        std::erase_if(Shown, [](char Ch) { return static_cast<unsigned char>(Ch) < 0x20; });
    }
    if (Shown.empty())
        return;
    TBitmap* Cache = SkinData()->CacheBmp.get();
    TCanvas* C = Cache->Canvas();
    C->SetFont(Font());
    const int FW = FrameWidth();
    const TRect R = Rect(FW, FW, Width() - FW, FW + CanvasTextHeight(C, Shown) + 2);
    // The platform's edit, which shows the text while the edit is focused or hot, aligns it
    // by the reading order: the image does too (also for a plain text), else the text would
    // jump from one side to the other as the state changes. A window laid out right to left
    // shows the image mirrored, and that edit its text at the mirror place: the text goes
    // in as its mirror image, to read there.
    // A text wider than the edit and aligned to the left shows its start there, as the edit
    // does.
    const uint32_t Flags = PasswordChar() != 0
                               ? Aligned | DT_NOPREFIX
                               : (Aligned & ~uint32_t(DT_VCENTER | DT_EXPANDTABS)) | DT_NOPREFIX | DT_EXTERNALLEADING;
    // On a mirrored window the edit shows a text's pieces between control characters in the
    // window's reading order, the first at the right.
    if (HandleAllocated() && (PasswordChar() != 0 || Pieces.size() != Shown.size())) {
        WriteAtEditPlaces(Pieces, First, R, Flags, true, ActiveState());
        return;
    }
    WriteEditText(Shown, R, Flags, true, ActiveState());
}
