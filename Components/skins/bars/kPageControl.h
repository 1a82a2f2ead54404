// The skinned page control, its tab sheets and the close button of a tab.
//
// Without an active skin the page control is the platform's page control plus three things
// of its own: the hint over a tab is that tab's sheet's hint, small "X" close buttons can
// sit on the tabs (ShowCloseBtns), and it answers the skin command message. With an active
// skin it paints its body, tabs and close buttons itself from skin sections, keeps one row
// of tabs scrollable with a skinned up-down and lights the tab under the mouse.
//
// A close click asks OnCloseBtnClick whether and how to close, with the tab index of the
// button's page for the plain button and the page index for a skinned one (they differ
// only while tabs are hidden); the page is freed or its tab hidden only if it is still the
// control's page after the handler, and the page active before stays active unless it was
// the one closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/core/Sets.h"
#include "platform/stdctrls/ComCtrls.h"

class TkPageControl;
class TkTabSheet;
class TkUpDown;

enum TskCloseAction : uint8_t { acaHide, acaFree };
using TskCloseBtnClick = std::function<void(TComponent* Sender, int Index, bool& CanClose, TskCloseAction& Action)>;

// The left button went down on a skinned close button.
extern bool CloseBtnPressed;

// The rectangle a skin paints for a tab whose platform rectangle is Item: tabs of style
// tsTabs overlap their neighbours and the body by position; buttons keep Item.
TRect SkinTabRectOf(TTabPosition Position, TTabStyle Style, TRect Item, bool Active);
// The row (1 .. RowCount) of a tab in the tab strip, the row beside the body last.
int TabRowOf(TTabPosition Position, int RowCount, const TRect& Tab, const TRect& Strip);

// Per-tab skin settings that are only stored.
class TkTabSkinData : public TPersistent {
    TARN_CLASS(TkTabSkinData, TPersistent)
public:
    bool CustomColor = false;
    bool CustomFont = false;
    std::string SkinSection;
};

// The "X" button the page control places on a tab while close buttons show without a skin.
class TkTabBtn : public TkSpeedButton {
    TARN_CLASS(TkTabBtn, TkSpeedButton)
public:
    explicit TkTabBtn(TComponent* AOwner);
    ~TkTabBtn() override;

    // The sheet the button closes; cleared when the sheet goes.
    TkTabSheet* Page = nullptr;

protected:
    void Paint() override;
};

class TkTabSheet : public TTabSheet {
    TARN_CLASS(TkTabSheet, TTabSheet)
public:
    explicit TkTabSheet(TComponent* AOwner);
    ~TkTabSheet() override;

    void BeforeDestruction() override;
    // While its page control is skinned: its border and its controls too, as its print gives them.
    void PaintTo(HDC DC, int X, int Y) override;

    TkTabSkinData* SkinData() const { return FSkinData.get(); }
    // The section of this page's tab; empty: the page control's choice.
    const std::string& TabSkin() const { return FTabSkin; }
    void SetTabSkin(const std::string& Value);
    const std::string& ButtonSkin() const { return FButtonSkin; }
    void SetButtonSkin(const std::string& Value);
    // The tab gets a close button while the page control shows them.
    bool UseCloseBtn() const { return FUseCloseBtn; }
    void SetUseCloseBtn(bool Value);
    // Owned by the page control; nil while none.
    TkTabBtn* CloseBtn = nullptr;

protected:
    // The sheet is not repainted whole when it is resized: its background comes from the
    // page control's image.
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;

private:
    TkPageControl* SkinnedPageControl() const;
    bool HandleSkinCommandForPage(TMessage& Message, TkPageControl* Control);
    // False when a graphic child's OnPaint freed the sheet (its form).
    bool EraseFromCache(TMessage& Message, TkPageControl* Control);
    void PaintBorderFromCache(TMessage& Message, TkPageControl* Control);
    void PaintBorderStrips(HDC DC, TkPageControl* Control);
    void PrintFromCache(TMessage& Message, TkPageControl* Control);
    void InvalidatePageControl();

    std::unique_ptr<TkTabSkinData, TObjectDeleter> FSkinData;
    std::string FTabSkin;
    std::string FButtonSkin;
    bool FUseCloseBtn = true;
};

class TkPageControl : public TPageControl {
    TARN_CLASS(TkPageControl, TPageControl)
public:
    explicit TkPageControl(TComponent* AOwner);
    ~TkPageControl() override;

    void AfterConstruction() override;
    void Loaded() override;
    // Skinned: its tabs and frame too, as the print gives them.
    void PaintTo(HDC DC, int X, int Y) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TskAnimatEvents AnimatEvents() const { return FAnimatEvents; }
    void SetAnimatEvents(TskAnimatEvents Value) { FAnimatEvents = Value; }
    const std::string& CloseBtnSkin() const { return FCloseBtnSkin; }
    void SetCloseBtnSkin(const std::string& Value);
    bool ShowCloseBtns() const { return FShowCloseBtns; }
    void SetShowCloseBtns(bool Value);
    TskCloseBtnClick OnCloseBtnClick;

    // The page index of the tab under the mouse, -1 for none; never the active page.
    int HotTabIndex() const { return FHotTabIndex; }
    // The page index of the skinned close button under the mouse, -1 for none.
    int HotCloseBtn() const { return FHotCloseBtn; }
    TkUpDown* TabScroller() const { return FTabScroller; }
    int PaintedTabCount() const { return FPaintedTabCount; }
    const std::string& BodySection() const { return FBodySection; }
    int CloseBtnIndex() const { return FCloseBtnIndex; }

    // The page index whose tab holds P (client coordinates); -1 for none.
    int TabAtPos(TPoint P);
    TRect SkinTabRect(int TabIndex, bool Active);
    TRect TabStripRect();
    TRect BodyRect();
    int TabRow(int TabIndex);
    int VisibleTabCount() const;
    int HiddenTabCount();
    TRect CloseBtnRect(int TabIndex);

    void UpdateCloseButtons();
    void UpdateTabScroller();
    void UpdateCloseBtnMetrics();
    // The close button of a tab was clicked (with or without a skin).
    void CloseButtonClick(TObject* Sender);

    // Paints the close button of the tab at TabRect onto DC, over Bg: the picture under DC's
    // points, each at its point plus Bg's origin.
    virtual void PaintCloseBtn(HDC DC, const TRect& TabRect, const TskCacheInfo& Bg, int State);

protected:
    // A window made again comes with the common control's own tab arrows: the skin's
    // scroller takes their place at once. A close button's press the old window held ends.
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Change() override;

private:
    friend class TkTabSheet;

    bool Skinned() const;
    bool IsOwnPage(const TTabSheet* Page) const;
    // False when the close handler freed the control. ClipToLast: the skinned buttons show the
    // last page when the active last one goes.
    bool ClosePage(TkTabSheet* Page, int Index, bool ClipToLast);
    bool HandleOwnSkinCommand(TMessage& Message);
    bool HandleSkinnedMessage(TMessage& Message);
    void AfterSkinnedMessage(TMessage& Message);
    void HintShow(TMessage& Message);
    TRect PointerTabRect(int TabIndex);
    // The part of R around P, a point on no tab, that no tab reaches.
    TRect ClearOfTabs(TRect R, TPoint P);
    bool TabsLaidOutAnew(UINT Msg) const;
    void PageChangeNotify(TMessage& Message);
    void Redraw(uint32_t Flags);
    void AdaptThirdPartyControls();
    void ChildCreatedOrDestroyed(TMessage& Message);

    std::string BodySectionName() const;
    // The painters of tabs answer false once a tab's OnDrawTab, the caller's code, freed the
    // control (its form, say): their callers then touch nothing of it.
    bool PaintSkinned(HDC DC, bool Print);
    bool PaintInactiveTabs(const TskCacheInfo& Bg);
    bool PaintTabTo(TTabSheet* Page, int State, TPoint Offset, TBitmap* Target);
    bool PaintTabContents(TTabSheet* Page, int State, const TRect& Tab, TPoint Offset, TBitmap* Target,
                          int SectionIndex);
    void PaintTopTabContents(TTabSheet* Page, int State, const TRect& R, TCanvas* C, int SectionIndex,
                             TCustomImageList* List);
    void PaintSideTabContents(TTabSheet* Page, int State, TRect R, TCanvas* C, int SectionIndex,
                              TCustomImageList* List);
    bool PaintTab(TTabSheet* Page, int State, HDC DC);
    bool RepaintTab(int PageIndex, int State);
    // PaintTab into DC clipped to the tab's item rectangle, outside the active tab.
    bool PaintTabInItsPlace(int PageIndex, int State, HDC DC);
    void PaintCloseButtons(HDC DC);
    void ExcludeCloseButtons(HDC DC);
    bool RepaintCloseBtn(int PageIndex, int State, int TabState);
    int TabSection(TTabSheet* Page, std::string& Name) const;
    int HotTabState() const;
    int TabStateOf(int PageIndex) const;

    void MouseMoveSkinned(TMessage& Message);
    void MouseLeftSkinned();
    bool PaintCloseBtnUnder(int PageIndex, TPoint P);
    void PaintFrameFromCache();
    int CloseBtnAt(TPoint P);
    int CloseBtnStateOf(int PageIndex) const;
    bool CloseClickSkinned(TMessage& Message);
    void LoseCloseBtnPress();

    void CreateTabScroller();
    void PlaceTabScroller();
    void TabScrollerClick(TObject* Sender, TUDBtnType Button);
    // The common control's chosen tab (TCM_GETCURSEL).
    int ChosenTab();
    // The tab index of the first tab the strip shows.
    int FirstShownTab();
    // One step of the tabs toward having Tab first; false when they did not move.
    bool StepTabsToward(int Tab);
    // The common control chose a tab: its tabs are scrolled from First, the first shown before,
    // as little as shows the chosen tab whole before the scroller.
    void ShowChosenTab(int First);
    void TabsMoved();
    void FreeOrphanButtons();

    TkSkinnedControlState FSkin;
    int FPaintedTabCount = 0;
    std::string FBodySection;
    TkUpDown* FTabScroller = nullptr;
    TskAnimatEvents FAnimatEvents{aeGlobalDef};
    bool FShowCloseBtns = false;
    std::string FCloseBtnSkin;
    int FHotTabIndex = -1;
    int FHotCloseBtn = -1;
    int FPressedCloseBtn = -1;
    int FCloseBtnIndex = -1;
    int FCloseBtnWidth = 0;
    int FCloseBtnHeight = 0;
    int FAdaptedPageCount = -1;
    // The first tab shown when the common control's change of tab began.
    int FFirstTabBefore = 0;
};
