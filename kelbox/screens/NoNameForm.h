// The base form of small tool windows (TNoNameWindow) that float on the desktop or dock
// into a dock site and usually host one property frame. Each gets "Stay on top" and
// "Dockable" on its system menu, an optional mode in which a click does not activate it,
// the wheel passed to the control under the pointer, skin commands passed to every child
// window, a few window commands received as OM_Command, and a layout text that can make
// its property frame again:
//
//   auto* Window = New<TNoNameWindow>(Application);
//   std::string Layout;
//   Window->SaveLayout(Layout);       // Left, Top, Width, Height, ... and the frame
//   ...
//   TStringList List;
//   List.SetCommaText(Layout);
//   Other->LoadLayout(&List, 0);
//
// The class is registered by name at start (InitNoNameForm), so a layout's "ClassName"
// can be turned back into a window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Forms.h"

class TkCommonData;
class TkSkinProvider;
class TMenuItem;
class TStrings;
class TTimer;
class TPropsFrame;

// The system-menu commands of the two switches.
constexpr uint32_t SC_StayOnTop = 1026;
constexpr uint32_t SC_Dockable = 1027;

class TNoNameWindow : public TForm {
    TARN_CLASS(TNoNameWindow, TForm)
public:
    // Hidden, with its window made at once, both system-menu items in place, not dockable.
    explicit TNoNameWindow(TComponent* AOwner);

    bool IsStayOnTop() const { return FormStyle() == fsStayOnTop; }
    void SetStayOnTop(bool Value);
    bool Dockable() const { return FDockable; }
    // Never dockable while DockingLocked.
    void SetDockable(bool Value);
    bool NoSelOnClick() const { return FNoSelOnClick; }
    void SetNoSelOnClick(bool Value) { FNoSelOnClick = Value; }

    // Settings for derived windows; the base only reads them.
    bool DialogMode = false;
    bool DockingLocked = false;
    bool KeepOnClose = false;
    bool CloseLocked = false;
    // The OM_Command code that ends a window in dialog mode with Ok; 0 for none.
    uint16_t CommandCode = 0;

    // The window's only control when it is a property frame; nil otherwise.
    TPropsFrame* GetPropsFrame() const;

    // The layout as the comma text of Left, Top, Width, Height, Visible, Floating,
    // ClassName, NoSelOnClick and, with a frame, PropsFrame (its description).
    virtual void SaveLayout(std::string& Text);
    // Bounds (missing or unreadable values: 0, 0, 200, 200), NoSelOnClick, and a frame
    // made from "PropsFrame" (Value is passed on to it).
    virtual void LoadLayout(TStrings* Strings, intptr_t Value);

    void UpdateSkinMenu();
    void UpdateSystemMenu();
    // The item Id of the system menu gets Checked; it is inserted above the separator
    // when missing, never twice.
    void SetSystemMenuItem(uint32_t Id, const std::string& Caption, bool Checked);

    // Sends Message to every windowed descendant of Control, the last child first, each
    // before its own children.
    static void BroadcastToChildren(TWinControl* Control, TMessage& Message);

    TkSkinProvider* kSkinProvider1;
    // The items of the skin's title menu; nil until made while a skin was active.
    TMenuItem* StayOnTopItem = nullptr;
    TMenuItem* DockableItem = nullptr;
    // Stored disabled at 40 ms: the fade-in, or after showing docked the one-pixel nudge.
    TTimer* FadeTimer;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;
    void DoDock(TWinControl* NewDockSite, TRect& ARect) override;
    void DoShow() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool SkinActive() const;
    void AddSkinMenuItems();
    void FormActivate();
    void FormClose(TCloseAction& Action);
    void StartNudgeTimer();
    void NudgeWidth();
    void FadeTimerTimer();
    void SkinItem(TComponent* Item, bool& CanBeAdded);
    void SetSkinProps(TComponent* Item, TkCommonData* Data);
    void Command(TMessage& Message);
    void SysCommand(uint32_t Command);

    bool FNoSelOnClick = false;
    bool FWheelForwarding = false;
    bool FDockable = false;
    int FUpdateCount = 0;
};

// Registers TNoNameWindow by name; running it again does nothing more.
void InitNoNameForm();
