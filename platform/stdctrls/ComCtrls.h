// The common controls of the toolkit: the up-down pair of arrows, the tab control and
// the page control with its tab sheets.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/StringList.h"
#include "platform/ui/Controls.h"

class TCustomImageList;

// Loads the common-control classes named by the ICC_ flags (once each).
void InitCommonControl(uint32_t Classes);

// ---------------------------------------------------------------------------------------
// Up-down

enum TUDAlignButton : uint8_t { udLeft, udRight };
enum TUDOrientation : uint8_t { udHorizontal, udVertical };
enum TUDBtnType : uint8_t { btNext, btPrev };
enum TUpDownDirection : uint8_t { updNone, updUp, updDown };

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;

// Two arrow buttons that step Position between Min and Max by Increment. With an
// Associate (an edit, say) the arrows sit beside it and it shows the position. Before
// each step OnChanging and OnChangingEx may refuse it; after it OnClick tells which arrow.
class TCustomUpDown : public TWinControl {
    TARN_CLASS(TCustomUpDown, TWinControl)
public:
    explicit TCustomUpDown(TComponent* AOwner);

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position();
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value);
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value);
    TWinControl* Associate() const { return FAssociate; }
    void SetAssociate(TWinControl* Value);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value);
    bool Thousands() const { return FThousands; }
    void SetThousands(bool Value);
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value);

    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;
    TUDChangingEventEx OnChangingEx;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void FollowBounds(const TRect& Was, const TRect& Now) override;
    // Asks OnChanging and OnChangingEx; false refuses the step to NewValue.
    virtual bool CanChange(int NewValue, int Delta);
    virtual void Click(TUDBtnType Button);

private:
    void CNNotify(TMessage& Message);
    void CNScroll(TMessage& Message);

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    TUDOrientation FOrientation = udVertical;
    TUDAlignButton FAlignButton = udRight;
    TWinControl* FAssociate = nullptr;
    bool FArrowKeys = true;
    bool FThousands = true;
    bool FWrap = false;
};

class TUpDown : public TCustomUpDown {
    TARN_CLASS(TUpDown, TCustomUpDown)
public:
    using TCustomUpDown::TCustomUpDown;
};

// ---------------------------------------------------------------------------------------
// Tab control

enum TTabStyle : uint8_t { tsTabs, tsButtons, tsFlatButtons };
enum TTabPosition : uint8_t { tpTop, tpBottom, tpLeft, tpRight };

class TCustomTabControl;
using TDrawTabEvent = std::function<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TTabStrings;

// A row of tabs (the platform's tab control). The area inside the tabs, DisplayRect, is
// where its children go.
class TCustomTabControl : public TWinControl {
    TARN_CLASS(TCustomTabControl, TWinControl)
public:
    explicit TCustomTabControl(TComponent* AOwner);
    ~TCustomTabControl() override;

    TStrings* Tabs() const;
    void SetTabs(TStrings* Value);
    int TabIndex();
    void SetTabIndex(int Value);
    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle Value);
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition Value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // The area inside the tabs, in client coordinates.
    TRect DisplayRect();
    TRect TabRect(int Index);
    // The tab under a client point; -1 for none.
    int IndexOfTabAt(int X, int Y);
    int RowCount();
    TCanvas* Canvas() const { return FCanvas.get(); }

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TDrawTabEvent OnDrawTab;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void AdjustClientRect(TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual bool CanChange();
    virtual void Change();
    virtual void DrawTab(int TabIndex, const TRect& Rect, bool Active);
    // The image of a tab; -1 for none.
    virtual int GetImageIndex(int TabIndex) { return TabIndex; }
    // Makes the tabs of the window again from Tabs.
    void UpdateTabs();

    bool FTabsChanging = false;

private:
    friend class TTabStrings;

    void CNNotify(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    HWND ScrollArrows();
    int FirstShownTab();
    void ShowTabsFrom(int First);
    void ImagesChanged();

    TTabStrings* FTabs;
    int FTabIndex = -1;
    // The first tab the row showed when its window went, and how many tabs it had, for the
    // next window.
    int FFirstShownTab = 0;
    int FTabCountShown = 0;
    TTabStyle FStyle = tsTabs;
    TTabPosition FTabPosition = tpTop;
    bool FMultiLine = false;
    bool FHotTrack = false;
    bool FOwnerDraw = false;
    TCustomImageList* FImages = nullptr;
    int FTabHeight = 0;
    int FTabWidth = 0;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
};

class TTabControl : public TCustomTabControl {
    TARN_CLASS(TTabControl, TCustomTabControl)
public:
    using TCustomTabControl::TCustomTabControl;
};

// ---------------------------------------------------------------------------------------
// Page control

class TPageControl;

// One page of a page control: a container whose tab shows its caption.
class TTabSheet : public TWinControl {
    TARN_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* AOwner);

    void BeforeDestruction() override;

    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    // The page's place among the pages.
    int PageIndex() const;
    void SetPageIndex(int Value);
    // The tab's place among the visible tabs; -1 without a visible tab.
    int TabIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool Highlighted() const { return FHighlighted; }
    void SetHighlighted(bool Value);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    virtual void DoShow();
    virtual void DoHide();

private:
    friend class TPageControl;

    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    int FImageIndex = 0;
    bool FHighlighted = false;
};

// Pages under tabs: the page of the chosen tab shows; the others hide. OnChanging may
// refuse the user's change of tab; OnChange follows it (not a change made in code).
class TPageControl : public TCustomTabControl {
    TARN_CLASS(TPageControl, TCustomTabControl)
public:
    explicit TPageControl(TComponent* AOwner);

    void BeforeDestruction() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int Index) const;
    TTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* Page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    // The page after (or before) CurPage, wrapping; with CheckTabVisible only pages whose tab shows.
    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
    void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

protected:
    void Dispatch(TMessage& Message) override;
    void Change() override;
    int GetImageIndex(int TabIndex) override;

private:
    friend class TTabSheet;

    void InsertPage(TTabSheet* Page);
    // Freed: the page is being freed, and the control lets go of it should a page's OnShow
    // free the control meanwhile.
    void RemovePage(TTabSheet* Page, bool Freed);
    void MovePage(TTabSheet* Page, int NewIndex);
    void RebuildPageTabs();
    void ChangeActivePage(TTabSheet* Page);
    TTabSheet* PageOfTab(int TabIndex) const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    TTabSheet* FFreedPage = nullptr;
};
