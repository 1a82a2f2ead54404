// A control changed while it is shown must look as one made with that change: the screen
// after the paints the change caused, nothing asked to paint again, against a twin made in
// the end state before its form showed.
//
//   EXPECT_EQ(ChangedWhileShownDiffers([](TWinControl* Form) { return Place<TkLabel>(Form, 5, 5, 80, 20); },
//                                      [](TControl* C) { static_cast<TkLabel*>(C)->SetCaption("&Open"); }),
//             "");
//
// Each control stands on a form of its own at one place of the screen, in front, with the
// pointer away from it and the focus on the form (no caret, nothing hot or focused), unless
// the variants below put the pointer on it or the focus in it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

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
// Which control takes the focus: the control made, or one inside it (an up-down's associate).
using TFocusOf = std::function<TWinControl*(TControl*)>;
// The same with the focus on the control (or on what FocusOf finds in it) from before the
// change, and on the twin's once its form shows, where it can take it. The caret blinks on its
// own clock: the screen is read with it hidden, and its place, from the control's top left
// corner, compared apart.
std::string ChangedWhileFocusedDiffers(const TMakeShown& Make, const TShownChange& Change,
                                       const TMakeShown& MadeSo = nullptr, const TFocusOf& FocusOf = nullptr,
                                       int FormWidth = 260, int FormHeight = 180);
// The same with the pointer resting on Pointer (a point of the control's client area) from
// before the change, and on the twin once its form shows: a hot control changed.
std::string ChangedWhileHotDiffers(const TMakeShown& Make, TPoint Pointer, const TShownChange& Change,
                                   const TMakeShown& MadeSo = nullptr, int FormWidth = 260, int FormHeight = 180);

// The system's colour of Element (COLOR_BTNFACE, ...) given anew while the control is shown,
// as a person does in the system's settings: the system tells every top-level window
// (WM_SYSCOLORCHANGE) and has every window painted again. The twin is made once the colour is
// in place. The system's colours are the test's own Wine prefix's; the old one comes back
// before this returns, also when it fails.
std::string SysColourChangedDiffers(const TMakeShown& Make, int Element, bool Focused = false);

// A table of changes, each row run on a skin of its own (S: made fresh per row, Remove()
// takes it away):
//
//   const TShownChangeRow<TkLabel, skinlook::TSkinnedLook> Rows[] = {
//       {"disabled", [](TkLabel* L, skinlook::TSkinnedLook&) { L->SetEnabled(false); }},
//       {"the skin removed", [](TkLabel*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
//   };
//   ExpectEachChangeLooksMadeSo(Rows, MakeLabel);
template <class T, class S>
struct TShownChangeRow {
    const char* Name;
    std::function<void(T*, S&)> Change;
    // The twin is made without the skin.
    bool SkinGone = false;
    // Else, where given, the twin is made so: the end state is reached otherwise.
    std::function<TControl*(TWinControl*, S&)> MadeSo = nullptr;
};

// A change of a hot control.
template <class T>
struct THotChangeRow {
    const char* Name;
    std::function<void(T*)> Change;
};

namespace changedwhileshown {
template <class T>
using TSameAs = std::type_identity_t<T>;

// Each row under its name on a fresh skin (Dress gives it its sections): Differs' answer for
// Make's control, or what Of finds in it, changed, against its twin.
template <class S, class TRow, class TChangeOf, class TDiffers>
void ExpectEach(const TRow* Rows, size_t Count, const TMakeShown& Make, const std::function<void(S&)>& Dress,
                const TChangeOf& ChangeOf, const TDiffers& Differs)
{
    for (size_t I = 0; I < Count; ++I) {
        const TRow& Row = Rows[I];
        SCOPED_TRACE(Row.Name);
        S Skin;
        if (Dress)
            Dress(Skin);
        EXPECT_EQ(Differs(Make, ChangeOf(Row, Skin), Row, Skin), "");
    }
}

// The twin of a row that names one: made without the skin, or as the row makes it.
template <class T, class S>
TMakeShown TwinOf(const TShownChangeRow<T, S>& Row, S& Skin, const TMakeShown& Make)
{
    if (Row.SkinGone)
        return [&Skin, Make](TWinControl* Form) {
            Skin.Remove();
            return Make(Form);
        };
    if (Row.MadeSo)
        return [&Row, &Skin](TWinControl* Form) { return Row.MadeSo(Form, Skin); };
    return nullptr;
}

template <class T, class S>
auto ShownChangeOf(const std::function<T*(TControl*)>& Of)
{
    return [Of](const TShownChangeRow<T, S>& Row, S& Skin) -> TShownChange {
        return [&Row, &Skin, Of](TControl* C) { Row.Change(Of ? Of(C) : static_cast<T*>(C), Skin); };
    };
}
}  // namespace changedwhileshown

// Each row: Make's control (or what Of finds in it) changed while shown looks as its twin.
template <class T, class S, size_t N>
void ExpectEachChangeLooksMadeSo(const TShownChangeRow<T, S> (&Rows)[N], const TMakeShown& Make,
                                 const changedwhileshown::TSameAs<std::function<void(S&)>>& Dress = nullptr,
                                 const changedwhileshown::TSameAs<std::function<T*(TControl*)>>& Of = nullptr)
{
    changedwhileshown::ExpectEach<S>(Rows, N, Make, Dress, changedwhileshown::ShownChangeOf<T, S>(Of),
                                     [](const TMakeShown& M, const TShownChange& Change,
                                        const TShownChangeRow<T, S>& Row, S& Skin) {
                                         return ChangedWhileShownDiffers(M, Change,
                                                                         changedwhileshown::TwinOf(Row, Skin, M));
                                     });
}

// Each row with the focus in Make's control (or on what FocusOf finds in it), as
// ChangedWhileFocusedDiffers.
template <class T, class S, size_t N>
void ExpectEachChangeWhileFocusedLooksMadeSo(
    const TShownChangeRow<T, S> (&Rows)[N], const TMakeShown& Make,
    const changedwhileshown::TSameAs<std::function<void(S&)>>& Dress = nullptr,
    const changedwhileshown::TSameAs<std::function<T*(TControl*)>>& Of = nullptr, const TFocusOf& FocusOf = nullptr)
{
    changedwhileshown::ExpectEach<S>(
        Rows, N, Make, Dress, changedwhileshown::ShownChangeOf<T, S>(Of),
        [&FocusOf](const TMakeShown& M, const TShownChange& Change, const TShownChangeRow<T, S>& Row, S& Skin) {
            return ChangedWhileFocusedDiffers(M, Change, changedwhileshown::TwinOf(Row, Skin, M), FocusOf);
        });
}

// Each row with the pointer resting on Pointer of Make's control, as ChangedWhileHotDiffers.
template <class S, class T, size_t N>
void ExpectEachChangeWhileHotLooksMadeSo(const THotChangeRow<T> (&Rows)[N], TPoint Pointer, const TMakeShown& Make,
                                         const changedwhileshown::TSameAs<std::function<void(S&)>>& Dress = nullptr)
{
    changedwhileshown::ExpectEach<S>(
        Rows, N, Make, Dress,
        [](const THotChangeRow<T>& Row, S&) -> TShownChange {
            return [&Row](TControl* C) { Row.Change(static_cast<T*>(C)); };
        },
        [Pointer](const TMakeShown& M, const TShownChange& Change, const THotChangeRow<T>&, S&) {
            return ChangedWhileHotDiffers(M, Pointer, Change);
        });
}

// Each system colour a skinned control may show (the parent's face, texts, the selection, the
// grey of disabled text, the bevels), given anew while Make's control is shown on a fresh skin
// (Dress gives it its sections): as made, disabled, without the skin and, where it can take
// the focus, focused.
template <class S>
void ExpectEachSysColourChangeLooksMadeSo(const TMakeShown& Make,
                                          const changedwhileshown::TSameAs<std::function<void(S&)>>& Dress = nullptr,
                                          bool Focusable = false)
{
    const std::pair<const char*, int> Elements[] = {
        {"the face", COLOR_BTNFACE},        {"the face's text", COLOR_BTNTEXT},
        {"the window", COLOR_WINDOW},       {"the window's text", COLOR_WINDOWTEXT},
        {"the selection", COLOR_HIGHLIGHT}, {"the selected text", COLOR_HIGHLIGHTTEXT},
        {"the grey text", COLOR_GRAYTEXT},  {"the shadow", COLOR_BTNSHADOW},
        {"the light", COLOR_BTNHIGHLIGHT},  {"the dark shadow", COLOR_3DDKSHADOW},
    };
    enum TState { AsMade, Disabled, SkinGone, Focused };
    const std::pair<const char*, TState> States[] = {{"as made", AsMade},
                                                     {"disabled", Disabled},
                                                     {"without the skin", SkinGone},
                                                     {"focused", Focused}};
    for (const auto& [StateName, State] : States) {
        if (State == Focused && !Focusable)
            continue;
        SCOPED_TRACE(StateName);
        for (const auto& [Name, Element] : Elements) {
            SCOPED_TRACE(Name);
            S Skin;
            if (Dress)
                Dress(Skin);
            if (State == SkinGone)
                Skin.Remove();
            const TMakeShown InState = [&](TWinControl* Form) {
                TControl* Control = Make(Form);
                if (State == Disabled)
                    Control->SetEnabled(false);
                return Control;
            };
            EXPECT_EQ(SysColourChangedDiffers(InState, Element, State == Focused), "");
        }
    }
}
