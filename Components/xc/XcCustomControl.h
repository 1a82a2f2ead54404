// TXcCustomControl: the base of the library's windowed controls. Adds transparency over
// the parent's background, a face controller that may replace the look by state, the
// visual-style switch, a flat look, mouse-enter/exit and after-enter/exit events, an
// update counter, and moving and sizing by the user. The library's own component messages
// are numbered here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

#include <uxtheme.h>

#include "Components/xc/XcBackground.h"
#include "Components/xc/XcFaceController.h"
#include "Components/xc/XcImageRef.h"
#include "Components/xc/core/XcBaseController.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/ui/Controls.h"

class TStream;
class TXc3DCaption;
class TXcBevel;
class TXcBitmapEffectObject;
class TXcCustomImageList;
class TXcFillObject;

// The library's component messages (CM_XcTHEMECHANGED is in XcClass.h).
constexpr uint32_t CM_XcTRANSPARENCYCHANGED = 0xB0CD;
constexpr uint32_t CM_XcBACKGROUNDCHANGED = 0xB0CE;
constexpr uint32_t CM_XcAFTERENTER = 0xB0CF;
constexpr uint32_t CM_XcAFTEREXIT = 0xB0D0;
constexpr uint32_t CM_XcBEVELCHANGED = 0xB0D1;
constexpr uint32_t CM_XcPARENTSCROLLED = 0xB0D4;
constexpr uint32_t CM_XcPARENTCTLXPCHANGED = 0xB0D8;
constexpr uint32_t CM_XcPLACELABEL = 0xB0D9;

// The hit-test code of a point in the sizing border of Client (HTLEFT, HTBOTTOMRIGHT ...),
// or 0 when it lies inside the border.
int SizingHitCode(const TRect& Client, int BorderWidth, TPoint P);

// Moving and sizing by the user, switched through the interface by other controls.
class IXcMoveSizeControl : public virtual IInterface {
public:
    static constexpr TGUID IID{0x48C2E7A5, 0x9D1B, 0x4F36, {0xA7, 0xE0, 0x5B, 0x3F, 0x8C, 0x1D, 0x9E, 0x62}};

    virtual bool GetMovable() = 0;
    virtual void SetMovable(bool Value) = 0;
    virtual bool GetSizable() = 0;
    virtual void SetSizable(bool Value) = 0;
    virtual bool GetMoveSizeLocked() = 0;
    virtual void SetMoveSizeLocked(bool Value) = 0;
    virtual void GetMoveRect(TRect& R) = 0;
    virtual void SetOnMoved(const TNotifyEvent& Handler) = 0;
    virtual TNotifyEvent GetOnMoved() = 0;

protected:
    ~IXcMoveSizeControl() = default;
};

class TXcCustomControl : public TCustomControl,
                         public TXcUncountedInterfaces,
                         public IXcCtlXPControl,
                         public IXcFaceClient,
                         public IXcBackground,
                         public IXcMoveSizeControl,
                         public TXcImageHolder {
    TARN_CLASS(TXcCustomControl, TCustomControl)
public:
    explicit TXcCustomControl(TComponent* AOwner);
    ~TXcCustomControl() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;
    void Loaded() override;

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }

    // IXcCtlXPControl. A change reopens the theme data and tells the children.
    bool GetCtlXP() override { return FCtlXP; }
    void SetCtlXP(bool Value) override;
    bool ThemeSupported() override { return false; }

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool MouseInside() const { return FMouseInside; }
    bool HasFocus() const { return FHasFocus; }
    bool FaceHot() const { return FFaceHot; }
    bool ThemeBackgroundDrawn() const { return FThemeBackgroundDrawn; }
    HTHEME ThemeHandle() const { return FThemeHandle; }

    TXcFaceController* FaceController() const { return FFaceController; }
    void SetFaceController(TXcFaceController* Value);
    TXcBitmapEffectObject* BackFX() const { return FBackFX.get(); }
    void SetBackFX(TXcBitmapEffectObject* Value);

    // IXcMoveSizeControl.
    bool GetMovable() override { return FMovable; }
    void SetMovable(bool Value) override { FMovable = Value; }
    bool GetSizable() override { return FSizable; }
    void SetSizable(bool Value) override { FSizable = Value; }
    bool GetMoveSizeLocked() override { return FMoveSizeLocked; }
    void SetMoveSizeLocked(bool Value) override { FMoveSizeLocked = Value; }
    void SetOnMoved(const TNotifyEvent& Handler) override { OnMoved = Handler; }
    TNotifyEvent GetOnMoved() override { return OnMoved; }
    bool Moving() const { return FMoving; }
    uint8_t SizeBorderWidth() const { return FSizeBorderWidth; }
    void SetSizeBorderWidth(uint8_t Value) { FSizeBorderWidth = Value; }
    bool TopOnMoveSize() const { return FTopOnMoveSize; }
    void SetTopOnMoveSize(bool Value) { FTopOnMoveSize = Value; }
    bool InvalidateOnChange() const { return FInvalidateOnChange; }
    void SetInvalidateOnChange(bool Value) { FInvalidateOnChange = Value; }

    void BeginUpdate() { ++FUpdateCount; }
    // Stops at 0; the outermost call with Repaint repaints.
    virtual void EndUpdate(bool Repaint);
    bool IsUpdating() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }

    // ThemeSupported, the application's themes in use, then the face's CtlXP.
    bool IsThemed();

    // IXcFaceClient.
    bool GetFocusedState() override { return Focused(); }
    bool GetHotState() override { return FMouseInside; }
    bool GetTransparentState() override { return FTransparent; }
    bool GetThemeState() override { return FCtlXP; }
    bool GetCtlXPState() override { return FCtlXP; }
    bool GetCtl3DState() override { return Ctl3D(); }
    bool GetEnabledState() override { return Enabled(); }
    TColor GetColorState() override { return Color(); }

    // The face controller's setting for the current state, else the control's own.
    virtual TFont* GetFaceFont();
    virtual TXc3DCaption* GetFaceCaption3D();
    virtual bool GetFaceTransparent();
    virtual bool GetFaceThemeState();
    virtual TColor GetFaceColor();
    virtual TXcFillObject* GetFaceFill();
    virtual TXcBitmapEffectObject* GetFaceBackFX();
    virtual bool GetFaceCtlXP();
    virtual bool GetFaceCtl3D();
    virtual TXcBevel* GetFaceBevel();

    // IXcBackground.
    TBitmap* GetBackgroundImage() override;
    bool HasBackgroundImage() override;
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;
    bool IsSeeThrough() override { return FTransparent; }
    void MapToBackground(TPoint P, TPoint& Q) override { Q = P; }
    HPALETTE GetBackgroundPalette() override;
    void RefreshBackground() override;
    TControl* GetChildAt(int Index) override { return Controls(Index); }
    int GetChildCount() override { return ControlCount(); }

    virtual bool ShowsParentBackground();
    virtual bool UsesThemeParentBackground();
    virtual bool CanUseThemeParentBackground() { return true; }

    // "EDIT", part 1, and the state: 1 normal, 5 focused, 2 hot, 6 read-only, 4 disabled
    // (later ones win).
    virtual void GetThemePartState(std::string& ClassName, int& Part, int& State);
    void GetMoveRect(TRect& R) override { R = ClientRect(); }
    virtual void GetSizeGripRect(TRect& R) { R = ClientRect(); }

    TNotifyEvent OnAfterEnter;
    TNotifyEvent OnAfterExit;
    // The palette the control's picture needs on a screen of 256 colours or fewer; none
    // by default.
    virtual HPALETTE GetPalette() { return nullptr; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TNotifyEvent OnMoved;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Paint() override;
    void DoEnter() override;
    void DoExit() override;

    virtual void ThemeChanged();
    virtual void OpenThemes();
    virtual void CloseThemes();
    virtual std::string GetThemeClassName() { return "EDIT"; }
    virtual void DoMoved() { Fire(OnMoved, this); }
    virtual void BackgroundEffectsChanged() {}
    virtual void FlatChanged() {}
    virtual void PaintBackground();
    virtual void SubObjectChanged(TObject* Sender);
    virtual bool ShowDesignFrame() { return true; }
    virtual bool IsReadOnlyState() { return false; }
    virtual void ImageListChanged(TObject* Sender) { SubObjectChanged(Sender); }
    virtual void DoMouseEnter();
    virtual void DoMouseExit();
    virtual void DrawFlatFrame();
    virtual void DrawFocusFrame();

    // Fills R with the background unless themed; the plain fill uses Color.
    void FillBackgroundRect(const TRect& R);
    void DrawThemedFrame(TCanvas* Canvas, const TRect& R);
    void DrawDesignFrame();
    void MarkMouseInside() { FMouseInside = true; }
    bool LoadingOrDestroying() const;

private:
    void ApplyFaceHot(bool Value);
    void HitTest(TMessage& Message);
    void DragByCaption(TMessage& Message);
    void EraseBackground(TMessage& Message);
    // Runs Draw on a canvas over the window's device context.
    template <class F>
    void DrawOnWindow(F Draw);

    TXcAboutVar FAbout;
    bool FTopOnMoveSize = true;
    bool FThemeBackgroundDrawn = false;
    bool FFaceHot = false;
    bool FMouseInside = false;
    bool FHasFocus = false;
    bool FFlat = false;
    bool FTransparent = false;
    bool FInvalidateOnChange = true;
    bool FMovable = false;
    bool FSizable = false;
    bool FMoving = false;
    bool FMoveSizeLocked = false;
    uint8_t FSizeBorderWidth = 4;
    TXcFaceController* FFaceController = nullptr;
    std::unique_ptr<TXcBitmapEffectObject, TObjectDeleter> FBackFX;
    int FUpdateCount = 0;
    bool FCtlXP = true;
    HTHEME FThemeHandle = nullptr;
};
