// The skin manager: the component that holds one loaded skin (its sections and images)
// and that every skinned control follows. The first manager created becomes the default
// one, which controls without an explicit manager follow. This system creates none, so
// DefaultSkinManager stays nil and every control keeps its plain look; loading skins and
// announcing them to the forms are not part of this unit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Components/skins/kMaskData.h"
#include "platform/Component.h"
#include "platform/Sets.h"

enum TskSkinningRule : uint8_t { srStdForms, srStdDialogs, srThirdParty };
using TskSkinningRules = TSet<TskSkinningRule>;

// The state of the loaded skin.
class TkSkinData : public TObject {
    TARN_CLASS(TkSkinData, TObject)
public:
    // A skin is loaded and announced.
    bool Active = false;
};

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

    // The button events that animate for controls that follow the global setting.
    TskBtnEvents ButtonAnimEvents() const { return FButtonAnimEvents; }
    void SetButtonAnimEvents(TskBtnEvents Value) { FButtonAnimEvents = Value; }

    // Glows are shown around hot controls.
    bool AllowGlowing() const { return FAllowGlowing; }
    void SetAllowGlowing(bool Value) { FAllowGlowing = Value; }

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
    // else a third of a cell's width or height; 0 for an index that is not valid.
    int MaskMarginLeft(int ImageIndex) const;
    int MaskMarginTop(int ImageIndex) const;
    int MaskMarginRight(int ImageIndex) const;
    int MaskMarginBottom(int ImageIndex) const;

    // COLOR of the GLOBALINFO section, clBtnFace when the skin has none; as RGB.
    TColor GetGlobalColor() const;

    // Remembers the window under the mouse; the window it left hears SMC_MOUSELEAVE and
    // the new one SMC_MOUSEENTER.
    void SetActiveControl(HWND Wnd);

private:
    int SearchImage(int SectionIndex, const std::string& Section, const std::string& PropertyName,
                    bool TexturesOnly) const;
    // Calls Find with the section's name and then each PARENTCLASS name until it answers
    // an index.
    template <class TFind>
    int SearchParents(int SectionIndex, const std::string& Section, TFind Find) const;
    int MaskMargin(int ImageIndex, int16_t TkMaskData::* Margin, bool Across) const;

    TskSkinningRules FSkinningRules{srStdForms, srStdDialogs, srThirdParty};
    std::unique_ptr<TkSkinData, TObjectDeleter> FSkinData;
    TkGeneralDataArray FSections;
    TkMaskArray FImages;
    TkPatternArray FPatterns;
    TBitmap* FMasterBitmap = nullptr;
    bool FAllowGlowing = true;
    TskBtnEvents FButtonAnimEvents;
    HWND FActiveControl = nullptr;
};

// The manager every control without an explicit manager follows; nil in this system.
extern TkSkinManager* DefaultSkinManager;
// True while a manager announces a new skin; every skin state that takes the new skin
// clears it.
extern bool SkinChangeInProgress;
// True while a manager loads a skin or applies a new hue or saturation; no fade starts then.
extern bool SkinLoading;
