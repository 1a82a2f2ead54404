// Forms, frames and data modules, built in code, and the screen.
//
// A form or frame class builds its layout in its constructor: the base constructor marks
// it as loading, the derived one creates the children (owned by the form, placed with
// SetParent) and sets their properties; a frame class that derives from another frame
// class adds to the layout its base built. Made with New<T>(Owner) (or
// Application->CreateForm), the form then calls Loaded once on everything it built and
// on itself, and fires OnCreate:
//
//   class TAboutBox : public TForm {
//       TARN_CLASS(TAboutBox, TForm)
//   public:
//       explicit TAboutBox(TComponent* AOwner) : TForm(AOwner)
//       {
//           SetCaption("About");
//           SetClientSize(265, 237);
//           Panel = New<TPanel>(this);
//           Panel->SetParent(this);
//           Panel->SetAlign(alClient);
//       }
//       TPanel* Panel;
//   };
//
// ShowModal runs through the dialog service, so that tests answer modal forms instead of
// waiting in a modal loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/UiTypes.h"

class TForm;
class TMainMenu;

// The menus unit installs these when it starts; until then a form keeps its main menu
// but shows no menu bar.
struct TMainMenuSupport {
    TComponent* (*AsComponent)(TMainMenu* Menu) = nullptr;
    HMENU (*Handle)(TMainMenu* Menu) = nullptr;
    // WM_COMMAND of a menu item; true when an item took it.
    bool (*DispatchCommand)(TMainMenu* Menu, uint16_t ItemID) = nullptr;
    // WM_INITMENUPOPUP of a submenu; true when it is one of the menu's.
    bool (*DispatchPopup)(TMainMenu* Menu, HMENU Submenu) = nullptr;
    bool (*IsShortCut)(TMainMenu* Menu, TWMKey Message) = nullptr;
    // WM_MEASUREITEM and WM_DRAWITEM of an owner-drawn menu-bar item; true when the item
    // is one of the menu's.
    bool (*MeasureItem)(TMainMenu* Menu, MEASUREITEMSTRUCT& Item) = nullptr;
    bool (*DrawItem)(TMainMenu* Menu, DRAWITEMSTRUCT& Item) = nullptr;
    // An MDI parent's menu shows its active child's groups (Merged nil: none), and takes
    // a child's out again when it is the one shown.
    void (*Merge)(TMainMenu* Menu, TMainMenu* Merged) = nullptr;
    void (*Unmerge)(TMainMenu* Menu, TMainMenu* Merged) = nullptr;
};
TMainMenuSupport& MainMenuSupport();

// ---------------------------------------------------------------------------------------
// Scrolling containers

class TScrollingWinControl;

// One scroll bar of a scrolling container: Range is the extent of the contents (with
// AutoScroll, the children's extent), Position how far they are scrolled.
class TControlScrollBar : public TPersistent {
    TARN_CLASS(TControlScrollBar, TPersistent)
public:
    TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind) : FControl(Control), FKind(Kind) {}

    void Assign(TPersistent* Source) override;

    TScrollBarKind Kind() const { return FKind; }
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Range() const { return FRange; }
    void SetRange(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value > 0 ? Value : 1; }
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { FMargin = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // The bar shows when it is visible and the contents are larger than the client area.
    bool IsScrollBarVisible();
    int ScrollPos() { return IsScrollBarVisible() ? FPosition : 0; }

private:
    friend class TScrollingWinControl;

    int ClientSize();
    void ScrollMessage(TWMScroll Message);
    void Update();

    TScrollingWinControl* FControl;
    TScrollBarKind FKind;
    int FPosition = 0;
    int FRange = 0;
    int FIncrement = 8;
    int FMargin = 0;
    bool FVisible = true;
};

class TScrollingWinControl : public TWinControl {
    TARN_CLASS(TScrollingWinControl, TWinControl)
public:
    explicit TScrollingWinControl(TComponent* AOwner);

    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);
    TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
    TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
    // Scrolls so that the control (a descendant) is inside the client area.
    void ScrollInView(TControl* AControl);

protected:
    void Dispatch(TMessage& Message) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void AdjustClientRect(TRect& Rect) override;
    void CreateWnd() override;
    // The children's extent decides the ranges.
    void CalcAutoRange();

private:
    friend class TControlScrollBar;

    void UpdateScrollBars();
    // The client area's width and height once the bars the ranges call for are counted.
    TPoint ScrolledClientSize();

    bool FAutoScroll = true;
    bool FUpdatingScrollBars = false;
    std::unique_ptr<TControlScrollBar, TObjectDeleter> FHorzScrollBar;
    std::unique_ptr<TControlScrollBar, TObjectDeleter> FVertScrollBar;
};

// ---------------------------------------------------------------------------------------
// Forms

enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition : uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TFormStateItem : uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = std::function<void(TWMKey Message, bool& Handled)>;

class TCustomForm : public TScrollingWinControl {
    TARN_CLASS(TCustomForm, TScrollingWinControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    void Show();
    void Hide();
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free, minimise or
    // nothing. The main form's close ends the application; a modal form's close ends
    // its ShowModal with mrCancel.
    void Close();
    // Frees the form once the messages already queued for it are handled.
    void Release();
    // Shows the form modally and answers its ModalResult; the dialog service runs the
    // modal loop (or, in tests, answers for it).
    virtual int ShowModal();
    virtual bool CloseQuery();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormState FormState() const { return FFormState; }
    bool Active() const { return FActive; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value);
    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(TIcon* Value) { FIcon->Assign(Value); }
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    TCanvas* Canvas() const { return FCanvas.get(); }

    // MDI. An fsMDIForm's window holds the MDI client window, which fills the client area
    // its aligned controls leave; fsMDIChild forms are windows of the client of the
    // application's MDI form (the main form when it is one), ordinary windows while there
    // is no MDI form.
    HWND ClientHandle() const { return FClientHandle; }
    // The child the MDI client shows as active; nil without one.
    TForm* ActiveMDIChild() const;
    // The children in the client, the most recently active first.
    int MDIChildCount() const;
    TForm* MDIChildren(int Index) const;

    // The control that has (or gets, when the form becomes active) the focus.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    // The form has no active control any more, and the window focus stays where it is:
    // for a control whose focus went to a window the toolkit does not own.
    void ForgetActiveControl() { FActiveControl = nullptr; }
    void FocusControl(TWinControl* Control);
    void SetFocus() override;
    // Called by a control that receives the focus: the controls between the old and the
    // new focus hear CM_EXIT and CM_ENTER, every control CM_FOCUSCHANGED. False when the
    // focus moved on meanwhile.
    bool SetFocusedControl(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);
    void SendCancelMode(TControl* Sender);
    virtual bool IsShortCut(TWMKey Message);
    void MouseWheelHandler(TMessage& Message) override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

protected:
    void Dispatch(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void DestroyWindowHandle() override;
    void DestroyOwnWindow(HWND Wnd) override;
    void DefaultHandler(TMessage& Message) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void PaintWindow(HDC DC) override;
    void ShowingChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool HasMenuBar() override { return FMenu != nullptr && MainMenuSupport().Handle != nullptr; }
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    virtual void Paint();

private:
    void SetActive(bool Value);
    void SetWindowFocus();
    void CancelPressOnLeaving();
    void CloseModal();
    int RunModalLoop();
    void ApplyPosition();
    void ApplyAlphaBlend();
    void ApplyStayOnTop();
    void ApplyIcon();
    void CMDialogKey(TMessage& Message);
    void WMNextDlgCtl(TMessage& Message);
    void WMSize(TMessage& Message);
    void CreateMDIClient();
    std::vector<TForm*> MDIChildList() const;
    // The MDI children go with the client window, which goes with the form's window: their
    // windows are taken away as the toolkit takes any control's (their text kept), and the
    // form's next window gets them back as they were shown.
    void PutAwayMDIChildren();
    void BringBackMDIChildren();
    // An MDI child's menu shows in its MDI parent's bar while the child is active.
    void MergeMenuIntoParent(bool Active);
    // Once the system has drawn the caption bar of a form laid out right to left, what its
    // drawing leaves wrong there is mended (MendMirroredCaptionOnScreen).
    void MendCaptionAfter(const TMessage& Message);

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TFormState FFormState{fsCreating};
    TModalResult FModalResult = mrNone;
    bool FActive = false;
    bool FKeyPreview = false;
    bool FAlphaBlend = false;
    uint8_t FAlphaBlendValue = 255;
    std::unique_ptr<TIcon, TObjectDeleter> FIcon;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
    TMainMenu* FMenu = nullptr;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    int FFocusCount = 0;
    HWND FClientHandle = nullptr;
    // A child put away with the form's window: where it stood when restored, its state (the
    // client restores a maximised child that goes), and whether it was the active one. The
    // lowest child first.
    struct TPutAwayChild {
        TForm* Child;
        TLifeFlag::TWatch Alive;
        TRect Normal;
        TWindowState State;
        bool Active;
    };
    std::vector<TPutAwayChild> FPutAwayChildren;
};

class TForm : public TCustomForm {
    TARN_CLASS(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;
};

// A designed layout that sits in a form (or in another frame).
class TCustomFrame : public TScrollingWinControl {
    TARN_CLASS(TCustomFrame, TScrollingWinControl)
public:
    explicit TCustomFrame(TComponent* AOwner);

    void AfterConstruction() override;
};

class TFrame : public TCustomFrame {
    TARN_CLASS(TFrame, TCustomFrame)
public:
    using TCustomFrame::TCustomFrame;
};

// A container of components that are not controls, built in code like a form.
class TDataModule : public TComponent {
    TARN_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
};

// Ends the build of a form, frame or data module: Loaded on each component it owns
// (forms, frames and data modules among them finished their own build) and then on Root.
// A Loaded that frees Root (through a handler it asks) ends the build with EAbort, the
// silent exception, out of Root's construction.
void FinishBuilding(TComponent* Root);

// ---------------------------------------------------------------------------------------

// The screen: its forms, the active form and control, the cursor that overrides every
// control's, and the system fonts.
class TScreen : public TComponent {
    TARN_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* AOwner);

    int CustomFormCount() const { return static_cast<int>(FForms.size()); }
    // The forms, the most recently active first.
    TCustomForm* CustomForms(int Index) const;
    int FormCount() const;
    TForm* Forms(int Index) const;
    int DataModuleCount() const { return static_cast<int>(FDataModules.size()); }
    TDataModule* DataModules(int Index) const;

    TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
    TForm* ActiveForm() const;
    TWinControl* ActiveControl() const { return FActiveControl; }
    // The form that had the focus last (it hears CM_DEACTIVATE when another takes it).
    TCustomForm* FocusedForm() const { return FFocusedForm; }

    // crDefault lets each control's cursor show; anything else shows everywhere.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    HCURSOR Cursors(TCursor Index) const { return CursorHandle(Index); }
    void SetCursors(TCursor Index, HCURSOR Handle) { SetCursorHandle(Index, Handle); }

    int Width() const;
    int Height() const;
    TRect DesktopRect() const;
    TRect WorkAreaRect() const;
    int PixelsPerInch() const;
    TFont* HintFont() const { return FHintFont.get(); }
    TFont* MenuFont() const { return FMenuFont.get(); }
    TFont* IconFont() const { return FIconFont.get(); }

    TNotifyEvent OnActiveControlChange;
    TNotifyEvent OnActiveFormChange;

private:
    friend class TCustomForm;
    friend class TDataModule;

    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void AddDataModule(TDataModule* Module);
    void RemoveDataModule(TDataModule* Module);
    void SetFocusedForm(TCustomForm* Form, TWinControl* Control);

    std::vector<TCustomForm*> FForms;
    std::vector<TDataModule*> FDataModules;
    TCustomForm* FActiveCustomForm = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCursor FCursor = crDefault;
    std::unique_ptr<TFont, TObjectDeleter> FHintFont;
    std::unique_ptr<TFont, TObjectDeleter> FMenuFont;
    std::unique_ptr<TFont, TObjectDeleter> FIconFont;
};

extern TScreen* Screen;
