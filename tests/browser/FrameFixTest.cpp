#include "browser/FrameFix.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {

TEST(FrameFix, AScrollBarRangeAndPageChangeWithoutAnyStepOutOfRange)
{
    struct TCase {
        int OldMax, OldPage;
        int Position, Min, Max, PageSize;
        int WantMin, WantMax, WantPage, WantPosition;
    };
    auto* Form = New<TForm>(Application);
    auto* Bar = New<TScrollBar>(Form);
    Bar->SetParent(Form);
    for (const TCase& Case : {
             // A larger page than the old range: the range grows first.
             TCase{10, 5, 0, 0, 100, 50, 0, 100, 50, 0},
             // A smaller page: the page shrinks first.
             TCase{100, 50, 5, 0, 20, 10, 0, 20, 10, 5},
             // A page beyond the maximum is the maximum.
             TCase{10, 5, 0, 0, 100, 150, 0, 100, 100, 0},
             // A maximum below the minimum is the minimum; a one-position range holds a
             // page of one, however large the page asked for.
             TCase{10, 5, 0, 10, 5, 20, 10, 10, 1, 10},
         }) {
        Bar->SetParams(0, 0, Case.OldMax);
        Bar->SetPageSize(Case.OldPage);
        SetScrollBarRange(Bar, Case.Position, Case.Min, Case.Max, Case.PageSize);
        EXPECT_EQ(Bar->Min(), Case.WantMin) << Case.Max;
        EXPECT_EQ(Bar->Max(), Case.WantMax) << Case.Max;
        EXPECT_EQ(Bar->PageSize(), Case.WantPage) << Case.Max;
        EXPECT_EQ(Bar->Position(), Case.WantPosition) << Case.Max;
    }
    Form->Free();
}

}  // namespace
