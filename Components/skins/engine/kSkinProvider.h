// The skin component that a form carries. It owns the form's skin state, takes over the
// form's WindowProc when it is made and answers the skin queries on the form's behalf.
// Without an active skin it gives every other message to the form's own procedure
// unchanged, so the form keeps its standard look; with one it draws the frame, caption
// and caption buttons itself, cuts the window region and stands in for the system menu.
// When it goes, the form gets its previous WindowProc back before anything else is freed.
//
// A form creates it among its components, once; the form frees it with itself:
//
//   kSkinProvider1 = New<TkSkinProvider>(this);              // section "FORM"
//   kSkinProvider1->SkinData()->SetSkinSection("DIALOG");    // a dialog-like form
//   kSkinProvider1->SetCaptionAlignment(taCenter);
//
// A provider placed on a frame warns once and serves the frame's form. A provider with no
// form up its owner chain, and a second provider on the same form, stay inert: they hook
// nothing and register nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kCaptionButtons.h"
#include "Components/skins/engine/kCommonData.h"
#include "platform/core/Component.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTypes.h"

class TkMDIForm;
class TkSkinMenuLine;
class TkSystemMenu;
class TskScrollWnd;
class TskCtrlAdapter;
class TMenuItem;
struct TSMSkinCmd;

enum TkGripMode : uint8_t { gmNone, gmRightBottom };
enum TkResizeMode : uint8_t { rmStandard, rmBorder };

// Asked by the form's control adapter for each control it considers: whether the control
// may be taken, and with which section.
using TAddItemEvent = std::function<void(TComponent* Item, bool& CanBeAdded, std::string& SkinSection)>;
// Told by the adapter after it took a control, with the control's new skin state.
using TSetSkinPropsEvent = std::function<void(TComponent* Item, TkCommonData* Data)>;

class TkSkinProvider : public TComponent {
    TARN_CLASS(TkSkinProvider, TComponent)
public:
    explicit TkSkinProvider(TComponent* AOwner);
    // Gives a form that lives on its previous WindowProc back first; a form whose frame it
    // drew gets its system menu back and loses the skin's window region.
    ~TkSkinProvider() override;
    void BeforeDestruction() override;

    // A provider made while the skin is active attaches it at once.
    void AfterConstruction() override;
    // A form built while the skin is active takes it whole: the adapter, the skin, the
    // system menu's items, the title buttons' image and the MDI client.
    void Loaded() override;

    // The section "FORM" unless set otherwise; the form is its owner control.
    TkCommonData* SkinData() const { return FSkinData.get(); }
    // The served form: the first form up the owner chain; nil for an inert provider.
    TCustomForm* Form() const { return FForm; }

    // The setters of the caption's alignment, its icon and its section mark the window
    // image stale and repaint a visible form's frame.
    TAlignment CaptionAlignment() const { return FCaptionAlignment; }
    void SetCaptionAlignment(TAlignment Value);
    bool ShowAppIcon() const { return FShowAppIcon; }
    void SetShowAppIcon(bool Value);
    // The caption bar's section; TitleSection is "FORMTITLE" while it is empty.
    const std::string& TitleSkin() const { return FTitleSkin; }
    void SetTitleSkin(const std::string& Value);
    std::string TitleSection() const;
    // The main-menu line's section, "MENULINE" while empty.
    const std::string& MenuLineSkin() const { return FMenuLineSkin; }
    // A designer shows the new section at once.
    void SetMenuLineSkin(const std::string& Value);
    // Off, the system draws the form's frame again (theme, system menu, scroll bars, no
    // region); on again, a skinned form takes its system menu and repaints its frame.
    bool DrawNonClientArea() const { return FDrawNonClientArea; }
    void SetDrawNonClientArea(bool Value);
    TkGripMode GripMode() const { return FGripMode; }
    void SetGripMode(TkGripMode Value);
    bool MakeSkinMenu() const { return FMakeSkinMenu; }
    void SetMakeSkinMenu(bool Value) { FMakeSkinMenu = Value; }
    TkResizeMode ResizeMode() const { return FResizeMode; }
    void SetResizeMode(TkResizeMode Value);
    bool ScreenSnap() const { return FScreenSnap; }
    void SetScreenSnap(bool Value) { FScreenSnap = Value; }
    int SnapBuffer() const { return FSnapBuffer; }
    void SetSnapBuffer(int Value) { FSnapBuffer = Value; }
    // The form takes the skin's global colour while skinned, clBtnFace otherwise; a form
    // whose SkinData keeps its custom colour keeps it.
    bool UseGlobalColor() const { return FUseGlobalColor; }
    void SetUseGlobalColor(bool Value);

    TAddItemEvent OnSkinItem;
    TSetSkinPropsEvent OnSetSkinPropsEvent;

    // The form's window procedure while the provider lives.
    void FormWindowProc(TMessage& Message);
    // Told through NotifyFormProvider that something of the form changed; the provider
    // keeps nothing that this makes stale.
    void FormChanged() {}

    // Follows the manager's skin when the form has a window: the system menu is taken
    // over and made, the section indexes read, the form takes the global colour.
    void AttachSkin();
    // Skinned: a form with a system menu loses WS_SYSMENU while the provider draws the
    // frame (the system then draws no caption buttons) and HasSysMenu is set. Unskinned:
    // the style comes back.
    void ApplySysMenuStyle(bool Skinned);
    bool HasSysMenu() const { return FHasSysMenu; }
    // The menus the form owns follow the skin of the default manager: with Skinned the
    // main menu's top items are drawn by the skinned menu painter (while the provider
    // draws the frame) and the popups by its popup painter (while popups are skinned);
    // without it the painter's handlers are taken off again. A menu given a new drawing
    // fires its OnChange, which may free the form and this provider with it: false then.
    bool SetupMenus(bool Skinned);
    // The form's menu bar is built again from its items; false without a main menu with
    // items, and while a rebuild is already running.
    bool RefreshMenuBar();
    // The menu bar built again once since the skin came. The menu's OnChange hears of the
    // rebuild, and a handler there may free the form and this provider with it: false then.
    bool ReadyMenuBar();
    // The skinned stand-in for the system menu; nil until a skin was attached.
    TkSystemMenu* SystemMenu() const { return FSystemMenu; }
    // The adapter of the form's foreign controls: made with the first skinned new skin or
    // refresh, freed when the skin goes; nil meanwhile.
    TskCtrlAdapter* ControlAdapter() const { return FAdapter.get(); }
    // While the skin data is skinned (active or not), the adapter is made when missing
    // and takes every control of the form. A derived provider may make it its own way;
    // the provider asks here whenever the skinned form needs one.
    virtual void MakeControlAdapter();
    // The adapted controls hear that the provider's skin goes, then the adapter is freed.
    void DropControlAdapter();
    // Shows the stand-in at a screen point, with the skin chooser when MakeSkinMenu is
    // set; without skinned popups the window's real system menu is shown instead.
    void ShowSkinSystemMenu(int X, int Y);
    // The window's real system menu with its commands enabled or greyed by the
    // stand-in's rules.
    HMENU PrepareWindowSystemMenu();

    // The user's own caption buttons and the caption icon's override.
    TkTitleButtons* TitleButtons() { return &FTitleButtons; }
    void SetTitleButtons(const TkTitleButtons& Value) { FTitleButtons.Assign(Value); }
    TkTitleIcon* TitleIcon() { return &FTitleIcon; }

    // Caption buttons. The record of a hit-test code (HTMINBUTTON, HTMAXBUTTON, HTCLOSE,
    // HTHELP, the MDI codes, TitleButtonHitBase + i); nil for any other code.
    TkCaptionBtnInfo* CaptionButton(int HT);
    // The skin's images of the buttons: large ones for forms with a full caption, small
    // ones otherwise; large ones after all when the skin has no small close button.
    void LocateButtonImages();
    // Lays the buttons out right to left from the right frame edge: the system buttons
    // the system menu's rules show, then the title buttons.
    void PlaceCaptionButtons();
    bool LargeButtons() const;
    int CaptionButtonWidth(const TkCaptionBtnInfo& Info) const;
    int CaptionButtonHeight() const;
    int TitleButtonWidth(const TkTitleButton& Button) const;
    // The room all caption buttons take from the right frame edge.
    int ButtonStripWidth() const;
    // The "TITLEBAR" decoration's width: the buttons' room and two thirds of a cell of the
    // image.
    int TitleImageWidth() const;
    int VisibleSysButtons() const;
    bool CaptionIconShown() const;
    int CaptionIconWidth() const;
    int CaptionIconHeight() const;
    TRect CaptionIconRect() const;

    // Geometry of the form's window, in pixels. Horizontal sizes come from the X frame
    // metrics and vertical sizes from the Y ones: the system gives a frame's thickness for
    // each direction, and a side strip measured down would miss or overlap the frame.
    int FormWidth() const;
    bool HasFrame() const;
    int TitleBarHeight() const;
    int FrameThicknessX() const;
    int FrameThicknessY() const;
    int FullFrameX() const;
    int FullFrameY() const;
    // The caption, frame and menu line above the client area.
    int HeaderHeight() const;
    int MenuBarHeight() const;
    bool HasMenuBar() const;
    // The lines the main menu's items take, counted once and kept until the skin, the
    // size or the menu changes.
    int MenuBarLines() const;
    // The main-menu line painted into the window image; nil for an inert provider.
    TkSkinMenuLine* MenuLine() const { return FMenuLine.get(); }
    // A top item of the main menu painted again into the window image in State, and R
    // (window coordinates) copied to the window.
    void RedrawMenuItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State);
    // The cached image does not exist or is not the window's size.
    bool CacheSizeStale() const;
    // The colour the client area is filled with: the form section's while skinned.
    TColor ClientFillColor() const;
    // The client area's top-left corner inside the window, the skinned scroll bars left
    // out.
    int ClientOffsetX() const;
    int ClientOffsetY() const;
    // Where the window has its client area's top: a print places the client there.
    int ClientTopInWindow() const;
    // The client's left edge in the picture lent to the children (SMC_GETBG), which a
    // mirrored form lends mirrored.
    int LentClientX() const;
    // An AutoScroll form's scroll bars are drawn by a skinned scroll subclass while the
    // skin is on; without the skin the subclass goes and the flat scroll bars come back.
    void SyncScrollSubclass();
    TskScrollWnd* ScrollSubclass() const { return FScrollWnd; }
    // The skin's size grip at the client's bottom-right corner (GripMode, not maximised),
    // with its image's top-left corner in window coordinates.
    bool GripShown() const;
    TPoint GripImagePos() const;
    // The MDI parent's window image shows the "MDIAREA" section in the MDI client's place:
    // between the frames, below the caption and menu line, beside the left-, right- and
    // bottom-aligned children.
    TRect MDIAreaRect() const;

    // The 1-pixel-high rectangles of key-coloured pixels in the corner rows of the form's
    // border mask (its top rows at 0, its bottom rows at the form's height less the mask's
    // WB), then in the top corner rows of the title's BORDERSMASK: what the window region
    // leaves out. Empty without a skin.
    const std::vector<TRect>& FrameAreas() const { return FFrameAreas; }
    void UpdateFrameAreas();
    // The window region becomes the form less its frame areas (a maximised form: its
    // window inset by the frame, so the frame lies off the screen); nothing when the
    // provider does not draw the frame, the form has no window or its menu loop runs. It
    // is applied without a repaint of its own: a repaint would start another WM_NCPAINT
    // round. The system may still paint the frame as the region changes, which runs the
    // form's OnPaint: answers whether the provider still lives.
    bool UpdateWindowRegion();
    // The region is rebuilt only when its shape changed since it was last applied (the
    // size, the window state, the border and title masks), when the skin changed or when
    // the system drew the frame meanwhile.
    bool RegionStale() const;
    // The form's rectangle placed at (X, Y) less the frame areas moved there; the caller
    // owns the region.
    HRGN MakeWindowRegion(int X, int Y) const;

    // Non-client painting. The whole window is painted from one image, SkinData's cache
    // bitmap: frame, caption with icon, buttons and text. It is rebuilt only when stale;
    // with a border of one state a change of the caption alone repaints only the title
    // over the saved title area. Building it runs the form's OnPaint when children take
    // their background from it; that handler may free the form, and the provider with it:
    // this and the painters below answer whether the provider still lives.
    bool RenderNonClient();
    // WM_NCPAINT: the window region when it is stale, then the frame from the image.
    void HandleNCPaint();
    bool CopyFrameToDC(HDC DC);
    bool CopySizingBorderToDC(HDC DC);
    // The frame at once from a fresh image: a maximised MDI child's into its MDI parent.
    void PaintNonClientNow();
    // The frame caches go stale, the menu lines are counted again and the frame repaints.
    void InvalidateNonClient();

    // Client painting from the same image. PaintClientTo fills a simple background with
    // ClientFillColor or copies the image's client part, leaving out windowed children,
    // then paints the graphic children; with Repaint the children hear that the parent
    // painted. EraseClient (WM_ERASEBKGND; nil DC: the form's own) adds the size grip;
    // PaintClientArea answers WM_PAINT.
    bool PaintClientTo(HDC DC, bool Repaint);
    // The form's graphic children into DC at its origin; false when a child's paint handler
    // freed the form or this provider alone.
    bool PaintFormsGraphicChildren(HDC DC);
    bool EraseClient(HDC DC);
    bool PaintClientArea(TMessage& Message);
    // The grip over the form's background: where that is a colour, with the parts of the
    // skin's border that reach into the client copied under it first.
    void PaintGripImage(HDC DC);

    // A borderless form laid over the caption (Full: the whole form) that shows the window
    // image while the system draws a caption of its own below it.
    void ShowCoverForm(bool Full);
    void HideCoverForm();
    TCustomForm* CoverForm() const { return FCoverForm; }
    // The end of the menu line with the maximised child's buttons, from the image, for the
    // cover of an MDI parent's menu loop.
    void MenuCoverPaint(TObject* Sender);
    // The left of a part Width wide that stands Left from the left end of the menu line in a
    // window laid out left to right. Laid out right to left, the system's menu bar runs from
    // the right: the child's icon and buttons, which it finds there, take the mirror place.
    int MenuLineX(int Left, int Width) const;

    // The companion of an MDI parent form that skins its MDI client window; made with the
    // skin (and MDIFormProvider set to this provider), freed without it.
    void ManageMDIClient(bool Value);
    TkMDIForm* MDIForm() const { return FMDIForm.get(); }
    // The MDI parent shows the close, restore and minimise buttons of its maximised child.
    bool MDIButtonsShown() const;
    // One cell of the MDI close image; 16 without one.
    int MDIButtonWidth() const;
    int MDIButtonHeight() const;
    // The menu line places the three buttons at its right end (its left end in a window
    // laid out right to left), minimise, restore, close,
    // and draws them into the window image: faded when the child's rules forbid the
    // button's command, or in the normal look of an inactive form. Nothing while they are
    // not shown.
    void PaintMDIButtons(TBitmap* Cache);
    // The form's redrawing stops (with WithMDI, an MDI child's parent's too) and starts
    // again.
    void LockFormUpdate(bool WithMDI);
    void UnlockFormUpdate(bool WithMDI);
    TkSkinProvider* HeldMDIParent() const;
    static void ReleaseFreedChildsParent(TkSkinProvider* Parent);
    // The hit-test code of a screen point on the drawn frame: the caption buttons and the
    // caption icon (HTSYSMENU); 0 when the system's own answer stands.
    int HitTestAt(TPoint Screen);
    // True, after taking the hot look off the caption buttons, when the screen point lies
    // outside the window inset by 2 pixels (Rect(2, 2, Width - 4, Height - 4)).
    bool LeaveIfOutside(TPoint Screen);
    // The button of a hit-test code becomes hot (pressed); the one before is normal again.
    // Each changed button is repainted on its own, from the title saved behind the buttons.
    void SetHotButton(int HT, bool Repaint);
    void SetPressedButton(int HT);
    void RedrawCaptionButton(int HT);
    int HotButton() const { return FHotButtonHT; }

    // The outline that ResizeMode rmBorder drags instead of the window: started at a
    // screen point for a move (Moving) or for sizing by the border hit-test code DragHT,
    // following the cursor on the desktop while the mouse moves, and giving the window its
    // place and size at the end. A sizing outline keeps the form's minimum size; one whose
    // capture is lost before the release is cancelled.
    void BeginOutlineDrag(int X, int Y, bool Moving, int DragHT);
    void DragOutlineTo(int X, int Y);
    void EndOutlineDrag();
    bool OutlineActive() const;
    TRect OutlineRect() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend void RepaintMDIParent();
    bool AnswerInEveryState(TMessage& Message);
    bool IsSkinnedNow() const;
    void AnswerSkinned(TMessage& Message);
    void DispatchSkinned(TMessage& Message);
    void AfterSize(TMessage& Message);
    void BeforeSize(TMessage& Message);
    void Created(TMessage& Message);
    void Activated(TMessage& Message);
    void TextChanging(TMessage& Message);
    void IconChanged(TMessage& Message);
    void FontChanged(TMessage& Message);
    void PaintMessage(TMessage& Message);
    void EraseBackground(TMessage& Message);
    void PrintForm(TMessage& Message);
    void PrintFormClient(TMessage& Message);
    bool Printable() const;
    bool PrintClientArea(HDC DC);
    void PrintChildren(HDC DC, LPARAM Flags);
    void PrintScrollBars(HDC DC);
    void ShowingChanged(TMessage& Message);
    void ShowWindowMessage(TMessage& Message);
    void MDIChildChanged(TMessage& Message);
    void ChildActivated(TMessage& Message);
    void ParentNotified(TMessage& Message);
    void ControlListChanged(TMessage& Message);
    void MeasuringMenuItem(TMessage& Message);
    void VisibleChanged(TMessage& Message);
    void MouseEntered(TMessage& Message);
    void EnterMenuLoop(TMessage& Message);
    void MDIChildSysCommand(TMessage& Message);
    void MDIParentSysCommand(TMessage& Message);
    void MDIChildClose(TMessage& Message, TkSkinProvider* Parent, bool Maximised);
    void MDIChildMinimize(TMessage& Message, bool Maximised);
    void MDIChildMaximize(TMessage& Message, const TkSkinProvider* Parent);
    void MDIChildRestore(TMessage& Message, const TkSkinProvider* Parent, bool Maximised);
    void RestoreSiblingMDIChildren(TCustomForm* ParentForm);
    void RefreshSystemMenuItems();
    void NcPaint(TMessage& Message);
    void Resized(TMessage& Message);
    void Notified(TMessage& Message);
    void PopupMenuOpening(TMessage& Message);
    void EnabledChanged(TMessage& Message);
    void ColorChanged(TMessage& Message);
    void MenuChanged(TMessage& Message);
    void Floated(TMessage& Message);
    void ExitMenuLoop(TMessage& Message);
    void PositionChanging(TMessage& Message);
    void NcRightButtonDown(TMessage& Message);
    void NcRightButtonUp(TMessage& Message);
    void PopupSystemMenu(TMessage& Message);
    void MouseMoved(TMessage& Message);
    void CaptureLost(TMessage& Message);
    void EraseOutline();
    void CancelOutline();
    void MouseLeft(TMessage& Message);
    void SysColorChanged(TMessage& Message);
    void SettingChanged(TMessage& Message);
    void MDIChildDestroyed();
    void PaintMDIArea();
    void CoverFormWndProc(TMessage& Message);
    bool IsMDIChild() const;
    bool IsMDIParent() const;
    // The MDI parent of an MDI child: the form whose MDI client holds its window.
    TCustomForm* MDIParentForm() const;
    // An MDI child behind another, maximised child of its MDI parent.
    bool HiddenBehindMaximisedChild() const;
    int GripImage() const;
    void PaintGripInClient(HDC DC);
    int CellHeight(int ImageIndex, int Default) const;
    void FreeScrollSubclass();
    // The skinned scroll bars' thickness where they are shown; 0 otherwise.
    int SkinnedBarSize(int Kind) const;
    void NcHitTest(TMessage& Message);
    void NcButtonDown(TMessage& Message);
    void PressCaptionButton(int Code);
    void NcButtonUp(TMessage& Message);
    void NcDoubleClick(TMessage& Message);
    void SysCommand(TMessage& Message);
    void ShowSkinSystemMenuBelowIcon();
    void ShowSystemMenuOfIcon();
    bool InScrollBarCorner(TPoint P) const;
    void DrawOutline() const;
    void SaveButtonStrip(bool Full);
    int ButtonOrdinalAt(int X);
    int StripLeft() const;
    TPoint ScreenToWindowPoint(TPoint Screen) const;
    void ActivateFrame(TMessage& Message);
    bool PaintRepaintedChild(HDC DC, TControl* Child);
    bool PaintFormIntoImage(TBitmap* Cache);
    bool FirePaintOnWindowDC(HDC DC);
    void ShortenInnerMDIChildImage();
    bool ShowingMaximisedChild() const;
    bool PassToForm(TMessage& Message);
    bool SendSysCommand(uintptr_t Command);
    void CallHeldBack(TMessage& Message);
    // Both answer whether this provider still lives: the frames' paints run the forms' OnPaint.
    bool ActivateNewMDIChild();
    bool TakeSkinInMDIClient();
    void Recreated();
    void SnapToWorkArea(WINDOWPOS& Pos) const;
    bool TitleFromCache();
    bool RebuildWindowImage();
    void PaintTitle(const TRect& TitleRect);
    void PaintCaptionIcon(TBitmap* Cache);
    struct TCaptionIcon {
        HICON Handle;
        int Width;
        int Height;
    };
    TCaptionIcon CaptionIconSource() const;
    void PaintTitleBarImage(TBitmap* Cache);
    int TitleBarImage() const;
    void PaintTitleGlyph(TBitmap* Cache, TkTitleButton& Button, bool Pressed);
    void UpdateButtonGlow(int HT, TkCaptionBtnInfo& Info);
    void PaintCaptionButtons(TBitmap* Cache);
    bool ButtonFaded(int Look, bool Enabled) const;
    bool SysButtonEnabled(int HT) const;
    void PaintCaptionText(TBitmap* Cache);
    bool SingleStateBorder() const;
    void AnswerBackground(TMessage& Message);
    void AdaptOnRequest(const TSMSkinCmd& Cmd);
    bool ApplyWindowRegion();
    void RemoveOwnSkin(TMessage& Message);
    void RedrawAfterSkinRemoved();
    void PassUnskinned(TMessage& Message);
    void TakeNewSkin();
    // The adapter takes the form's controls: made when missing, else told to look again.
    // False when a caller's handler asked about a control freed the form, and this
    // provider with it.
    bool AdaptControls();
    void RetakeSkin();
    void RefreshSkinned(TMessage& Message);
    // The repaint runs the form's OnPaint: false when that freed the form and this provider.
    bool RedrawRefreshed();
    void PassToAdapter(TMessage& Message);
    void CaptionLookChanged();
    void SkinnedStateChanged();
    void DrawSkinnedFrameAgain();
    void GiveSystemFrameBack();
    bool IsOwnManager(const TSMSkinCmd& Cmd) const;
    // The form is neither read nor built any more, as far as its values go.
    bool FormValuesInPlace() const;
    bool SkinShows() const;
    bool FormIsIconic() const;
    bool HasDialogFrame() const;
    uint32_t FormStyleBits() const;
    int GlobalImage(const std::string& Name) const;
    int RestoreImage() const;
    // The image of GLOBALINFO, else the one of the form's own section.
    int GlobalOrOwnImage(const std::string& Name) const;
    int ButtonSpacing() const;
    int CellWidth(int ImageIndex, int Default) const;
    // The image an MDI button shows now, and whether the maximised child allows its command.
    int MDIButtonImage(int HT) const;
    bool MDIButtonEnabled(int HT) const;
    void PlaceButton(TkCaptionBtnInfo& Info, int Right, int Width);

    std::unique_ptr<TkCommonData, TObjectDeleter> FSkinData;
    TCustomForm* FForm = nullptr;
    std::function<void(TMessage&)> FSavedWndProc;

    TAlignment FCaptionAlignment = taLeftJustify;
    bool FDrawNonClientArea = true;
    TkGripMode FGripMode = gmNone;
    bool FMakeSkinMenu = true;
    std::string FMenuLineSkin;
    TkResizeMode FResizeMode = rmStandard;
    bool FScreenSnap = false;
    int FSnapBuffer = 10;
    bool FShowAppIcon = true;
    std::string FTitleSkin;
    bool FUseGlobalColor = true;

    std::vector<TRect> FFrameAreas;
    // The cached count of main-menu lines; -1 makes the next paint count again.
    mutable int FMenuLineCount = -1;
    std::unique_ptr<TkSkinMenuLine> FMenuLine;
    // The caption is drawn in its active look.
    bool FFormActive = true;
    // The provider was loaded with its form: the form's own values are in place.
    bool FFormBuilt = false;
    // The menu bar was built again once since the skin came.
    bool FMenusReady = false;
    // The form's menu loop runs; the window region is left alone meanwhile.
    bool FInMenuLoop = false;
    enum TSysButton { sbMin, sbMax, sbClose, sbHelp, sbMdiClose, sbMdiRestore, sbMdiMin, sbCount };
    TkCaptionBtnInfo FButtons[sbCount];
    int FUserButtonImage = -1;
    TkTitleButtons FTitleButtons{this};
    TkTitleIcon FTitleIcon;

    // What the window region's shape follows.
    struct TRegionShape {
        TPoint Size;
        bool Zoomed = false;
        bool Iconic = false;
        bool Inset = false;
        int BorderMask = -1;
        int TitleMask = -1;
        bool operator==(const TRegionShape&) const = default;
    };
    TRegionShape RegionShape() const;
    // The title section's BORDERSMASK image; -1 when it has none.
    int TitleBorderMask() const;
    // A maximised form's region is its window inset by the frame.
    bool InsetRegion() const;
    // The region must be cut anew; with the shape it was last cut for.
    bool FRegionStale = true;
    TRegionShape FRegionShape;
    // A region is being applied; the window position changes it causes are not the form's.
    bool FRegionBusy = false;
    // A whole window image was built once; until then another component of the form may
    // keep the window region for itself.
    bool FPaintedOnce = false;
    // The title behind the caption buttons, saved before they are drawn.
    std::unique_ptr<TBitmap, TObjectDeleter> FButtonStrip;
    // The hit-test code of the hot or pressed caption button; 0 none.
    int FHotButtonHT = 0;
    bool FCaptionPressHeld = false;
    // The caption button a held press began on.
    int FHeldButtonHT = 0;
    // The title area of the window image before the title was drawn over it.
    std::unique_ptr<TBitmap, TObjectDeleter> FTitleCache;
    bool FTitleCacheStale = true;

    // WS_SYSMENU was taken off the form; the provider draws the system buttons itself.
    bool FHasSysMenu = false;
    // The provider drew the form's frame when it began to go.
    bool FDrewFrameAtEnd = false;
    // Owned as a component of the provider.
    TkSystemMenu* FSystemMenu = nullptr;
    // An MDI parent still needs its companion when a skin arrives.
    bool FWantsMDIForm = true;
    std::unique_ptr<TkMDIForm, TObjectDeleter> FMDIForm;
    // The window state at the last show: 1 normal, 2 minimised, 3 maximised; 0 otherwise.
    uint8_t FShowKind = 0;
    // The form fades in as it is shown.
    bool FShowAnimating = false;
    TRect FLastClientRect;
    // Owned by the application; freed by HideCoverForm and with the provider.
    TCustomForm* FCoverForm = nullptr;
    std::function<void(TMessage&)> FCoverSavedProc;
    // Owned; it sits above the provider in the form's WindowProc while it lives.
    TskScrollWnd* FScrollWnd = nullptr;
    // Last, so that its subclasses go first.
    std::unique_ptr<TskCtrlAdapter, TObjectDeleter> FAdapter;
};

// The provider of the MDI parent form that skins its MDI client, and the provider of the
// MDI child whose maximised buttons that parent shows; nil while there is none. Each is
// cleared when its provider goes.
extern TkSkinProvider* MDIFormProvider;
extern TkSkinProvider* MDIChildProvider;
// A new MDI child was made while its MDI parent shows a maximised child: it maximises
// itself at its first paint, and the other children do not erase meanwhile.
extern bool MDIChildMaxPending;
// The cover over the right end of an MDI parent's menu line while its menu loop runs.
extern TCustomForm* MenuCoverForm;
// The MDI parent's frame and MDI client repainted at once after a change of its children.
void RepaintMDIParent();
// Whether an MDI child is shown: a child that goes is hidden first, while its MDI client may
// still name it as its active child; hidden, it covers nothing of the client.
bool MDIChildShown(TForm* Child);

// Pos snaps to Edge (Pos becomes Edge - Size) when its far side, Pos + Size, lies less than
// Buffer pixels from Edge.
void SnapEdge(int& Pos, int Edge, int Buffer, int Size);

// GetSystemMetrics unless tests put another source in place; nil brings it back.
using TSystemMetricProc = int (*)(int Index);
void SetSystemMetricProc(TSystemMetricProc Proc);

// Desktop composition: on when the system's major version is 6 or above and
// DwmIsCompositionEnabled reports it. The entry point is looked up in "DWMAPI.DLL" on
// first need; without the library or the entry point composition counts as off.
bool DwmCompositionOn();

using TDwmIsCompositionEnabledProc = HRESULT(WINAPI*)(BOOL* Enabled);
struct TDwmSupport {
    int MajorVersion = 0;
    TDwmIsCompositionEnabledProc IsCompositionEnabled = nullptr;  // nil when missing
};
// What DwmCompositionOn reads: the system's own facts, or those tests put in place.
// ResetDwmSupport brings the system's own back.
void SetDwmSupport(const TDwmSupport& Support);
void ResetDwmSupport();

// Gives a skinned window the composition frame's attributes while the engine's switch for
// them is on; nothing turns it on, so the window is left alone.
void ApplyDwmFramePolicy(HWND Window, bool Enable);
// The engine's services call no common step after a change: the empty one they could call
// would do nothing, so none is kept.

// The sizes of a window's rectangle and of its client rectangle, in pixels.
int WindowWidthOf(HWND Window);
int WindowHeightOf(HWND Window);
int ClientWidthOf(HWND Window);
int ClientHeightOf(HWND Window);
