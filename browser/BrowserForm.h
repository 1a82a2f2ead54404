// Browser windows (TGeneralBrowser): any object opened in a window of its own, with a
// header frame, a browser frame rooted at the object and an optional property panel that
// shows the property frame of the focused object. "Explore", the objects' "Explore" and
// "Edit" items and EditProperties all go through one factory, OpenGeneralBrowser, which
// the browser's object service answers (BrowserWindowProc); TrackObject opens the
// tracking window through it too.
//
//   OpenGeneralBrowser(Obj, 0, nullptr, nullptr);    // modeless unless a modal form is up
#pragma once

#include <cstdint>
#include <functional>

#include "browser/Browser.h"
#include "browser/PropertiesFrame.h"
#include "platform/ui/Forms.h"
#include "tarnobject/TarnHooks.h"

class TkPanel;
class TkSkinProvider;
class TObjectBrowserHeader;
class TXcSplitterPane;
class TXcSplitterPanel;

// Window flags of the factory.
constexpr uint8_t BW_OwnsRoot = 1;
constexpr uint8_t BW_ShowPanel = 2;
constexpr uint8_t BW_Modeless = 4;

// The system-menu command of "Stay On Top".
constexpr uint32_t SC_BrowserStayOnTop = 1026;

using TBrowserSelectFilter = std::function<bool(TTarnBrowser* Browser, TTarnObject* Obj)>;

class TGeneralBrowser : public TForm {
    TARN_CLASS(TGeneralBrowser, TForm)
public:
    explicit TGeneralBrowser(TComponent* AOwner);
    ~TGeneralBrowser() override;

    void BeforeDestruction() override;

    TXcSplitterPanel* XcSplitterPanel1;
    // Hidden at start; its panel3 hosts the property frame.
    TXcSplitterPane* ObjectPanel;
    TkPanel* panel3;
    TXcSplitterPane* XcSplitterPane2;
    TObjectBrowserHeader* ObjectBrowserHeader;
    TTarnBrowser* TarnBrowser1;
    TkSkinProvider* kSkinProvider1;

    TTarnObject* Root() const { return TarnBrowser1->RootObject(); }
    // Roots the browser and binds the header to Obj; the caption names it ("Empty" for nil).
    void SetRoot(TTarnObject* Obj);
    void UpdateCaption();
    bool OwnsRoot() const { return FOwnsRoot; }
    void SetOwnsRoot(bool Value) { FOwnsRoot = Value; }
    // False when the shown frame refuses to close.
    bool ShowPropertyPanel(bool Visible);
    bool ShowPropsFor(TTarnObject* Obj);
    // Maps the focused object to the one whose frame is shown.
    void SetFrameHook(TObjectProvider Hook) { FFrameHook = std::move(Hook); }
    void SetStayOnTop(bool Value);
    bool IsStayOnTop() const { return FormStyle() == fsStayOnTop; }
    // The browser's group tool bar, and with WithParams its display tool bar too.
    void ShowFilterBar(bool Visible, bool WithParams);

    TTarnObject* FocusedObject() const { return FFocusedObject; }
    TTarnObject* PanelObject() const { return FPanelObject; }
    TPropsFrame* PropsFrame() const { return FPropsFrame; }
    // Consulted for every object the browser adds; nothing in the program sets it.
    TBrowserSelectFilter SelectFilter;

    // Handlers for a host to bind; nothing in the program does (the window has no title
    // button, and the browser's timer has its own handler).
    // Forwards to the browser's repaint timer.
    void TarnBrowser1Timer1Timer(TObject* Sender);
    // Shows the property panel when it is hidden, hides it when it is shown.
    void kSkinProvider1TitleButtons0MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void DoClose(TCloseAction& Action) override;
    void DoShow() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void EnsureStayOnTopItem();
    void BrowserChanged(TTarnObject* S, TColumnDef* C);
    bool SelectObject(TTarnObject* Obj);
    void HeaderObjectChanged();
    void ForgetGoing(TTarnObject* Obj);

    bool FOwnsRoot = false;
    TTarnObject* FFocusedObject = nullptr;
    TTarnObject* FPanelObject = nullptr;
    TPropsFrame* FPropsFrame = nullptr;
    TObjectProvider FFrameHook;
    bool FWheelBusy = false;
    TTarnObject* FRootToFree = nullptr;
};

// Opens a browser window on Root (see the BW_ flags): modeless and answered when Flags has
// BW_Modeless or no modal form is running; otherwise shown modally as a sizeable tool
// window, freed when it closes, and nil is answered.
TGeneralBrowser* OpenGeneralBrowser(TTarnObject* Root, uint8_t Flags, TGetPdef OnGetPDef, TAddBrowserProc AddProc);
