// The channel frame: a channel view with its scroll bars, a keypad entry box, a wheel
// indicator, the format and level menus and the channel actions ("Ch", "+", "-", "Th",
// "All", "Inv", "@", "+%", "-%", "Thru IF level >0", and the rotation of levels). Keys
// typed in the view go to the keypad; the actions turn the keypad number into commands on
// the view's channel collection. In monitor-only mode the frame hides the keypad and the
// wheel indicator and refreshes the levels every 100 ms. It carries a frame adapter, so
// that it follows a skin ("GROUPBOX") and answers the skin queries.
//
//   auto* Frame = New<TChanFrame>(Form);
//   Frame->SetParent(Form);
//   Frame->SetLevelReader([](uint16_t C) { return Levels[C - 1]; });
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/ui/Forms.h"

class TAction;
class TActionList;
class TActiveColl;
class TBasicAction;
class TChannelview;
class TDragObject;
class TInpBox;
class TMenuItem;
class TPaintBox;
class TPopupMenu;
class TTimer;
class TkFrameAdapter;
class TkLabel;
class TkPanel;
class TkScrollBar;

class TChanFrame : public TFrame {
    TARN_CLASS(TChanFrame, TFrame)
public:
    explicit TChanFrame(TComponent* AOwner);
    ~TChanFrame() override;

    // Makes the view (a derived frame chooses its class) and wires it to the frame.
    void AfterConstruction() override;
    // A drag of the view starts from the frame: it carries the view's collection.
    void Loaded() override;

    TkPanel* Panel1;
    TkLabel* MouseOverView;
    TInpBox* InpBox1;
    TkPanel* ControlBar1;
    TkPanel* TrackPanel;
    TPaintBox* Joy;
    TkPanel* ChanPanel;
    TkScrollBar* HScrollBar;
    TkScrollBar* ScrollBar1;
    TkPanel* Chanviewbox;
    TkPanel* NoinputPanel;
    // The monitor refresh.
    TTimer* Timer1;
    TPopupMenu* FormatMenu;
    TMenuItem* ShowBars1;
    TMenuItem* Decimal1;
    TMenuItem* Hex1;
    TMenuItem* Percent1;
    TMenuItem* Numeric1;
    TMenuItem* Packed1;
    // Does nothing: nothing in this program makes a user layout to choose.
    TMenuItem* User1;
    TActionList* ActionList1;
    TAction* Channel;
    TAction* ChPlus;
    TAction* ChMinus;
    TAction* ChThru;
    TAction* ChAll;
    TAction* ChInvert;
    TAction* ChLevel;
    TAction* ChPlusPros;
    TAction* ChMinPros;
    TAction* ChthruIF;
    TAction* D_Percent;
    TAction* D_Decimal;
    TAction* D_Hex;
    TPopupMenu* LevelMenu;
    // An empty menu that nothing opens.
    TPopupMenu* ChanViewmenu;
    // 100 ms, never started: nothing handles its tick.
    TTimer* NetRequestTimer;
    TkFrameAdapter* kFrameAdapter1;

    TChannelview* View = nullptr;
    // The box the keypad keys go to and the actions read: the active box when the frame
    // was made, else InpBox1.
    TInpBox* KeypadBox = nullptr;

    bool MonitorOnly() const { return FMonitorOnly; }
    virtual void SetMonitorOnly(bool Value);
    virtual void SetChannelCount(uint16_t Count);
    // The levels read again and the view repainted.
    virtual void RefreshView();
    void SetLevelData(std::span<uint8_t> Levels);
    void SetLevelReader(std::function<uint8_t(uint16_t)> Reader);
    void SetLevelWriter(std::function<void(uint16_t, uint8_t)> Writer);
    // 0 decimal, 1 hex, 2 percent; the matching display action is checked.
    void SetFormat(int Value);
    TActiveColl* ActiveCollection() const;
    int32_t KeypadNumber();
    void ShowKeypad(bool Value);
    // Told after the level source changed.
    void SetBindingHook(TNotifyEvent Hook) { FBindingHook = std::move(Hook); }
    void CallBindingHook();

    // The levels of the selected channels, taken in channel order, move Steps places on
    // (Forward) or back.
    void RotateLevels(int32_t Steps, bool Forward);
    // "Rc" and "Rcc": the keypad number of steps, forward or back; the entry is consumed.
    void RotateForwardClick(TObject* Sender);
    void RotateBackwardClick(TObject* Sender);

    // -255..255: the wheel fade's position, drawn by the indicator.
    int JoyPos() const { return FJoyPos; }
    void SetJoyPos(int Value);
    // The channel under the mouse in the label below the view; 0 shows nothing.
    void ShowChannelNumber(uint16_t Channel);

    // The keypad keys of the view, the frame and the scroll bar.
    void KeypadKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void KeypadKeyPress(TObject* Sender, char& Key);
    // The channel actions by their tag; the display actions by theirs.
    void ActionList1Execute(TBasicAction* Action, bool& Handled);
    // A level menu item: its tag in percent.
    void LevelMenuClick(TObject* Sender);
    // Timer1: in monitor-only mode, the levels read again once the interval has passed
    // on the program's clock.
    void Timer1Timer(TObject* Sender);
    // The mode chooser of a derived frame: item 0 is monitor-only.
    void EditComboChange(TObject* Sender);
    // The end of a tool bar's drag in a derived frame: the bar's client area ends at its
    // last control.
    void BarEndDrag(TObject* Sender, TObject* Target, int X, int Y);
    // The drag object of the view (and of NoinputPanel): a drag of the view's collection.
    void NoinputPanelStartDrag(TObject* Sender, TDragObject*& DragObject);

protected:
    virtual TChannelview* CreateChannelView(TActiveColl* Coll);
    void Dispatch(TMessage& Message) override;

private:
    void BuildActions();
    void BuildMenus();
    void SendCommand(uint16_t Code, int32_t Arg);
    void LevelAction();
    void ViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewMouseMove(TShiftState Shift, int X, int Y);
    void JoyPaint();
    void ChanviewboxResize();
    void SyncPackedCheck();

    bool FMonitorOnly = false;
    int FJoyPos = 0;
    bool FLevelDragging = false;
    TPoint FLastMouse{-1, -1};
    uint64_t FLastRefresh = 0;
    TNotifyEvent FBindingHook;
};
