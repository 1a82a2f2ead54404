// Skins stored inside a skin manager: each either holds a whole packed skin in Data, or
// its sections, images and textures as lists made in code. The manager loads one by name
// when neither a packed file nor a folder of that name exists. Beside them the manager's
// animation settings and its class-name lists of foreign controls.
//
// The lists are plain vectors of plain records owned by their stored skin, and the values
// are fields: forms are built in code, so there is no form stream whose collections would
// need item classes, owner look-ups or change notices, and no published setter to guard. A
// value is set by assigning it, an image by its own Assign. For the same reason the four
// form animations share one record (they differ only in their defaults), and the buttons'
// setting does not know its manager: the fade timers read it through the manager.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/core/kStoredSkinStreams.h"
#include "Components/skins/core/kThirdParty.h"
#include "Components/skins/engine/kConst.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Streams.h"

// One section, with the values of the section keys of a description.
struct TkSkinGeneral {
    std::string SectionName;
    std::string ParentClass;
    TColor Color = 0;
    bool ReservedBoolean = false;
    // Five integers separated by blanks: the font colour and the four contour colours.
    std::string FontColor;
    std::string HotFontColor;
    int Transparency = 0;
    int GlowCount = 0;
    int GlowMargin = 0;
    int GradientPercent = 0;
    std::string GradientData;
    int ImagePercent = 0;
    bool ShowFocus = false;
    bool FadingEnabled = false;
    int FadingIterations = 0;
    TColor HotColor = 0;
    int HotTransparency = 0;
    int HotGradientPercent = 0;
    std::string HotGradientData;
    int HotImagePercent = 0;
    // The item's own name; the section is SectionName.
    std::string Name;
    bool GiveOwnFont = false;
};

// One image: a rectangle of the master bitmap, or its own Image when it has a Name.
struct TkSkinImage {
    std::string SectionName;
    std::string PropertyName;
    std::string Name;
    std::unique_ptr<TBitmap, TObjectDeleter> Image{New<TBitmap>()};
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int ImageCount = 0;
    int MaskType = 0;
    int BorderWidth = 0;
    int StretchMode = 0;
    TskImgType ImgType = itisaBorder;
    int WL = 0;
    int WT = 0;
    int WR = 0;
    int WB = 0;
};

// One JPEG texture; textures of one Name may share the first one's image.
struct TkSkinPattern {
    std::string SectionName;
    std::string PropertyName;
    std::string Name;
    std::unique_ptr<TJPEGImage, TObjectDeleter> Image{New<TJPEGImage>()};
};

class TkStoredSkin : public TPersistent {
    TARN_CLASS(TkStoredSkin, TPersistent)
public:
    // Matched exactly against the manager's SkinName.
    std::string Name;
    std::vector<TkSkinGeneral> GeneralData;
    std::vector<TkSkinImage> Images;
    std::vector<TkSkinPattern> Patterns;
    std::unique_ptr<TBitmap, TObjectDeleter> MasterBitmap{New<TBitmap>()};
    TColor Shadow1Color = 0;
    int Shadow1Offset = 0;
    int Shadow1Blur = -1;
    int Shadow1Transparency = 0;
    TColor BorderColor = 0xFF00FF;
    double Version = 0;
    std::string Author;
    std::string Description;
    // A whole packed skin; when not empty the skin is loaded from it, not from the lists.
    std::unique_ptr<TMemoryStream, TObjectDeleter> Data{New<TMemoryStream>()};
    // The stored form of Data (kStoredSkinStreams), always written.
    void ReadData(TStream* Stream) { ReadStoredSkinData(Stream, *Data); }
    void WriteData(TStream* Stream) const { WriteStoredSkinData(Stream, *Data); }
};

class TkStoredSkins : public TPersistent {
    TARN_CLASS(TkStoredSkins, TPersistent)
public:
    // Stored skins come from the manager's stream or are added one by one: assigning the
    // list whole leaves it as it is.
    void Assign(TPersistent*) override {}
    // A new empty stored skin at the end, owned by the list.
    TkStoredSkin* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TkStoredSkin* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
    // The first stored skin of exactly that name; -1 when none.
    int IndexOfName(const std::string& Name) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TkStoredSkin, TObjectDeleter>> FItems;
};

// A form animation: whether it runs and for how many milliseconds.
struct TskFormAnimation {
    bool Active = true;
    uint16_t Time = 0;
};

// The button events that animate for controls following the manager's setting.
struct TskBtnEffects {
    TskBtnEvents Events{beMouseEnter, beMouseLeave, beMouseDown, beMouseUp};
};

// The forms' and buttons' animations; SkinChanging fades the manager's forms in after a
// skin change.
struct TskAnimEffects {
    TskBtnEffects Buttons;
    TskFormAnimation DialogShow;
    TskFormAnimation FormShow;
    TskFormAnimation PageChange;
    TskFormAnimation SkinChanging{true, 100};
};

// The class names of foreign controls the form adapters skin, one text per category of
// kThirdParty (one name per line), addressed by the category's index.
class ThirdPartyList : public TPersistent {
    TARN_CLASS(ThirdPartyList, TPersistent)
public:
    // Other indexes give an empty text and store nothing.
    std::string GetByIndex(int Index) const;
    void SetByIndex(int Index, const std::string& Value);
    // The stored form of the seventeen texts under their property names (kStoredSkinStreams).
    void ReadTexts(TStream* Stream) { ReadThirdPartyTexts(Stream, FLists); }
    void WriteTexts(TStream* Stream) const { WriteThirdPartyTexts(Stream, FLists); }

private:
    TThirdPartyTexts FLists;
};
