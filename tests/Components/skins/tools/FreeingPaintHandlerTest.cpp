// A paint handler is the caller's code, and callers write ones that free their control or its
// form (a paint that finds its data gone and closes the window). Every painting control here
// hands its handler the last word of that paint: neither the control nor the form is touched
// afterwards, whichever way the platform's paint reached the handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "Components/skins/tools/kSplitter.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/FreedMemory.h"

namespace {
// What the handler frees, and whether it ran; the handler reaches it through a pointer, so
// that it touches nothing of its own (the control holds it) once it has freed.
struct TFreeing {
    TControl* Control = nullptr;
    TForm* Form = nullptr;
    bool FreesTheForm = false;
    int Handled = 0;

    void Run()
    {
        ++Handled;
        if (FreesTheForm) {
            Control = nullptr;
            FreeAndNil(Form);
        } else {
            FreeAndNil(Control);
        }
    }
    auto Handler()
    {
        return [State = this](auto&&...) { State->Run(); };
    }
};

enum TKindStyle : uint8_t { ksPlain, ksSkinned };

struct TKind {
    const char* Name;
    TKindStyle Style;
    // Makes the control on the form; its handler is given later.
    std::function<TControl*(TForm*)> Make;
    std::function<void(TControl*, TFreeing&)> SetOnPaint;
    // What makes it paint; nil: the form is painted again.
    std::function<void(TControl*)> Step = nullptr;
};

template <class T>
std::function<void(TControl*, TFreeing&)> OnPaintOf()
{
    return [](TControl* Control, TFreeing& Freeing) { static_cast<T*>(Control)->OnPaint = Freeing.Handler(); };
}

TkPanel* PlainPanel(TWinControl* Parent)
{
    auto* Panel = Place<TkPanel>(Parent, 10, 10, 120, 60);
    Panel->SetCaption("Panel");
    return Panel;
}

// The control and its windowed children painted into a picture of its own.
void PaintIntoPicture(TWinControl* Control)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetSize(240, 100);
    Control->PaintTo(Picture->Canvas()->Handle(), 0, 0);
}

// A plain tool bar with a panel on it; its edges join the panel in a picture or a print.
TControl* ToolBarWithAPanel(TForm* Form)
{
    auto* Bar = Place<TToolBar>(Form, 4, 4, 220, 60);
    Bar->SetAlign(alNone);
    PlainPanel(Bar);
    return Bar;
}

// The window printed whole, its frame and child windows included.
void PrintWhole(TControl* Control)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetSize(240, 100);
    SendMessageA(static_cast<TWinControl*>(Control)->Handle(), WM_PRINT,
                 reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

void SetOnCustomDraw(TControl* Control, TFreeing& Freeing)
{
    static_cast<TToolBar*>(Control)->OnAdvancedCustomDraw = Freeing.Handler();
}
}

TEST(PaintHandlers, AControlFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    const TKind Kinds[] = {
        {"a plain panel", ksPlain, [](TForm* Form) -> TControl* { return PlainPanel(Form); }, OnPaintOf<TkPanel>()},
        {"a plain panel with a graphic child", ksPlain,
         [](TForm* Form) -> TControl* {
             TkPanel* Panel = PlainPanel(Form);
             auto* Bevel = New<TBevel>(Panel);
             Bevel->SetBounds(4, 4, 30, 30);
             Bevel->SetParent(Panel);
             return Panel;
         },
         OnPaintOf<TkPanel>()},
        {"a printed plain panel", ksPlain, [](TForm* Form) -> TControl* { return PlainPanel(Form); },
         OnPaintOf<TkPanel>(), [](TControl* Control) { PrintImage(static_cast<TWinControl*>(Control)->Handle()); }},
        {"a plain panel among others, their parent painted into a picture", ksPlain,
         [](TForm* Form) -> TControl* {
             auto* Outer = Place<TkPanel>(Form, 4, 4, 220, 80);
             auto* Panel = Place<TkPanel>(Outer, 4, 4, 60, 40);
             Place<TkPanel>(Outer, 70, 4, 60, 40);
             Place<TkPanel>(Outer, 140, 4, 60, 40);
             return Panel;
         },
         OnPaintOf<TkPanel>(), [](TControl* Control) { PaintIntoPicture(Control->Parent()); }},
        {"a plain tool bar printed", ksPlain, ToolBarWithAPanel, SetOnCustomDraw, PrintWhole},
        {"a plain tool bar painted into a picture", ksPlain, ToolBarWithAPanel, SetOnCustomDraw,
         [](TControl* Control) { PaintIntoPicture(static_cast<TWinControl*>(Control)); }},
        {"a double-buffered plain panel", ksPlain,
         [](TForm* Form) -> TControl* {
             TkPanel* Panel = PlainPanel(Form);
             Panel->SetDoubleBuffered(true);
             return Panel;
         },
         OnPaintOf<TkPanel>()},
        {"a paint box", ksPlain, [](TForm* Form) -> TControl* { return Place<TPaintBox>(Form, 10, 10, 60, 40); },
         OnPaintOf<TPaintBox>()},
        {"a paint box on a panel", ksPlain,
         [](TForm* Form) -> TControl* {
             auto* Panel = Place<TPanel>(Form, 10, 10, 120, 60);
             return Place<TPaintBox>(Panel, 4, 4, 60, 40);
         },
         OnPaintOf<TPaintBox>()},
        {"a paint box on a skinned panel", ksSkinned,
         [](TForm* Form) -> TControl* {
             auto* Panel = Place<TkPanel>(Form, 10, 10, 120, 60);
             return Place<TPaintBox>(Panel, 4, 4, 60, 40);
         },
         OnPaintOf<TPaintBox>()},
        {"a plain splitter", ksPlain, [](TForm* Form) -> TControl* { return Place<TkSplitter>(Form, 150, 0, 8, 100); },
         OnPaintOf<TkSplitter>()},
        {"a skinned splitter", ksSkinned,
         [](TForm* Form) -> TControl* { return Place<TkSplitter>(Form, 150, 0, 8, 100); }, OnPaintOf<TkSplitter>()},
        {"a skinned speed button", ksSkinned,
         [](TForm* Form) -> TControl* { return Place<TkSpeedButton>(Form, 20, 20, 60, 24); },
         OnPaintOf<TkSpeedButton>()},
        {"a skinned speed button the pointer comes to", ksSkinned,
         [](TForm* Form) -> TControl* {
             auto* Button = Place<TkSpeedButton>(Form, 20, 20, 60, 24);
             Button->SetAnimatEvents({});
             return Button;
         },
         OnPaintOf<TkSpeedButton>(), [](TControl* Control) { Control->Perform(CM_MOUSEENTER, 0, 0); }},
        {"a form", ksPlain, [](TForm* Form) -> TControl* { return Form; }, OnPaintOf<TForm>()},
    };
    for (const TKind& Kind : Kinds) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Kind.Name) + (FreesTheForm ? ", frees the form" : ", frees the control"));
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Kind.Style == ksSkinned)
                Skin.emplace();
            TFreeing Freeing;
            Freeing.Form = MakeForm(240, 100);
            Freeing.Control = Kind.Make(Freeing.Form);
            if (Freeing.Control == Freeing.Form && !FreesTheForm) {
                FreeAndNil(Freeing.Form);
                continue;
            }
            Freeing.FreesTheForm = FreesTheForm;
            Freeing.Form->Show();
            Pump();
            TkCommonData* Data = nullptr;
            if (auto* Button = dynamic_cast<TkSpeedButton*>(Freeing.Control))
                Data = Button->SkinData();
            else if (auto* Splitter = dynamic_cast<TkSplitter*>(Freeing.Control))
                Data = Splitter->SkinData();
            if (Data) {
                ASSERT_EQ(Data->Skinned(), Kind.Style == ksSkinned);
                // A skinned button makes its image, and so runs its handler, for a new look.
                Data->BGChanged = true;
            }
            const HWND Wnd = Freeing.Form->Handle();
            {
                TFreedMemoryWatch Watch;
                Kind.SetOnPaint(Freeing.Control, Freeing);
                if (Kind.Step)
                    Kind.Step(Freeing.Control);
                else
                    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                Pump();
            }
            EXPECT_EQ(Freeing.Handled, 1);
            EXPECT_EQ(Freeing.Control, nullptr);
            EXPECT_EQ(Freeing.Form == nullptr, FreesTheForm);
            FreeAndNil(Freeing.Form);
        }
    }
}
