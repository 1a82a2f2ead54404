// The skinned masked edit: the platform's masked edit with its skin state (kind ckEdit,
// section "EDIT") and a bound caption label. It answers the skin commands of its own
// skin manager and tells every sender that it is skin-aware. Without a skin it is the
// platform's edit; while its skin manager holds its section it shows a cached image of
// the section's item in its state (1 while focused or hot) with the text over it, and
// while active only its frame comes from that image, the platform edit showing the text.
//
// The octet edits of the Set IP dialog are such edits:
//
//   auto* Octet = New<TkMaskEdit>(Form);
//   Octet->SetParent(Form);
//   Octet->SetEditMask("999;1;_");
//   Octet->SetMaxLength(3);
#pragma once

#include <functional>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/stdctrls/Mask.h"

class TkMaskEdit : public TMaskEdit {
    TARN_CLASS(TkMaskEdit, TMaskEdit)
public:
    explicit TkMaskEdit(TComponent* AOwner);
    ~TkMaskEdit() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;
    // Skinned: its frame too.
    void PaintTo(HDC DC, int X, int Y) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkBoundLabel* BoundLabel() const { return FSkin.BoundLabel(); }
    // How a skinned image shows that the edit is disabled.
    TkDisabledKind DisabledKind() const { return FSkin.DisabledKind(); }
    void SetDisabledKind(TkDisabledKind Value) { FSkin.SetDisabledKind(Value); }

    // 0 without a border, 3 with Ctl3D, else 2.
    int FrameWidth() const;

protected:
    void WndProc(TMessage& Message) override;
    // Nothing while the edit is being built; then the platform's (OnChange).
    void Change() override;

    // The formatting rectangle of the text; nothing here.
    virtual void UpdateEditRect() {}
    // The frame strips of the cached image into DC (the window's DC when nil).
    virtual void PaintBorderFromCache(HDC DC);
    // The strips of width 2 whatever the border style, when the edit is shown and not updating.
    void CopyBorderFromCache(HDC DC);
    // The image's edges lie over the window of the active edit (see PaintBorderFromCache):
    // with a border.
    virtual bool EdgesFromCache() const;
    virtual void PaintTextToCache();
    // The whole cached image into DC (the window's DC when nil); false when the edit went
    // meanwhile (see PrepareCache).
    virtual bool PaintSkinned(HDC DC);
    // The window is laid out right to left: its own DC shows the mirror image of a picture.
    bool LaidOutRightToLeft();
    // Text into R of the cached image with Flags, where the platform's edit shows it: on a
    // window laid out right to left a text shown whole goes a column further in.
    void WriteEditText(const std::string& Text, TRect R, uint32_t Flags, bool Enabled, int State);
    // Text into the cached image piece by piece, split at its control characters (tabs, line
    // breaks), each piece where the platform's edit shows it, First being the edit's index of
    // the text's first character; all of it inside R. Flags' alignment is the edit's to give.
    void WriteAtEditPlaces(const std::string& Text, size_t First, const TRect& R, uint32_t Flags, bool Enabled,
                           int State);
    // Draw gets Given, else the window's own DC, laid out as the window's own DC lays a
    // picture out (see DrawLaidOutAsWindow): on a right-to-left form the edit shows the
    // mirror image of its cached look, as the platform's edit there shows its text at the
    // mirror place, and its prints show the same.
    void DrawAsWindow(HDC Given, const std::function<void(HDC)>& Draw);

    // 1 while focused or hot.
    virtual int ActiveState();
    // False when the edit went while its parent's background was asked (its form's OnPaint,
    // run to build the form's image, freed it): the paint ends there.
    virtual bool PrepareCache();
    // A form animation that runs lets the edit paint into the animation's DC only.
    bool PaintsInto(HDC DC) const;
    // WM_PRINT and WM_PRINTCLIENT while skinned.
    void PrintSkinned(TMessage& Message);
    // The client area of a print (Message) into DC, at its origin, laid out as the window's
    // own client DC.
    virtual void PrintClient(HDC DC, TMessage& Message);

private:
    bool HandleOwnSkinCommand(TMessage& Message);
    // The first of the text's Length characters that the platform's edit shows, from the
    // left; 0 before the edit has its window.
    size_t FirstShownChar(size_t Length);
    void SkinnedWndProc(TMessage& Message);

    TkSkinnedControlState FSkin;
};
