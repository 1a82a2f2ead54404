// The library's scroll box: the platform's scroll box with the library's bevel as its
// frame in the non-client area (or, in the Windows mode, as its window border), a themed
// frame, transparency over the parent's background which it offers its own children in
// turn, an OnPaint event, throttled repainting while a transparent box scrolls, and the
// release of window handles of children scrolled out of sight.
#pragma once

#include <windows.h>

#include <uxtheme.h>

#include <memory>
#include <string>

#include "Components/xc/XcBackground.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/stdctrls/ExtCtrls.h"

class TControlCanvas;

class TXcScrollBoxBevel : public TXcBevel {
    TARN_CLASS(TXcScrollBoxBevel, TXcBevel)
public:
    // Windows mode drawn by the owner: the insets are 0 from the start.
    TXcScrollBoxBevel();
};

class TXcCustomScrollBox : public TScrollBox, public TXcUncountedInterfaces, public IXcBackground {
    TARN_CLASS(TXcCustomScrollBox, TScrollBox)
public:
    explicit TXcCustomScrollBox(TComponent* AOwner);
    ~TXcCustomScrollBox() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }
    TXcScrollBoxBevel* Bevel() const { return FBevel.get(); }
    bool CtlXP() const { return FCtlXP; }
    bool Transparent() const { return FTransparent; }
    bool InstantUpdate() const { return FInstantUpdate; }
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool Value) { FFullRepaint = Value; }
    bool SaveResources() const { return FSaveResources; }
    // True releases the handles of hidden children at once.
    void SetSaveResources(bool Value);
    bool Painted() const { return FPainted; }
    HTHEME ThemeHandle() const { return FThemeHandle; }
    // The bevel is the frame: the platform's border stays bsNone.
    void SetBorderStyle(TBorderStyle Value) = delete;

    // The bevel in the Windows mode, the application's themes in use, then CtlXP.
    bool IsThemed();
    virtual bool ThemeSupported() { return true; }
    virtual bool UsesThemeParentBackground();
    virtual bool CanUseThemeParentBackground() { return true; }
    bool ShowsParentBackground() { return FTransparent && HasBackgroundImage(); }
    // "EDIT", part 1; state 1, 5 focused, 4 disabled (disabled wins).
    virtual void GetThemePartState(std::string& ClassName, int& Part, int& State);

    // Children outside the client area lose their window handles; those inside get them
    // back. The box's own window is never made again for it.
    void ReleaseHiddenHandles();

    // IXcBackground.
    TBitmap* GetBackgroundImage() override;
    bool HasBackgroundImage() override;
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;
    bool IsSeeThrough() override { return FTransparent; }
    void MapToBackground(TPoint P, TPoint& Q) override;
    HPALETTE GetBackgroundPalette() override;
    void RefreshBackground() override;
    TControl* GetChildAt(int Index) override { return Controls(Index); }
    int GetChildCount() override { return ControlCount(); }

    TNotifyEvent OnPaint;
    TNotifyEvent OnScroll;

protected:
    void Dispatch(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void PaintWindow(HDC DC) override;

    virtual void BevelChanged(TObject* Sender);
    virtual void ThemeChanged();
    virtual void OpenThemes();
    virtual void CloseThemes();

    void StoreCtlXP(bool Value);
    void StoreTransparent(bool Value);
    void StoreInstantUpdate(bool Value) { FInstantUpdate = Value; }

private:
    bool LoadingOrDestroying() const;
    // Where the client area starts in the window: the frame's width on the left and top.
    TPoint ClientOffset();
    void PaintFrame(TCanvas* Canvas);
    void DrawThemedBorder(TCanvas* Canvas, const TRect& R);
    void PaintContents();
    void CalcNonClient(TMessage& Message);
    void PaintNonClient(TMessage& Message);
    void PrintNonClient(TMessage& Message);
    void Scroll(TMessage& Message);

    TXcAboutVar FAbout;
    std::unique_ptr<TXcScrollBoxBevel, TObjectDeleter> FBevel;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FPaintCanvas;
    bool FCtlXP = true;
    bool FTransparent = false;
    bool FInstantUpdate = true;
    bool FFullRepaint = false;
    uint8_t FScrollCounter = 0;
    bool FSaveResources = false;
    bool FPainted = false;
    HTHEME FThemeHandle = nullptr;
};

// The published form: its setters tell the window.
class TXcScrollBox : public TXcCustomScrollBox {
    TARN_CLASS(TXcScrollBox, TXcCustomScrollBox)
public:
    using TXcCustomScrollBox::TXcCustomScrollBox;

    // A change makes the window again and tells the children.
    void SetCtlXP(bool Value);
    // Copies Value, then tells the box its bevel changed.
    void SetBevel(TXcScrollBoxBevel* Value);
    void SetInstantUpdate(bool Value) { StoreInstantUpdate(Value); }
    // A change toggles opaqueness and makes the window again.
    void SetTransparent(bool Value);
};
