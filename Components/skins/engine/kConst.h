// Constants, enumerations and the two background records of the skin engine: the key
// colour of skin images, where a control's background comes from (TskCacheInfo), and the
// request a child sends its parent for the background under it (TskBackgroundInfo).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/core/Colors.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"

class TBitmap;

// A pixel of a skin image with exactly this colour is transparent; as a FillColor it
// means no colour.
constexpr TColor TransparentColor = clFuchsia;

// Where a control's background comes from. Never owns its bitmap.
struct TskCacheInfo {
    TBitmap* Bmp = nullptr;   // the image that holds the background, usually the parent's cache
    int32_t X = 0;            // the control's origin inside Bmp
    int32_t Y = 0;
    TColor FillColor = 0;     // the colour to use instead of an image; TransparentColor = none
    bool Ready = false;       // Bmp, X and Y are valid
};

// Used wherever a painter needs a cache description but no parent background applies.
inline constexpr TskCacheInfo EmptyCacheInfo{nullptr, -99, -99, 0, false};

// A cache description of a bitmap and the control's offset in it.
TskCacheInfo MakeCacheInfo(TBitmap* Bmp, int X, int Y);

enum TskBgType : uint8_t { bgNotAnswered = 0, bgColor = 1, bgCachedImage = 2 };

// The record of SMC_GETBG: the asker fills the request fields, the parent the answer.
struct TskBackgroundInfo {
    TBitmap* Bmp = nullptr;   // answer: the parent's cached image; request: a target bitmap
    TColor Color = 0;         // answer: the background colour
    int32_t OffsetX = 0;      // answer: the child's place in Bmp; request: shift of the drawing origin
    int32_t OffsetY = 0;
    TRect R;                  // the rectangle to describe or paint
    uint8_t BgType = bgNotAnswered;
    bool PleaseDraw = false;  // request: paint the background into DrawDC instead
    HDC DrawDC = nullptr;
};

// Width of a scroll arrow of the skinned scroll bars: 16 until the system is asked at
// start-up.
extern int DefaultScrollWidth;

enum TskImgType : uint8_t { itisaBorder, itisaTexture, itisaGlyph, itisaGlow };

enum TkDisabledKindItem : uint8_t { dkBlended, dkGrayed };
using TkDisabledKind = TSet<TkDisabledKindItem>;
enum TkDisabledGlyphKindItem : uint8_t { dgBlended, dgGrayed };
using TkDisabledGlyphKind = TSet<TkDisabledGlyphKindItem>;

enum TskAnimatEvent : uint8_t { aeMouseEnter, aeMouseLeave, aeMouseDown, aeMouseUp, aeGlobalDef };
using TskAnimatEvents = TSet<TskAnimatEvent>;
enum TskBtnEvent : uint8_t { beMouseEnter, beMouseLeave, beMouseDown, beMouseUp };
using TskBtnEvents = TSet<TskBtnEvent>;

enum TkCaptionLayout : uint8_t { sclLeft, sclTopLeft, sclTopCenter, sclTopRight };

// True when Path names an existing folder.
bool DirExists(const std::string& Path);
