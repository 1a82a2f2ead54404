// The skin manager: the component that holds one loaded skin (its sections and images)
// and that every skinned control follows. The first manager created becomes the default
// one, which controls without an explicit manager follow. This system creates none, so
// DefaultSkinManager stays nil and every control keeps its plain look.
//
// A skin is found by name under the skin folder: a packed file "<name>.skz" first, then a
// folder "<name>" holding "Options.dat", then a skin stored in the manager (the first
// stored one when none has that name). Its description gives the image array (rectangles
// of a master bitmap or files of their own), the picture textures (JPEG files) and the
// section array; hue and saturation are applied once, and every form hears of the new
// skin with one repaint each.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Components/skins/core/kSkinDescription.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kStoredSkins.h"

#include "Components/skins/engine/kMaskData.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"
#include "platform/core/Sets.h"

enum TskSkinningRule : uint8_t { srStdForms, srStdDialogs, srThirdParty };
using TskSkinningRules = TSet<TskSkinningRule>;

class TskSkinConvertor;
class TStream;
class TMemoryStream;
class TStringList;
class TStrings;

// The state of the loaded skin and the values of its GLOBALINFO section. It holds no
// description of the skin to free: the manager reads the description and lets it go once
// the skin is loaded.
class TkSkinData : public TObject {
    TARN_CLASS(TkSkinData, TObject)
public:
    // A skin is loaded and announced.
    bool Active = false;
    // The folder of the skin's files with a final backslash.
    std::string SkinPath;
    double Version = 0;
    std::string Author;
    std::string Description;
    TColor Shadow1Color = 0;
    int Shadow1Offset = 0;
    int Shadow1Blur = -1;
    int Shadow1Transparency = 0;
    TColor BorderColor = 0;
    // The title-bar buttons: spacing, vertical alignment, margins, and the glow count and
    // margin of the close, maximise and minimise buttons.
    int BISpacing = 0;
    int BIVAlign = 0;
    int BIRightMargin = 0;
    int BILeftMargin = 0;
    int BICloseGlowCount = 0;
    int BICloseGlowMargin = 0;
    int BIMaxGlowCount = 0;
    int BIMaxGlowMargin = 0;
    int BIMinGlowCount = 0;
    int BIMinGlowMargin = 0;
};

// The indexes controls need most, found once per skin; -1 when missing.
struct TkCommonIndexes {
    int16_t GlobalInfo = -1;
    // BOXCHECKED, BOXUNCHECKED, BOXGRAYED, RADIO... and SMALL... of GLOBALINFO.
    std::array<int16_t, 9> CheckBoxes{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int16_t ComboBtn = -1;
    int16_t ComboBtnBorder = -1;
    int16_t ComboBtnPattern = -1;
    int16_t ComboBtnHotPattern = -1;
    int16_t ComboBoxGlyph = -1;
    // TABTOP, TABBOTTOM, TABLEFT, TABRIGHT and their BORDERSMASK.
    std::array<int16_t, 4> Tabs{-1, -1, -1, -1};
    std::array<int16_t, 4> TabBorders{-1, -1, -1, -1};
    // SCROLLBTNTOP, SCROLLBTNBOTTOM, SCROLLBTNLEFT, SCROLLBTNRIGHT, SCROLLSLIDERV,
    // SCROLLSLIDERH, then SCROLLBAR1H, SCROLLBAR1V, SCROLLBAR2H, SCROLLBAR2V: the section
    // and its BORDERSMASK, PATTERN, HOTPATTERN and GLYPHMASK (none for the bars).
    struct TScrollPart {
        int16_t Section = -1;
        int16_t Border = -1;
        int16_t Pattern = -1;
        int16_t HotPattern = -1;
        int16_t Glyph = -1;
    };
    std::array<TScrollPart, 10> ScrollParts;
};

// The most pixels the bitmaps and pictures of one skin hold together (a real skin's hold a
// few million): a skin that would hold more is refused before the image beyond is kept.
constexpr uint64_t MaxSkinPixels = uint64_t(1) << 26;

class TkSkinManager;
// The manager every control without an explicit manager follows; nil in this system.
extern TkSkinManager* DefaultSkinManager;

class TkSkinManager : public TComponent {
    TARN_CLASS(TkSkinManager, TComponent)
public:
    explicit TkSkinManager(TComponent* AOwner);
    ~TkSkinManager() override;

    // srThirdParty lets the form adapters take controls of foreign classes.
    TskSkinningRules SkinningRules() const { return FSkinningRules; }
    void SetSkinningRules(TskSkinningRules Value) { FSkinningRules = Value; }

    TkSkinData* SkinData() const { return FSkinData.get(); }
    // The loaded skin: the section array (a control's SkinIndex points into it) and the
    // image array. The manager frees the images' bitmaps.
    TkGeneralDataArray& Sections() { return FSections; }
    const TkGeneralDataArray& Sections() const { return FSections; }
    TkMaskArray& Images() { return FImages; }
    const TkMaskArray& Images() const { return FImages; }
    // The picture textures; the manager frees their images.
    TkPatternArray& Patterns() { return FPatterns; }
    const TkPatternArray& Patterns() const { return FPatterns; }
    // Holds every image without a bitmap of its own; the manager owns it (nil when none).
    TBitmap* MasterBitmap() const { return FMasterBitmap; }
    void SetMasterBitmap(TBitmap* Value);

    // Glows are shown around hot controls.
    bool AllowGlowing() const { return FAllowGlowing; }
    void SetAllowGlowing(bool Value) { FAllowGlowing = Value; }

    // Popup menus are painted from the skin. Switching it on for the default manager lets
    // the menu painter hook the application's menus while a skin is loaded.
    bool SkinnedPopups() const { return FSkinnedPopups; }
    void SetSkinnedPopups(bool Value);
    // The extra line's settings, and its event OnGetMenuExtraLineData that the skinned
    // menus ask: the event is kept beside the settings it goes with, not among the
    // manager's own events.
    TskMenuSupport& MenuSupport() { return FMenuSupport; }
    // The menu painter; its skin border width is recomputed after every new skin.
    TkSkinableMenus* SkinableMenus() const { return FSkinableMenus.get(); }
    // The main window's hook of the default manager, made with it: WM_THEMECHANGED is
    // swallowed, and SM_MENUPOPUPITEM (a menu item of the program in LParam, whose popup
    // window is found from its parent's first item) and SM_MENUPOPUPWND (the popup window
    // in LParam) hand the popup window to the menu painter. True when handled; nothing is
    // handled while SkinnedPopups is off.
    bool HandleMenuMessage(TMessage& Message);
    // The thread's dialog hook: installed by the default manager with its first new skin,
    // removed (with the menu-window array emptied and the hooked dialogs freed) when the
    // skin goes. Other managers install none.
    void InstallDialogHook();
    void RemoveDialogHook();
    bool DialogHookInstalled() const { return FDialogHookInstalled; }

    // After the manager's settings are given: an empty SkinDirectory becomes "c:\Skins"
    // and an empty IcoLineSkin "ICOLINE", the class-name lists are loaded, and an active
    // manager with a skin name announces the skin it read without a repaint (nothing when
    // that name was found nowhere).
    void Loaded() override;

    // Lookups answer -1 when nothing is found. Names are compared exactly.
    int GetSkinIndex(const std::string& SectionName) const;
    // The image of the section, else of its PARENTCLASS chain.
    int GetMaskIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const;
    // The image of exactly that section, without the PARENTCLASS chain.
    int FindMaskIndex(const std::string& Section, const std::string& PropertyName) const;
    // As GetMaskIndex, counting only texture images.
    int GetTextureIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const;
    // As GetMaskIndex, in the picture textures; -1 for a negative SectionIndex.
    int GetPatternIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const;
    bool IsValidSkinIndex(int Index) const;
    bool IsValidImgIndex(int Index) const;

    // An image's margin: WL (WT, WR, WB) when above 0, else its BorderWidth when above 0,
    // else a third of a cell's width (an image without a count is one cell) or height; 0
    // for an index that is not valid.
    int MaskMarginLeft(int ImageIndex) const;
    int MaskMarginTop(int ImageIndex) const;
    int MaskMarginRight(int ImageIndex) const;
    int MaskMarginBottom(int ImageIndex) const;

    // COLOR of the GLOBALINFO section, clBtnFace when the skin has none; as RGB.
    TColor GetGlobalColor() const;
    // The first FONTCOLOR of GLOBALINFO, $FF00FF without it; HOTCOLOR of GLOBALINFO,
    // clWindow without it; the first HOTFONTCOLOR of EDIT, $FF00FF without it. As RGB.
    TColor GetGlobalFontColor() const;
    TColor GetHotColor() const;
    TColor GetEditFontColor() const;
    // HOTCOLOR of MENUITEM unless it is -1, $FF00FF or $FFFFFF, else clHighlight; its first
    // HOTFONTCOLOR when that is none of these nor 0 and the hot colour is taken, else
    // clHighlightText. As RGB.
    TColor GetMenuHighlightColor() const;
    TColor GetMenuHighlightTextColor() const;
    // A state cell as the glyph painter draws it; an image of its own that names no cell count
    // holds three cells over mask rows.
    TPoint GetMaskCellSize(int ImageIndex) const;

    // The folder of skins; relative names count from the program's folder.
    const std::string& SkinDirectory() const { return FSkinDirectory; }
    void SetSkinDirectory(const std::string& Value);
    // SkinDirectory resolved against the program's folder (ResolveSkinDirectory).
    std::string GetFullSkinDirectory() const;
    // Storing a name while Active loads that skin and announces it (or removes the old
    // one when nothing is found; Active stays on, so the next name is loaded). A load
    // that fails leaves the manager without a skin and raises its error to the caller.
    // While the manager is being built (csLoading) the skin is loaded but announced only
    // by Loaded.
    const std::string& SkinName() const { return FSkinName; }
    void SetSkinName(const std::string& Value);
    // A skin is wanted; False removes the loaded one (and the manager's destruction sets it
    // False).
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // Applied to the bitmaps and colours once per load; a change reloads the skin, also one
    // read by a manager being built.
    int HueOffset() const { return FHueOffset; }
    void SetHueOffset(int Value);
    int Saturation() const { return FSaturation; }
    void SetSaturation(int Value);
    // The stored skins and the skins under the skin folder, sorted: with SkinTypes 0 or 2
    // the folders holding "Options.dat", with 1 or 2 the ".skz" files without their
    // extension. FirstName is the first stored skin, else the first one found in the
    // folder, empty when none.
    void GetSkinNames(TStringList* List, int SkinTypes, std::string& FirstName) const;
    // Extra sections added to every skin loaded: sections the skin lacks (taking the
    // values of their PARENTCLASS section of the skin for keys they do not give), images in
    // the "#" form or ".BMP" files, and ".JPG" textures. Setting them removes the blanks of
    // every line but comments and reloads the skin.
    const TStringList* CommonSections() const { return FCommonSections.get(); }
    void SetCommonSections(const TStrings* Value);
    const TkCommonIndexes& CommonIndexes() const { return FCommonIndexes; }
    void UpdateCommonIndexes();
    // This manager is the default one. Setting True makes it so (announcing its skin, or
    // removing it when none is loaded); False changes nothing while another is default.
    bool IsDefault() const { return DefaultSkinManager == this; }
    void SetIsDefault(bool Value);
    // Called around every skin load while Active.
    TNotifyEvent OnBeforeChange;
    TNotifyEvent OnAfterChange;
    // The forms' animations.
    TskAnimEffects& AnimEffects() { return FAnimEffects; }
    // The texts of the class-name lists, and the lists the adapters read (one per
    // category of kThirdParty). LoadThirdParty fills the lists from the texts, an empty
    // text (every text with Reset) taking its default first; SaveThirdParty writes the
    // lists back. The manager loads them when it is made.
    ThirdPartyList& ThirdParty() { return *FThirdParty; }
    TStringList* ThirdPartyNames(int Index) const { return FThirdPartyNames.at(static_cast<size_t>(Index)).get(); }
    void LoadThirdParty(bool Reset);
    void SaveThirdParty();
    // The skins stored in the manager.
    TkStoredSkins& InternalSkins() { return *FInternalSkins; }
    // The loaded skin's VERSION with "." as decimal separator; "N/A" without a skin.
    std::string SkinInfo() const;
    // The version of the skin engine.
    static std::string Version() { return "6.20"; }

    // Broadcasts SMC_SETNEWSKIN to every form (with Repaint: one repaint each, redraw
    // switched off meanwhile at run time; nothing while the manager is being built) or
    // SMC_REMOVESKIN and empties the arrays.
    void SendNewSkin(bool Repaint);
    void SendRemoveSkin();
    // At run time SMC_STOPFADING; then SMC_REFRESH with the forms' redraw switched off
    // around it (unless the manager is being built) and to the form animation's output
    // window; every visible hooked dialog is redrawn.
    void RepaintForms();

    // The readers of the open description, or of the stored skin being loaded. Each
    // empties its array first.
    void LoadAllMasks();
    void LoadAllPatterns();
    void LoadAllGeneralData();
    void FreeMasks();
    void FreePatterns();
    void UpdateSectionImageIndexes();
    // Changes every pixel that is neither grey nor the key colour, and the sections' and
    // skin's colours; nothing for 0.
    void ApplyHueOffset(int Delta);
    void ApplySaturation(int Amount);

    // Remembers the window under the mouse; the window it left hears SMC_MOUSELEAVE and
    // the new one SMC_MOUSEENTER.
    void SetActiveControl(HWND Wnd);
    // The window that last had the mouse; nil when none.
    HWND ActiveControl() const { return FActiveControl; }

private:
    // The manager is being built or read: it announces and repaints nothing yet.
    bool BeingLoaded() const;
    // Empties the arrays and reads the named skin, packed before folder; no description
    // is left when nothing is found. True when a skin was read.
    bool LoadSkin();
    bool LoadSkinOrClear();
    void LoadPackedSkin(const std::string& FileName);
    void LoadFolderSkin(const std::string& OptionsFile);
    // The description from the whole of Options; one longer than MaxDescriptionSize raises
    // EIniFileException before it is read.
    void ReadDescription(TStream& Options);
    // The stored skin of SkinName, else the first one (SkinName then takes its name).
    void LoadStoredSkin();
    void LoadStoredMasks(const TkStoredSkin& Skin);
    void LoadStoredPatterns(const TkStoredSkin& Skin);
    void LoadStoredGeneralData(const TkStoredSkin& Skin);
    void FinishSections();
    // A designer hears of a skin made before version 6; at run time nothing shows.
    void WarnOldSkinVersion() const;
    void AddCommonSections();
    void AddCommonImages();
    void AddCommonPatterns();
    void ReadSkin();
    // A file of the skin (or item of the packed skin) rewound; nil when missing. A file is
    // read into Owned.
    TStream* OpenSkinFile(const std::string& Name, std::unique_ptr<TMemoryStream, TObjectDeleter>& Owned) const;
    TBitmap* LoadImageFile(const std::string& Name, bool Png, bool Keep32) const;
    void AddImage(const std::string& Section, const std::string& Key, const std::string& Value);
    // Counts an image of the skin being read; beyond MaxSkinPixels raises EInvalidGraphic
    // "The skin's images hold more than 67108864 pixels", which ends the load.
    void CountSkinPixels(int Width, int Height);
    template <class TChange>
    void ChangeColors(TChange Change);
    // After a failed load: no description, no reader, no flags, the skin removed.
    void ClearSkin();
    // Reads the active skin again for a new hue or saturation and repaints the forms,
    // announcing no new skin.
    void ReloadColours();
    // Shows the packed reader's warnings held while the skin was read; false when a box's
    // loop freed the manager.
    bool ShowHeldWarnings();

    int SearchImage(int SectionIndex, const std::string& Section, const std::string& PropertyName,
                    bool TexturesOnly) const;
    // The section at Index, then its parents nearest first, found in SectionIndex (the first
    // section of each name); the chain stops at a missing parent and before a section it
    // has passed. A longer chain than MaxParentDepth raises.
    std::vector<int> ParentChain(int Index, const std::unordered_map<std::string, int>& SectionIndex) const;
    // Calls Find with the section's name and then each PARENTCLASS name until it answers
    // an index.
    template <class TFind>
    int SearchParents(int SectionIndex, const std::string& Section, TFind Find) const;
    int MaskMargin(int ImageIndex, int16_t TkMaskData::*Margin, bool Across) const;

    TskSkinningRules FSkinningRules{srStdForms, srStdDialogs, srThirdParty};
    std::string FSkinDirectory = "c:\\Skins";
    std::string FSkinName;
    bool FActive = true;
    int FHueOffset = 0;
    int FSaturation = 0;
    // The pixels of the images of the skin read last.
    uint64_t FSkinPixels = 0;
    // The arrays hold a skin that was read; false once it is removed.
    bool FSkinRead = false;
    // The packed reader's warnings of the skin being read, shown once its change is over.
    std::vector<std::string> FHeldWarnings;
    // Present only while a skin is read.
    std::unique_ptr<TkSkinDescription> FDescription;
    std::unique_ptr<TskSkinConvertor, TObjectDeleter> FConvertor;
    const TkStoredSkin* FStoredSkin = nullptr;
    std::unique_ptr<TkStoredSkins, TObjectDeleter> FInternalSkins{New<TkStoredSkins>()};
    std::unique_ptr<TStringList, TObjectDeleter> FCommonSections;
    TskAnimEffects FAnimEffects;
    TkCommonIndexes FCommonIndexes;
    std::unique_ptr<ThirdPartyList, TObjectDeleter> FThirdParty{New<ThirdPartyList>()};
    std::array<std::unique_ptr<TStringList, TObjectDeleter>, ThirdPartyCategoryCount> FThirdPartyNames;
    std::unique_ptr<TkSkinData, TObjectDeleter> FSkinData;
    TkGeneralDataArray FSections;
    TkMaskArray FImages;
    TkPatternArray FPatterns;
    TBitmap* FMasterBitmap = nullptr;
    bool FAllowGlowing = true;
    HWND FActiveControl = nullptr;
    bool FSkinnedPopups = true;
    TskMenuSupport FMenuSupport;
    std::unique_ptr<TkSkinableMenus, TObjectDeleter> FSkinableMenus;
    bool FDialogHookInstalled = false;
    // The cookie of the main window's hook; -1 when the manager made none.
    int FMainWindowHook = -1;
};

// True while a manager announces a new skin; every skin state that takes the new skin
// clears it.
extern bool SkinChangeInProgress;
// True while a manager loads a skin and announces it (or its removal), or applies a new hue
// or saturation; no fade starts then.
extern bool SkinLoadingInProgress;
// True while a manager broadcasts SMC_REMOVESKIN.
extern bool SkinRemovalInProgress;
