// TXcCustomButton: the platform's push button drawn by the library: a button face in any
// of the library's button styles (through the visual style when it can), a glyph from a
// bitmap, an image list or an action, a caption with effects, hot tracking, auto-repeat
// and a drop-down menu. Keys, focus, Default, Cancel and ModalResult stay the platform's.
#pragma once

#include <windows.h>

#include <uxtheme.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcBackground.h"
#include "Components/xc/XcButtonBase.h"
#include "Components/xc/XcContainerComponent.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/stdctrls/StdCtrls.h"

class TPopupMenu;
class TXcButtonLayout;
class TXcFxCaption;
class TXcGlyph;
class TXcTimer;

class TXcCustomButton : public TButton, public TXcUncountedInterfaces, public IXcCtlXPControl, public IXcBackground {
    TARN_CLASS(TXcCustomButton, TButton)
public:
    explicit TXcCustomButton(TComponent* AOwner);
    ~TXcCustomButton() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;
    void Loaded() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Without a drop-down menu (or while it shows), the platform button's click; with one,
    // OnClick and then the menu.
    void Click() override;
    // Shows the drop-down menu below (or, with DropDownRight, beside) the button.
    void DropDown();

    // IXcCtlXPControl. A change reopens the theme data.
    bool GetCtlXP() override { return FCtlXP; }
    void SetCtlXP(bool Value) override;
    bool ThemeSupported() override { return true; }

    // IXcBackground: the parent's background shows through the see-through styles.
    TBitmap* GetBackgroundImage() override;
    bool HasBackgroundImage() override;
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;
    bool IsSeeThrough() override;
    void MapToBackground(TPoint P, TPoint& Q) override;
    HPALETTE GetBackgroundPalette() override;
    void RefreshBackground() override { Invalidate(); }
    TControl* GetChildAt(int) override { return nullptr; }
    int GetChildCount() override { return 0; }

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }
    TXcButtonLayout* ButtonLayout() const { return FButtonLayout.get(); }
    void SetButtonLayout(TXcButtonLayout* Value);
    TXcFxCaption* FontFX() const { return FFontFX.get(); }
    void SetFontFX(TXcFxCaption* Value);
    TXcUserButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TXcUserButtonStyle Value);
    TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* Value);
    int DropDownIndent() const { return FDropDownIndent; }
    void SetDropDownIndent(int Value) { FDropDownIndent = Value; }
    bool DropDownRight() const { return FDropDownRight; }
    void SetDropDownRight(bool Value) { FDropDownRight = Value; }
    bool DroppingDown() const { return FDroppingDown; }
    bool DefaultLook() const { return FDefaultLook; }
    bool MouseInside() const { return FMouseInside; }
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    bool UseCaption() const { return FUseCaption; }
    void SetUseCaption(bool Value);
    bool HideHint() const { return FHideHint; }
    void SetHideHint(bool Value) { FHideHint = Value; }
    bool RepeatedClick() const { return FRepeatedClick; }
    void SetRepeatedClick(bool Value) { FRepeatedClick = Value; }
    uint16_t RepeatingDelay() const { return FRepeatingDelay; }
    void SetRepeatingDelay(uint16_t Value) { FRepeatingDelay = Value; }
    uint16_t RepeatingInterval() const { return FRepeatingInterval; }
    void SetRepeatingInterval(uint16_t Value) { FRepeatingInterval = Value; }
    bool UseGlobalTimer() const { return FUseGlobalTimer; }
    void SetUseGlobalTimer(bool Value) { FUseGlobalTimer = Value; }
    TXcTimer* RepeatTimer() const { return FRepeatTimer.get(); }
    // The face state of the last drawing: 0 normal, 1 disabled, 2 hot, 4 pressed.
    uint8_t FaceState() const { return FFaceState; }
    HTHEME ThemeHandle() const { return FThemeHandle; }

    TBitmap* Glyph() const;
    // The palette the glyph needs on a screen of 256 colours or fewer.
    virtual HPALETTE GetPalette();
    // Outside loading, the image list goes first.
    void SetGlyph(TBitmap* Value);
    int NumGlyphs() const;
    void SetNumGlyphs(int Value);
    TXcGlyph* ButtonGlyph() const { return FButtonGlyph.get(); }
    TXcImageRef& Image() { return FImage; }
    // No list, or no picture at (ListIndex, ImageIndex).
    bool ImageMissing() const { return FImage.Missing(); }

    // ThemeSupported, the application's themes in use and the theme library, then CtlXP.
    bool IsThemed();
    // The caption when it is drawn, else nothing.
    std::string GetCaptionText();

    // The older form-stream properties: "Style" (an identifier of the first button
    // styles) and "ExtStyle" (a style name, which may also switch the visual style).
    void ReadLegacyStyle(const std::string& Ident);
    void ReadLegacyExtStyle(const std::string& Name);

    TNotifyEvent OnDropDown;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // The platform's notice that the button became or stopped being the active default.
    void SetButtonStyle(bool ADefault) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;

    virtual std::string GetThemeClassName();
    virtual void ThemeChanged();
    // Changes: bit 2 when Left or Top moved, bit 1 when the size changed.
    virtual void BoundsChanged(uint8_t) {}
    virtual void DrawCaptionAndGlyph(TCanvas* Canvas, const TRect& R, uint32_t TextFormat);
    virtual void DrawItem(const DRAWITEMSTRUCT& Item);
    // Paints the face into R (which becomes the content rectangle); the library's face
    // drawing, with the button as the parent control.
    virtual void DrawFace(TCanvas* Canvas, bool Hot, TRect& R, int State, uint16_t Flags);
    virtual void RepeatClick();

private:
    void OpenThemes();
    void CloseThemes();
    void FreeRepeatTimer();
    // After the drop-down menu closed: the button is no longer pushed or dropping down.
    void EndDropDown();
    void ImageChanged();
    void FontChanged(TObject* Sender);
    void ShowHot(bool Hot);
    void MouseEnterMessage(TMessage& Message);
    void MouseLeaveMessage(TMessage& Message);
    void LeftButtonDown(TMessage& Message);

    TXcAboutVar FAbout;
    std::unique_ptr<TXcButtonLayout, TObjectDeleter> FButtonLayout;
    std::unique_ptr<TCanvas, TObjectDeleter> FDrawCanvas;
    TPopupMenu* FDropDownMenu = nullptr;
    int FDropDownIndent = 0;
    bool FDropDownRight = false;
    bool FDroppingDown = false;
    std::unique_ptr<TXcFxCaption, TObjectDeleter> FFontFX;
    bool FDefaultLook = false;
    bool FMouseInside = false;
    bool FMultiLine = false;
    bool FRepeatedClick = false;
    uint16_t FRepeatingDelay = 500;
    uint16_t FRepeatingInterval = 100;
    uint8_t FFaceState = 0;
    TXcUserButtonStyle FButtonStyle = ubsWin40;
    std::unique_ptr<TXcTimer, TObjectDeleter> FRepeatTimer;
    bool FHideHint = true;
    bool FUseCaption = true;
    bool FCtlXP = true;
    bool FUseGlobalTimer = false;
    std::unique_ptr<TXcGlyph, TObjectDeleter> FButtonGlyph;
    TXcImageRef FImage;
    HTHEME FThemeHandle = nullptr;
};
