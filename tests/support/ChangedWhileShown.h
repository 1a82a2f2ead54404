// A control changed while it is shown must look as one made with that change: the screen
// after the paints the change caused, nothing asked to paint again, against a twin made in
// the end state before its form showed.
//
//   EXPECT_EQ(ChangedWhileShownDiffers([](TWinControl* Form) { return Place<TkLabel>(Form, 5, 5, 80, 20); },
//                                      [](TControl* C) { static_cast<TkLabel*>(C)->SetCaption("&Open"); }),
//             "");
//
// Each control stands on a form of its own at one place of the screen, in front, with the
// pointer away from it and the focus on the form (no caret, nothing hot or focused).
#pragma once

#include <functional>
#include <string>

#include "platform/core/Types.h"

class TControl;
class TWinControl;

// Places the control on Form (a fresh form each time) as the test wants it.
using TMakeShown = std::function<TControl*(TWinControl* Form)>;
// The change, made while the control is shown or, on the twin, before its form shows.
using TShownChange = std::function<void(TControl*)>;

// "" when the control changed while shown shows what its twin shows; else the sizes or the
// pixels that differ (both pictures written to the temporary folder). The twin is Make's
// control given Change before its form shows, or, where the end state is reached otherwise
// (a skin gone before the control was made), MadeSo's.
std::string ChangedWhileShownDiffers(const TMakeShown& Make, const TShownChange& Change,
                                     const TMakeShown& MadeSo = nullptr, int FormWidth = 260, int FormHeight = 180);
// The same with the pointer resting on Pointer (a point of the control's client area) from
// before the change, and on the twin once its form shows: a hot control changed.
std::string ChangedWhileHotDiffers(const TMakeShown& Make, TPoint Pointer, const TShownChange& Change,
                                   const TMakeShown& MadeSo = nullptr, int FormWidth = 260, int FormHeight = 180);
