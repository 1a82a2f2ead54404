// Tool bars and cool bars: the platform's tool bar whose buttons are TToolButton
// controls, and the platform's rebar whose bands each hold one control.
//
//   auto* Bar = New<TToolBar>(Form);            // aligned to the top of its parent
//   Bar->SetParent(Form);
//   Bar->SetImages(Images);
//   auto* Open = New<TToolButton>(Form);
//   Open->SetImageIndex(0);
//   Open->OnClick = [](TObject*) { ... };
//   Open->SetParent(Bar);                        // buttons line up in the order they join
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stdctrls/ActionClient.h"
#include "platform/ui/Controls.h"

class TCustomImageList;
class TBasicAction;
class TActionLink;
class TPopupMenu;

enum TEdgeBorder : uint8_t { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = TSet<TEdgeBorder>;
enum TEdgeStyle : uint8_t { esNone, esRaised, esLowered };

// A windowed control with 3D edges of its own outside its client area.
class TToolWindow : public TWinControl {
    TARN_CLASS(TToolWindow, TWinControl)
public:
    explicit TToolWindow(TComponent* AOwner);

    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders Value);
    TEdgeStyle EdgeInner() const { return FEdgeInner; }
    void SetEdgeInner(TEdgeStyle Value);
    TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
    void SetEdgeOuter(TEdgeStyle Value);

    // The client and child windows as the platform paints them, inside the edges.
    void PaintTo(HDC DC, int X, int Y) override;

protected:
    void Dispatch(TMessage& Message) override;
    TRect NonClientFrame() override;
    // The pixels the edges take on each side.
    TRect EdgeFrame() const;

private:
    void EdgesChanged();
    // The edges around the client area, into a DC in the window's coordinates.
    void DrawEdges(HDC DC);
    RECT WindowPicture() const;
    void WMPrint(TMessage& Message);

    TEdgeBorders FEdgeBorders{ebLeft, ebTop, ebRight, ebBottom};
    TEdgeStyle FEdgeInner = esRaised;
    TEdgeStyle FEdgeOuter = esLowered;
};

// ---------------------------------------------------------------------------------------
// Tool bar

enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

// A button of a tool bar. The tool bar's window draws it; the control keeps its place.
class TToolButton : public TGraphicControl {
    TARN_CLASS(TToolButton, TGraphicControl)
public:
    explicit TToolButton(TComponent* AOwner);
    ~TToolButton() override;

    TToolBar* ToolBar() const { return FToolBar; }
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // A down check button; a check button of a group (Grouped) releases the others.
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool Grouped() const { return FGrouped; }
    void SetGrouped(bool Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    bool Indeterminate() const { return FIndeterminate; }
    void SetIndeterminate(bool Value);
    bool Marked() const { return FMarked; }
    void SetMarked(bool Value);
    // The next button starts a new row.
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value);
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    // The place among the tool bar's buttons.
    int Index() const;

    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);

    void SetEnabled(bool Value) override;
    // Runs the linked action, else OnClick.
    void Click() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);

private:
    friend class TToolBar;

    void Changed(bool Structure);
    void SetBarBounds(const TRect& R);

    TToolBar* FToolBar = nullptr;
    TToolButtonStyle FStyle = tbsButton;
    int FImageIndex = -1;
    bool FDown = false;
    bool FGrouped = false;
    bool FAllowAllUp = false;
    bool FIndeterminate = false;
    bool FMarked = false;
    bool FWrap = false;
    TPopupMenu* FDropdownMenu = nullptr;
    TActionClient FActionClient;
};

enum TCustomDrawStage : uint8_t { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum TCustomDrawStateItem : uint8_t {
    cdsSelected,
    cdsGrayed,
    cdsDisabled,
    cdsChecked,
    cdsFocused,
    cdsDefault,
    cdsHot,
    cdsMarked,
    cdsIndeterminate,
};
using TCustomDrawState = TSet<TCustomDrawStateItem>;
enum TTBCustomDrawFlag : uint8_t { tbNoEdges, tbHiliteHotTrack, tbNoOffset, tbNoMark, tbNoEtchedEffect };
using TTBCustomDrawFlags = TSet<TTBCustomDrawFlag>;

using TTBAdvancedCustomDrawEvent =
    std::function<void(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawBtnEvent =
    std::function<void(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                       TTBCustomDrawFlags& Flags, bool& DefaultDraw)>;

class TToolBar : public TToolWindow {
    TARN_CLASS(TToolBar, TToolWindow)
public:
    explicit TToolBar(TComponent* AOwner);

    void BeforeDestruction() override;

    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TToolButton* Buttons(int Index) const;
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* HotImages() const { return FHotImages; }
    void SetHotImages(TCustomImageList* Value);
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool List() const { return FList; }
    void SetList(bool Value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    bool Wrapable() const { return FWrapable; }
    void SetWrapable(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // The user may move the buttons (Shift and drag) and open the platform's
    // customisation dialog (a double click); the bar takes the order the user leaves.
    bool Customizable() const { return FCustomizable; }
    void SetCustomizable(bool Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    TCanvas* Canvas() const { return FCanvas.get(); }

    TTBAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

private:
    friend class TToolButton;

    void InsertButton(TToolButton* Button);
    void RemoveButton(TToolButton* Button);
    // Makes the platform's buttons anew from the controls.
    void RecreateButtons();
    // Gives the platform button the control's state.
    void UpdateButtonState(TToolButton* Button);
    void UpdateButtonBounds();
    void ButtonClicked(TToolButton* Button);
    void CNNotify(TMessage& Message);
    // The platform bar's buttons were moved by the user: the controls take its order (a
    // second call finds nothing to do).
    void TakeUsersOrder();
    void CustomDraw(TMessage& Message);
    void ApplyImageLists();
    TToolButton* ButtonOfCommand(int Command) const;
    void SetImageList(TCustomImageList*& Field, TCustomImageList* Value);

    std::vector<TToolButton*> FButtons;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FHotImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    bool FFlat = false;
    // The platform bar's press lost its mouse: the release that may still come clicks nothing.
    bool FPressLost = false;
    bool FList = false;
    bool FShowCaptions = false;
    bool FWrapable = true;
    bool FTransparent = false;
    bool FCustomizable = false;
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    int FIndent = 0;
    bool FRecreating = false;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
};

// ---------------------------------------------------------------------------------------
// Cool bar

class TCoolBar;

// A band of a cool bar, holding one windowed control.
class TCoolBand {
public:
    explicit TCoolBand(TCoolBar* CoolBar, int ID) : FCoolBar(CoolBar), FID(ID) {}

    TCoolBar* CoolBar() const { return FCoolBar; }
    TWinControl* Control() const { return FControl; }
    void SetControl(TWinControl* Value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // The band's width when it is not the last of its row.
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value);
    // 0: the height of the control.
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value);
    // The band starts a new row.
    bool Break() const { return FBreak; }
    void SetBreak(bool Value);
    // No gripper: the user cannot move or size the band.
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int ID() const { return FID; }
    int Index() const;
    // The height of the band's row.
    int Height() const;

private:
    friend class TCoolBar;
    void Changed();

    TCoolBar* FCoolBar;
    int FID;
    TWinControl* FControl = nullptr;
    std::string FText;
    int FImageIndex = -1;
    int FWidth = 100;
    int FMinWidth = 0;
    int FMinHeight = 0;
    bool FBreak = true;
    bool FFixedSize = false;
    bool FVisible = true;
};

enum TCoolBandMaximize : uint8_t { bmNone, bmClick, bmDblClick };

class TCoolBar : public TToolWindow {
    TARN_CLASS(TCoolBar, TToolWindow)
public:
    explicit TCoolBar(TComponent* AOwner);
    ~TCoolBar() override;

    int BandCount() const { return static_cast<int>(FBands.size()); }
    TCoolBand* Bands(int Index) const;
    // The new band. The change it makes is told (OnChange) at once when the bar has a window; a
    // handler that frees the bar ends this with EAbort, so no freed band is handed out.
    TCoolBand* AddBand();
    void DeleteBand(int Index);
    TCoolBand* FindBand(TControl* AControl) const;
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool Value);
    bool FixedOrder() const { return FFixedOrder; }
    void SetFixedOrder(bool Value);
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool Value);
    TCoolBandMaximize BandMaximize() const { return FBandMaximize; }
    void SetBandMaximize(TCoolBandMaximize Value);

    // The bands were moved or sized.
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

private:
    friend class TCoolBand;

    // Before the message reaches the platform bar: ends a press that lost the mouse. False
    // when the bar went meanwhile: the message is done.
    bool FollowPress(TMessage& Message);

    // Makes the platform's bands anew from the band list; answers whether the bar's height
    // changed on the way.
    bool RebuildBands();
    // After a change the caller made: OnChange when the bands are made.
    void UpdateBands();
    // After a change met inside a message: OnChange when the program's loop comes to it.
    void UpdateBandsLater();
    void PostChange();
    void ReadBandSizes();
    void CNNotify(TMessage& Message);

    std::vector<std::unique_ptr<TCoolBand>> FBands;
    int FNextID = 0;
    TCustomImageList* FImages = nullptr;
    bool FShowText = true;
    bool FVertical = false;
    bool FFixedOrder = false;
    bool FFixedSize = false;
    TCoolBandMaximize FBandMaximize = bmClick;
    bool FUpdating = false;
    bool FHeightChanged = false;  // while updating: OnChange is owed
    bool FChangePosted = false;   // a notice for OnChange waits in the window's queue
    // A press of the left button that the platform bar holds the mouse for (a band's grip
    // dragged), the last point the bar saw of it, and whether the mouse was taken from it.
    bool FPressHeld = false;
    bool FPressLost = false;
    LPARAM FPressAt = 0;
};
