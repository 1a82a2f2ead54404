/*
 * Tests the MDI client subclass TskMDIWnd by sending messages straight to the form's client
 * window. Each test builds a TMDIFixture: an MDI parent form, skinned or not, whose provider holds
 * a window image in which every pixel's colour encodes its own position. The fixture releases the
 * companion's client subclass and attaches a fresh TskMDIWnd. Tests then check that erasing,
 * printing and scrollbar painting copy that image from the right offset, that arranging children
 * marks the background stale, and that scroll commands toggle visibility. They also check that
 * style, child and menu changes repaint the form's frame and that freeing the subclass detaches
 * it.
 */
#include "Components/skins/engine/skMDIWnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kMDIForm.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skScrollPaint.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::TActiveSkin;

namespace {
// MDI parent form that counts the WM_NCPAINT messages reaching it, so a test can tell whether the
// client made the form redraw its frame.
class TMDIParentForm : public TForm {
    TARN_CLASS(TMDIParentForm, TForm)
public:
    explicit TMDIParentForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this))
    {
        // The previous procedure is captured by value, so the wrapper counts first and then still
        // gives the form its usual handling.
        auto Hooked = WindowProc;
        WindowProc = [this, Hooked](TMessage& Message) {
            if (Message.Msg == WM_NCPAINT)
                ++NcPaints;
            Hooked(Message);
        };
    }

    TkSkinProvider* Provider;
    int NcPaints = 0;
};

// Every pixel of the form's window image tells its own place.
TColor PlaceColor(int X, int Y)
{
    // Blue is always 77, so no pixel of the image is ever black and a black-filled target can't
    // match by accident; for example (300, 10) gives RGB(44, 10, 77), since coordinates wrap every
    // 256 pixels.
    return RGB(X % 256, Y % 256, 77);
}

// An MDI form whose provider follows a skin with a FORM section and holds a window image
// of the form's size; its client subclassed.
struct TMDIFixture {
    // The skin's Active flag is set before the form exists, and the MDI style is set before the
    // handle is made.
    explicit TMDIFixture(bool Active) : Skin("FORM")
    {
        Skin.Manager->SkinData()->Active = Active;
        Form = MakeForm<TMDIParentForm>(300, 200);
        Form->SetFormStyle(fsMDIForm);
        Form->HandleNeeded();
        Provider = Form->Provider;
        Provider->SkinData()->SetSkinManager(Skin.Manager);
        RECT Whole{};
        GetWindowRect(Form->Handle(), &Whole);
        // The image is sized from the window rectangle, not the client area, so its indices are
        // window coordinates with the frame included.
        TBitmap* Image = CreateBmp24(Whole.right - Whole.left, Whole.bottom - Whole.top);
        for (int Y = 0; Y < Image->Height(); ++Y)
            for (int X = 0; X < Image->Width(); ++X)
                Image->Canvas()->SetPixels(X, Y, PlaceColor(X, Y));
        // The provider's cache takes this bitmap through reset, so the fixture never frees it
        // itself.
        Provider->SkinData()->CacheBmp.reset(Image);
        // The tests make the client's subclass themselves, in place of the one the
        // provider's MDI companion gives a skinned form.
        if (Provider->MDIForm())
            Provider->MDIForm()->ReleaseClient();
        // Attached only after the release, so the client carries just this one subclass.
        Client = New<TskMDIWnd>(Provider);
    }
    // The client's subclass is freed before the form that owns the client window.
    ~TMDIFixture()
    {
        Client->Free();
        Form->Free();
    }
    // The client's top-left client pixel in the form's window image.
    TPoint ClientInImage() const
    {
        POINT Origin{0, 0};
        // ClientToScreen of (0, 0) gives the client area's origin inside any edge; for example, a
        // form window at (100, 50) with that origin at (108, 80) gives (8, 30) in the image.
        ClientToScreen(Form->ClientHandle(), &Origin);
        RECT Whole{};
        GetWindowRect(Form->Handle(), &Whole);
        return Point(Origin.x - Whole.left, Origin.y - Whole.top);
    }

    TActiveSkin Skin;
    TMDIParentForm* Form = nullptr;
    TkSkinProvider* Provider = nullptr;
    TskMDIWnd* Client = nullptr;
};
}  // namespace

TEST(MDIClientSubclass, TheClientErasesToTheFormsImageOnlyWhileTheFormIsSkinned)
{
    for (bool Active : {true, false}) {
        SCOPED_TRACE(Active ? "skinned" : "skin off");
        TMDIFixture Fixture(Active);
        HWND ClientWnd = Fixture.Form->ClientHandle();
        // The subclass must be bound to this very client window, or the messages below would test
        // nothing.
        ASSERT_EQ(Fixture.Client->WndHandle, ClientWnd);
        EXPECT_EQ(Fixture.Client->FormSkinned(), Active);
        std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(40, 30));
        FillDC(Target->Canvas()->Handle(), Rect(0, 0, 40, 30), clBlack);

        const LRESULT Answer =
            SendMessageA(ClientWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);

        const TPoint Place = Fixture.ClientInImage();
        // Two sample pixels must both match, so one chance colour match can't pass the check.
        const bool FromImage = Target->Canvas()->Pixels(0, 0) == PlaceColor(Place.X, Place.Y) &&
                               Target->Canvas()->Pixels(17, 9) == PlaceColor(Place.X + 17, Place.Y + 9);
        EXPECT_EQ(FromImage, Active);
        if (Active) {
            EXPECT_EQ(Answer, 1);
            // A print shows the same image, from the window's corner.
            FillDC(Target->Canvas()->Handle(), Rect(0, 0, 40, 30), clBlack);
            SendMessageA(ClientWnd, WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), PRF_CLIENT);
            // A print is placed from the client window's corner, PlaceInForm, not from the
            // client-area origin an erase uses.
            const TPoint Window = Fixture.Client->PlaceInForm();
            EXPECT_EQ(Target->Canvas()->Pixels(17, 9), PlaceColor(Window.X + 17, Window.Y + 9));
        }
    }
}

// A print is of the whole window: the form's image behind the client's window, its edge
// included, with the client area at its place inside the edge.
TEST(MDIClientSubclass, APrintShowsTheFormsImageBehindTheWholeClientWindow)
{
    for (bool Edge : {true, false}) {
        SCOPED_TRACE(Edge ? "sunken edge" : "no edge");
        TMDIFixture Fixture(true);
        HWND ClientWnd = Fixture.Form->ClientHandle();
        const LONG_PTR ExStyle = GetWindowLongPtrA(ClientWnd, GWL_EXSTYLE);
        // Adds or removes the sunken edge; SWP_FRAMECHANGED makes Windows recompute the frame, or
        // the client area would stay where it was.
        SetWindowLongPtrA(ClientWnd, GWL_EXSTYLE, Edge ? ExStyle | WS_EX_CLIENTEDGE : ExStyle & ~WS_EX_CLIENTEDGE);
        SetWindowPos(ClientWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        RECT Window{};
        GetWindowRect(ClientWnd, &Window);
        const TPoint Place = Fixture.Client->PlaceInForm();
        // The sunken edge puts the client area 2 pixels right of the window's corner; with no edge
        // the two coincide.
        ASSERT_EQ(Fixture.ClientInImage().X - Place.X, Edge ? 2 : 0);
        std::unique_ptr<TBitmap, TObjectDeleter> Target(
            CreateBmp24(Window.right - Window.left, Window.bottom - Window.top));
        FillDC(Target->Canvas()->Handle(), Rect(0, 0, Target->Width(), Target->Height()), clBlack);

        SendMessageA(ClientWnd, WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT);

        // Points (0, 0) and (1, 12) lie on the edge when there is one, so the edge, too, must show
        // the form's image.
        for (const TPoint P : {Point(0, 0), Point(1, 12), Point(17, 9), Point(40, 30)})
            EXPECT_EQ(Target->Canvas()->Pixels(P.X, P.Y), PlaceColor(Place.X + P.X, Place.Y + P.Y))
                << P.X << ", " << P.Y;
    }
}

TEST(MDIClientSubclass, ArrangingTheChildrenMakesTheFormsImageStale)
{
    TMDIFixture Fixture(true);
    HWND ClientWnd = Fixture.Form->ClientHandle();
    for (UINT Msg : {WM_MDICASCADE, WM_MDITILE}) {
        SCOPED_TRACE(Msg);
        // The flag is cleared before each message, so each message must set it by itself.
        Fixture.Provider->SkinData()->BGChanged = false;
        SendMessageA(ClientWnd, Msg, 0, 0);
        EXPECT_TRUE(Fixture.Provider->SkinData()->BGChanged);
    }
}

TEST(MDIClientSubclass, TheClientGetsItsProcedureBackWhenTheSubclassGoes)
{
    TMDIFixture Fixture(true);
    HWND ClientWnd = Fixture.Form->ClientHandle();
    EXPECT_EQ(GetWndSubclass(ClientWnd), Fixture.Client);
    FreeAndNil(Fixture.Client);
    EXPECT_EQ(GetWndSubclass(ClientWnd), nullptr);
    Fixture.Client = New<TskMDIWnd>(Fixture.Provider);
}

TEST(MDIClientSubclass, TheClientDrawsNothingBetweenTheBarsScrollRequestAndItsEnd)
{
    TMDIFixture Fixture(true);
    HWND ClientWnd = Fixture.Form->ClientHandle();
    // Drawing is judged by WS_VISIBLE, which the subclass is expected to clear between the two
    // scroll commands.
    auto Drawing = [ClientWnd] { return (GetWindowLongPtrA(ClientWnd, GWL_STYLE) & WS_VISIBLE) != 0; };
    for (int Code : {SB_THUMBTRACK, SB_LINEDOWN}) {
        SCOPED_TRACE(Code);
        // The low word holds the scroll code and the high word the scroll message.
        const auto Request = static_cast<LPARAM>(MAKELPARAM(Code, WM_VSCROLL));
        SendMessageA(ClientWnd, SM_SKINCMD, SkinCommandWParam(SMC_BEFORESCROLL), Request);
        EXPECT_FALSE(Drawing());
        SendMessageA(ClientWnd, SM_SKINCMD, SkinCommandWParam(SMC_AFTERSCROLL), Request);
        EXPECT_TRUE(Drawing());
    }
}

TEST(MDIClientSubclass, ChangesOfTheClientsStyleChildrenOrMenuRepaintTheFormsFrame)
{
    TMDIFixture Fixture(true);
    HWND ClientWnd = Fixture.Form->ClientHandle();
    STYLESTRUCT Styles{};
    // Old and new styles are the same, so even a style change that changes nothing must repaint
    // the frame.
    Styles.styleOld = Styles.styleNew = static_cast<DWORD>(GetWindowLongPtrA(ClientWnd, GWL_STYLE));
    const struct {
        UINT Msg;
        WPARAM WParam;
        LPARAM LParam;
    } Cases[] = {
        {WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&Styles)},
        {WM_MDITILE, 0, 0},
        {WM_MDICASCADE, 0, 0},
        {WM_MDISETMENU, 0, 0},
        {WM_MDIREFRESHMENU, 0, 0},
    };
    // The subclass is expected to reach the form through the global MDIFormProvider, which must be
    // this fixture's provider.
    ASSERT_EQ(MDIFormProvider, Fixture.Provider);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Msg);
        Fixture.Provider->SkinData()->BGChanged = false;
        Fixture.Form->NcPaints = 0;
        SendMessageA(ClientWnd, Case.Msg, Case.WParam, Case.LParam);
        EXPECT_GE(Fixture.Form->NcPaints, 1);
    }
    // Without the skin the client leaves the form alone.
    Fixture.Skin.Manager->SkinData()->Active = false;
    Fixture.Form->NcPaints = 0;
    SendMessageA(ClientWnd, WM_MDIREFRESHMENU, 0, 0);
    EXPECT_EQ(Fixture.Form->NcPaints, 0);
}

TEST(MDIClientSubclass, TheBackgroundFollowsTheFormsScrollPosition)
{
    TMDIFixture Fixture(true);
    // AutoScroll is off so the form won't recompute the ranges and positions set below; the
    // asserts confirm they held.
    Fixture.Form->SetAutoScroll(false);
    Fixture.Form->HorzScrollBar()->SetRange(2000);
    Fixture.Form->VertScrollBar()->SetRange(2000);
    Fixture.Form->HorzScrollBar()->SetPosition(7);
    Fixture.Form->VertScrollBar()->SetPosition(30);
    ASSERT_EQ(Fixture.Form->HorzScrollBar()->Position(), 7);
    ASSERT_EQ(Fixture.Form->VertScrollBar()->Position(), 30);
    std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(40, 30));
    FillDC(Target->Canvas()->Handle(), Rect(0, 0, 40, 30), clBlack);
    SendMessageA(Fixture.Form->ClientHandle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);
    const TPoint Place = Fixture.ClientInImage();
    // The offset adds the scroll position; with the client at (8, 30), pixel (3, 4) must equal
    // PlaceColor(18, 64).
    EXPECT_EQ(Target->Canvas()->Pixels(3, 4), PlaceColor(Place.X + 7 + 3, Place.Y + 30 + 4));
}

TEST(MDIClientSubclass, ItsBarsLieOverTheFormsImageAtTheClientsPlace)
{
    TMDIFixture Fixture(true);
    // A form section with a gradient, active or not, describes its background by its window
    // image.
    Fixture.Skin.Section().GradientPercent = 100;
    Fixture.Skin.Section().HotGradientPercent = 100;
    // Scroll sections are added so bar painting finds its colours; UpdateCommonIndexes must follow
    // the push_back calls.
    for (const subclasstest::TScrollSectionColor& Colors : subclasstest::ScrollSections) {
        TkGeneralData Data;
        Data.ClassName = Colors.Name;
        Data.Color = Colors.Normal;
        Data.HotColor = Colors.Hot;
        Fixture.Skin.Manager->Sections().push_back(Data);
    }
    Fixture.Skin.Manager->UpdateCommonIndexes();
    HWND ClientWnd = Fixture.Form->ClientHandle();
    TskScrollBar* Bar = Fixture.Client->HorzBar.get();
    ASSERT_NE(Bar, nullptr);
    Bar->Visible = true;
    // The margin before the first arrow shows the background itself.
    Bar->MarginBefore = 6;
    Bar->MarginBeforeOn = true;
    RECT Window{};
    GetWindowRect(ClientWnd, &Window);
    RECT Whole{};
    GetWindowRect(Fixture.Form->Handle(), &Whole);
    TRect R;
    Fixture.Client->GetHorzBarRect(ClientWnd, R);
    // Shifting by the window's corner makes the bar rectangle index Target, which covers the whole
    // client window.
    OffsetRect(R, -Window.left, -Window.top);
    ASSERT_GT(R.Width(), 20);
    std::unique_ptr<TBitmap, TObjectDeleter> Target(
        CreateBmp24(Window.right - Window.left, Window.bottom - Window.top));

    // PaintScrollBar is expected to answer 1 when it paints.
    EXPECT_EQ(PaintScrollBar(Bar, ClientWnd, Target->Canvas()->Handle(), R, sbpNone), 1);

    // The client window's corner in the form's image, the offset that bar painting must add.
    const TPoint Place = Point(Window.left - Whole.left, Window.top - Whole.top);
    EXPECT_EQ(Target->Canvas()->Pixels(R.Left + 2, R.Top + 1), PlaceColor(Place.X + R.Left + 2, Place.Y + R.Top + 1));
}
