// The small enumerations and values that many controls share (alignment, borders and
// bevels, scroll bars, glyph layouts, owner-draw states, modal results). A header that
// needs only one of these includes this one, not the header of a control.
#pragma once

#include <cstdint>

#include "platform/core/Sets.h"

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Controls use bsNone and bsSingle; forms use them all.
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge : uint8_t { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TSet<TBevelEdge>;
enum TBevelKind : uint8_t { bkNone, bkTile, bkSoft, bkFlat };

// The case an edit converts typed text to.
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Where a button's glyph sits beside its caption.
enum class TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// States of an owner-drawn item (menus, list boxes, combo boxes).
enum TOwnerDrawStateItem : uint8_t {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit,
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;

// The answers of a modal form. mrOk .. mrNo are the platform's dialog command ids (IDOK ..
// IDNO), so a dialog's answer is a modal result as it stands; Forms.cpp checks them.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;
