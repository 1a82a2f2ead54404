// A graphic child's OnPaint is the caller's code, run while its skinned container paints or
// prints it, and callers write ones that free the child or the form. Every skinned container
// that paints its graphic children goes on with the others after a child freed itself, and
// ends its paint, touching nothing of itself, once the form (and it) is gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Components/skins/bars/kCoolBar.h"
#include "Components/skins/bars/kPageControl.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/tools/kScrollBox.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"

namespace graphicchild {
// Plain sections for the containers; those that show their parent through them build their
// owner's image over the parent's.
std::string ContainerSections(bool SeeThrough)
{
    std::string Text;
    const std::pair<const char*, int> Sections[] = {{"PANEL", 3355443},     {"GROUPBOX", 5592405},
                                                    {"TOOLBAR", 7829367},   {"PAGECONTROL", 10066329},
                                                    {"CHECKBOX", 11184810}, {"TABSHEET", 12303291},
                                                    {"PANEL_LOW", 13421772}};
    for (const auto& [Name, Color] : Sections)
        Text += std::string("[") + Name + "]\nCOLOR=" + std::to_string(Color) + "\nHOTCOLOR=" + std::to_string(Color) +
                "\n" + (SeeThrough ? "TRANSPARENCY=50\n" : "");
    return Text;
}

// The lists of the manager's adapter that take the platform's containers.
void NameTheContainers(TkSkinManager* Manager)
{
    Manager->ThirdPartyNames(6)->Add("TGroupBox");
    Manager->ThirdPartyNames(8)->Add("TPanel");
    Manager->ThirdPartyNames(13)->Add("TPageControl");
    Manager->ThirdPartyNames(14)->Add("TTabControl");
    Manager->ThirdPartyNames(15)->Add("TToolBar");
}

struct TContainer {
    const char* Name;
    // Makes the container on the form, before it is shown, and answers the control whose
    // graphic children are painted.
    std::function<TWinControl*(TForm*)> Make;
    // It shows its parent through it.
    bool SeeThrough = false;
};

template <class T>
TWinControl* Plain(TForm* Form)
{
    return Place<T>(Form, 10, 10, 200, 100);
}

TWinControl* WithTabs(TCustomTabControl* Tabs)
{
    auto* Control = static_cast<TTabControl*>(Tabs);
    Control->Tabs()->Add("One");
    Control->Tabs()->Add("Two");
    return Control;
}

void Repainted(TWinControl* Container)
{
    RedrawWindow(Container->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Printed(TWinControl* Container)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(Container->Width(), Container->Height()));
    SendMessageA(Container->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}
}  // namespace graphicchild

TEST(SkinnedContainers, AGraphicChildsPaintHandlerThatFreesItOrTheFormLeavesTheContainerUntouched)
{
    using namespace graphicchild;
    using skinframe::TFrameFixture;
    const TContainer Containers[] = {
        {"a tool bar", Plain<TToolBar>},
        {"a skinned tool bar", Plain<TkToolBar>},
        {"a tab control",
         [](TForm* Form) -> TWinControl* { return WithTabs(Place<TTabControl>(Form, 10, 10, 200, 100)); }},
        {"a panel", Plain<TPanel>},
        {"a group box", Plain<TGroupBox>},
        {"a frame", Plain<TFrame>},
        {"a frame that shows its parent", Plain<TFrame>, true},
        {"a cool bar",
         [](TForm* Form) -> TWinControl* {
             auto* Bar = Place<TkCoolBar>(Form, 10, 10, 200, 100);
             Bar->SetAutoSize(false);
             return Bar;
         }},
        {"a skinned page control", Plain<TkPageControl>},
        {"a skinned page control's sheet",
         [](TForm* Form) -> TWinControl* {
             auto* Pages = Place<TkPageControl>(Form, 10, 10, 200, 100);
             auto* Sheet = New<TkTabSheet>(Form);
             Sheet->SetCaption("One");
             Sheet->SetPageControl(Pages);
             return Sheet;
         }},
        {"a scroll box", Plain<TkScrollBox>},
        {"a scroll box that shows its parent", Plain<TkScrollBox>, true},
    };
    const struct {
        const char* Name;
        void (*Step)(TWinControl*);
    } Ways[] = {{"painted", Repainted}, {"printed", Printed}};
    for (const TContainer& Container : Containers) {
        for (const auto& Way : Ways) {
            for (const bool FreesTheForm : {false, true}) {
                SCOPED_TRACE(std::string(Container.Name) + ", " + Way.Name +
                             (FreesTheForm ? ", frees the form" : ", frees the child"));
                TFrameFixture Fixture(3, ContainerSections(Container.SeeThrough));
                NameTheContainers(Fixture.Manager);
                TWinControl* Owner = Container.Make(Fixture.Form);
                auto* Doomed = Place<TPaintBox>(Owner, 4, 4, 30, 20);
                auto* Sibling = Place<TPaintBox>(Owner, 40, 4, 30, 20);
                int SiblingPaints = 0;
                Sibling->OnPaint = [&SiblingPaints](TObject*) { ++SiblingPaints; };
                Fixture.Show();
                ASSERT_TRUE(WndAnswersSkinCommand(Owner->Handle(), SMC_ISSKINNED)) << "the container is skinned";
                SiblingPaints = 0;
                int Handled = 0;
                {
                    TFreedMemoryWatch Watch;
                    Doomed->OnPaint = CountedFreeingHandler(Handled, Doomed, Fixture.Form, FreesTheForm);
                    Way.Step(Owner);
                    Application->ProcessMessages();
                }
                EXPECT_EQ(Handled, 1);
                EXPECT_EQ(Doomed, nullptr);
                EXPECT_EQ(Fixture.Form == nullptr, FreesTheForm);
                if (!FreesTheForm) {
                    EXPECT_GE(SiblingPaints, 1) << "the sibling after it";
                }
            }
        }
    }
}

// A skinned panel whose bevels change takes the section they choose, and paints at once with
// it: a graphic child's OnPaint that frees the form then frees the panel and its subclass in
// the middle of the change.
TEST(SkinnedContainers, APanelWhoseNewBevelsPaintAGraphicChildThatFreesTheFormIsLeftUntouched)
{
    using namespace graphicchild;
    skinframe::TFrameFixture Fixture(3, ContainerSections(false));
    NameTheContainers(Fixture.Manager);
    auto* Panel = Place<TPanel>(Fixture.Form, 10, 10, 200, 100);
    auto* Doomed = Place<TPaintBox>(Panel, 4, 4, 30, 20);
    Fixture.Show();
    ASSERT_TRUE(WndAnswersSkinCommand(Panel->Handle(), SMC_ISSKINNED)) << "the panel is skinned";
    int Handled = 0;
    {
        TFreedMemoryWatch Watch;
        Doomed->OnPaint = CountedFreeingHandler(Handled, Doomed, Fixture.Form, true);
        Panel->SetBevelOuter(bvLowered);
        Application->ProcessMessages();
    }
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Fixture.Form, nullptr);
}
