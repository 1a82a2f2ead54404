// The skin state that every skinned control, frame adapter and window subclass owns:
// the skin manager it follows, the skin section it is drawn from with the indexes of
// that section's images, a cached image of the control, its update and hot/focus state,
// and its answers to the skin command message SM_SKINCMD.
//
// With no skin manager (as in this system) every test here finds the owner unskinned,
// background answers give the owner's own colour, and the owner paints its plain look.
//
// A skinned control holds one through TkSkinnedControlState (kSkinnedControlState.h) and
// lets it see its messages first:
//
//   class TkPanel : public TPanel {
//       TARN_CLASS(TkPanel, TPanel)
//   public:
//       explicit TkPanel(TComponent* AOwner) : TPanel(AOwner), FSkin(this, {.Kind = ckPanel, .CacheBmp = true}) {}
//       void Loaded() override
//       {
//           inherited::Loaded();
//           FSkin.Loaded();
//       }
//       TkCommonData* SkinData() const { return FSkin.SkinData(); }
//   protected:
//       void WndProc(TMessage& Message) override
//       {
//           if (!CommonWndProc(Message, SkinData()))
//               inherited::WndProc(Message);
//       }
//   private:
//       TkSkinnedControlState FSkin;
//   };
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kMaskData.h"
#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Controls.h"

class TkSkinManager;

// Bit of SkinStateFlags: the section needs no complex background, so children fill a
// colour instead of copying the owner's image.
constexpr uint16_t ssSimpleBg = 0x0001;
// Bit of BgKindFlags: the section has an image (bits 0-1 hold the gradient direction).
constexpr uint16_t bkImage = 0x0004;

class TkCommonData : public TPersistent {
    TARN_CLASS(TkCommonData, TPersistent)
public:
    // Owner is the control, adapter or subclass that owns this state; with CreateCacheBmp
    // an empty 24-bit cache bitmap is made.
    TkCommonData(TObject* Owner, bool CreateCacheBmp);
    ~TkCommonData() override;

    // Always upper case; an empty name is stored as "UNKNOWN". A change re-reads the
    // indexes and makes a ready owner refresh (valid section) or drop its skin; a form's
    // provider instead drops its window image, to be made anew, and hears OnSkinnedChange.
    const std::string& SkinSection() const { return FSkinSection; }
    void SetSkinSection(const std::string& Value);
    // The control keeps its own font colour, or its own background colour, over the skin.
    bool CustomFont() const { return FCustomFont; }
    void SetCustomFont(bool Value);
    bool CustomColor() const { return FCustomColor; }
    void SetCustomColor(bool Value);
    // The explicit manager, else the default one; nil when there is neither.
    TkSkinManager* GetSkinManager() const;
    // Whether this state still lives after a call that may free it: a subclass's state goes
    // with the form's provider, which a handler run for the subclass's question may free.
    TLifeFlag::TWatch LifeWatch() const { return FLife.Watch(); }
    // The default manager is stored as nil; nil (or the default manager) makes the state
    // follow the default manager's skin. A ready owner refreshes or drops its skin; a
    // form's provider is told of the new manager's skin by the manager's own broadcasts,
    // and hears OnSkinnedChange.
    void SetSkinManager(TkSkinManager* Value);
    // Fired for a form's provider when a new section or manager makes the state skinned
    // with an active skin, or ends that.
    TNotifyEvent OnSkinnedChange;

    // Called from the owner's Loaded: picks the default section and reads its indexes.
    void Loaded();

    // True only with a manager that holds this section, while neither the owner nor the
    // manager is being destroyed; with CheckActive the manager's skin must be active too.
    // Skinned and PositionDependent are asked of a state, so a caller without one (nil)
    // tests for it first and takes the answers of no state: not skinned, position dependent.
    bool Skinned(bool CheckActive = false) const;
    bool IsUpdating() const;
    bool ControlIsActive() const;
    // The owner's image depends on its parent's painting.
    bool ParentDependent() const;
    // The cached image must be rebuilt when the owner or its parent moves.
    bool PositionDependent() const;
    // The section needs more than a plain fill.
    bool HasComplexBg() const;
    bool IsTransparent() const;
    int MaxBorderWidth() const;
    // The colour children should use as background; State 0 is the normal look.
    TColor GetBgColor(int State, HWND Wnd) const;
    // The answer to SMC_GETBG. False when the owner (or Wnd) went meanwhile: a see-through
    // section asks its parent in turn, whose answer may build its form's image, whose OnPaint
    // may free the form; nothing of the owner is touched then.
    [[nodiscard]] bool FillBgInfo(TskBackgroundInfo& Info, int State, HWND Wnd) const;
    // Turns an answer that lends CacheBmp into one that lends it mirrored, with the client's
    // place in the mirrored picture at ClientX: the answer of a mirrored window that paints
    // its picture left to right (a skinned form), for its mirrored children. The mirrored
    // copy is made once for each picture: it serves every child's question until the owner
    // marks the picture rebuilt (CacheRebuilt) or CacheBmp's size changes.
    void LendCacheMirrored(TskBackgroundInfo& Info, int ClientX);
    // CacheBmp was painted anew: the mirrored copy lent from it is stale.
    void CacheRebuilt() { FMirroredStale = true; }
    // The request to draw (Info.PleaseDraw) of a mirrored asker of such a window, whose place
    // (Info.OffsetX, OffsetY) is counted from the client's right edge and which shows what
    // it is drawn mirrored: drawn from the mirrored copy, the client at (ClientX, ClientY).
    // False, with nothing drawn, when the answer is not the picture (a colour).
    bool DrawCacheMirrored(TskBackgroundInfo& Info, int State, int ClientX, int ClientY);
    // The parent's background at the owner's place: an image and offset, or a colour.
    // False when the owner was freed meanwhile: the parent's answer may build its form's
    // window image, which runs the form's OnPaint, and a handler that frees the form frees
    // the owner (and this) with it. The owner's paint ends there.
    [[nodiscard]] bool GetParentCacheInfo(TskCacheInfo& Info) const;

    void SetDefaultSection();
    void UpdateIndexes();
    void UpdateGradientFlags();
    void UpdateSimpleBgFlag(bool Recursive);
    // Marks the cache stale and repaints a ready owner.
    void Invalidate();
    void BeginUpdate();
    void EndUpdate();
    void SetUpdating(bool Value) { Updating = Value; }
    // The owner takes the section's colour and first font colour, where it has none of its
    // own (CustomColor, CustomFont); edits do so when loaded and refreshed.
    void ApplySectionColors();
    // Makes the cache bitmap exist: 24 bits per pixel, the owner control's size.
    void InitCacheBmp();
    // Shows the section's glow around the owner (or around Wnd without an owner control)
    // while the mouse is above it, or hides it: when the mouse left, the left button is
    // down, or HideOnly is set. Nothing without a manager that allows glowing or a section
    // with a GLOW of at least 1.
    void UpdateGlow(bool HideOnly, HWND Wnd);

    // State that owners and the engine read and write directly.
    int GlowIndex = -1;
    unsigned GlowRound = 0;         // the round of the glow list GlowIndex was given in
    bool Updating = false;          // the owner must not repaint now
    int BorderIndex = -1;           // the section's BORDERSMASK in the manager's images
    int SkinIndex = -1;             // the section in the manager's sections
    int TextureIndex = -1;          // "PATTERN"
    int HotTextureIndex = -1;       // "HOTPATTERN"
    bool KeepCache = false;         // while set the owner counts as position dependent
    bool BGChanged = true;          // the cached image is stale
    bool PartlyPainted = true;      // the cache was last built from a clip box smaller than the owner
    TControl* OwnerControl = nullptr;
    TObject* OwnerObject = nullptr;
    std::unique_ptr<TBitmap, TObjectDeleter> CacheBmp;
    // CacheBmp mirrored, as lent to the children (LendCacheMirrored).
    std::unique_ptr<TBitmap, TObjectDeleter> MirroredCacheBmp;
    int ControlKind = 0;            // picks the default section and the kind sets
    bool Focused = false;
    bool MouseAbove = false;
    uint16_t SkinStateFlags = 0;    // ssSimpleBg
    uint16_t BgKindFlags = 0;       // bkImage; gradient 2 vertical, 1 horizontal, 3 triangles
    // A graphic child of the owning form that the form's client painting repaints alone
    // while it is set; nil normally.
    TControl* RepaintedChild = nullptr;

private:
    friend bool HandleSkinCommand(TMessage& Message, TkCommonData* Data);

    const TkGeneralData* Section() const;
    TColor FallbackColor() const;
    TColor AnswerBgColor() const;
    void RefreshOrRemoveSkin(TkSkinManager* Manager);
    void RemoveSkin();
    void Refresh();
    void ParentChanged(bool Redraw);

    std::string FSkinSection;
    bool FCustomFont = false;
    bool FCustomColor = false;
    TkSkinManager* FSkinManager = nullptr;
    bool FMirroredStale = true;
    TLifeFlag FLife;
};

// Compared by SMC_INVALIDATESECTION; empty unless the engine sets it.
extern std::string InvalidateSectionName;

// The common message handling of a skinned owner: SM_SKINCMD goes to HandleSkinCommand;
// moves, sizes, focus, enabling, visibility and the mouse update the state. True when
// the message is handled and the owner must not handle it further.
bool CommonWndProc(TMessage& Message, TkCommonData* Data);
// The SM_SKINCMD part of CommonWndProc. Commands that name a manager in LParam are
// taken only for this state's own manager (nil equals nil). SMC_GETBG is answered only
// for a record a sender of this process lends.
bool HandleSkinCommand(TMessage& Message, TkCommonData* Data);
// The skin commands of a skin-aware control that keeps its platform look: a broadcast
// of its own manager (SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH) goes through
// CommonWndProc and then to Redraw with the command, for the control's own way of
// showing the change; SMC_ISSKINNED and SMC_GETAPPLICATION get their answers. False for
// another manager's broadcast and every other command, which the control handles on.
bool HandleSkinAwareCommand(TMessage& Message, TkCommonData* Data, const std::function<void(uint16_t)>& Redraw);

// The answer of the owner's parent to SMC_HASCOMPLEXBG; false without a parent window.
bool ParentHasComplexBg(const TkCommonData* Data);
// A skinned window whose image is kept over a move (it does not depend on its place) but
// whose border image lets the parent show in its corners, over a parent whose background is
// a shade or a picture: its corners show another part of it at each place.
bool CornersFollowParent(TkCommonData* Data);
// The section whose font colours a label should use: up the parents past sections more
// than half transparent, the first that gives its own font; else DefaultIndex.
int GetFontIndexFromParent(TControl* Control, int DefaultIndex, TkSkinManager* Manager);
void InitCacheBmpOf(TkCommonData* Data);
// Copies the owner's cached image from SrcRect's top-left corner to DstRect of DC, leaving
// out its visible graphic, opaque or designed child controls that overlap DstRect (their
// bounds moved by the offsets). With FillCorners the corners of the cache are refilled
// from the parent first. Nothing without a cached image. False when the owner went while the
// corners asked the parent (see FillCorners): nothing is copied then.
bool CopyCacheExcludingChildren(TWinControl* Control, TkCommonData* Data, const TRect& SrcRect, int OffsetX,
                                int OffsetY, bool FillCorners, HDC DC, const TRect& DstRect);
// The same for a plain window, leaving out its visible child windows; a group box keeps
// its inside and is left out only along its frame while a skin manager exists.
bool CopyCacheExcludingChildWnds(HWND Wnd, TkCommonData* Data, const TRect& SrcRect, int OffsetX, int OffsetY,
                                 bool FillCorners, HDC DC, const TRect& DstRect);
// The background of Wnd's parent window, for a window subclass that adds its place in the
// parent's picture (PosInParent). False when Wnd is no window any more: the answer may
// build the form's window image, whose OnPaint may free the form and destroy Wnd with it.
[[nodiscard]] bool GetParentCacheInfoOfWnd(HWND Wnd, TskCacheInfo& Info);
