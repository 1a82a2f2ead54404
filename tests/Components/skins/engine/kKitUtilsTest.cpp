/*
 * Exercises the skin engine's kit utilities through real forms and controls: colour lookup,
 * sending and broadcasting skin commands, finding owner forms, frames and top windows, draw-text
 * flags, client rectangles, painting graphic children into a DC, printing a control tree into a
 * bitmap, and the fade machinery with its output window, snapshot and levels. Each test builds its
 * own form, checks pixels or recorded messages, and frees what it made. The helper classes in the
 * anonymous namespaces record what reaches them, such as skin commands, paints, messages or the DC
 * seen while painting, so the expectations can count calls. Two watch classes hook messages sent
 * on the test thread and reach their single live instance through a static Current pointer, so
 * only one of each may exist at a time. Tests that set the global animation state
 * (FormAnimationRunning, AnimationWindow, AnimationSnapshot) clear what they set before the next
 * test reads it.
 */
#include "Components/skins/engine/kKitUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/skSBUtils.h"
#include "Components/skins/tools/kPanel.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace {
// A form that notes whether the control it is asked to adapt was lent by the sender.
class TAdaptingForm : public TForm {
    TARN_CLASS(TAdaptingForm, TForm)
public:
    using TForm::TForm;

    // Each entry is the LParam of an SMC_ADAPTCONTROL command and whether IsLentRecord reported it
    // lent while the message was being handled. The check has to happen inside WndProc, because
    // once the send returns the record is no longer lent.
    std::vector<std::pair<intptr_t, bool>> Adapted;

protected:
    void WndProc(TMessage& Message) override
    {
        // Only the adapt command is recorded. Every message, this one included, still goes on to
        // the inherited handler, so the form behaves as usual.
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_ADAPTCONTROL)
            Adapted.emplace_back(Message.LParam, IsLentRecord(SMC_ADAPTCONTROL, Message.LParam));
        inherited::WndProc(Message);
    }
};

// A windowless control that hears skin commands.
class TPlainShape : public TGraphicControl {
    TARN_CLASS(TPlainShape, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;
    // Counts every SM_SKINCMD whatever the command, so a test can see whether a broadcast reached
    // this windowless control at all.
    int Heard = 0;
    // Puts the shape into its destroying state through Destroying() without freeing it, so a test
    // can see how a broadcast treats a child that is going away.
    void StartGoing() { Destroying(); }

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD)
            ++Heard;
        inherited::WndProc(Message);
    }
};
}

// A plain box answers its own colour with system colours resolved through ColorToRGB, while a
// skinned box answers what its skin reports. A null control or window answers TransparentColor.
TEST(KitUtils, TheColourOfAControlIsItsSkinAnswerOrItsOwnColour)
{
    TForm* Form = MakeForm(200, 100);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 20, 20);
    Plain->SetColor(clBtnFace);
    auto* Skinned = Place<TSkinBox>(Form, 30, 0, 20, 20);
    Skinned->SetColor(clRed);
    // Both boxes need windows here: a command to a windowed control without a window answers
    // nothing, as the next test shows.
    for (TWinControl* Box : {static_cast<TWinControl*>(Plain), static_cast<TWinControl*>(Skinned)})
        Box->HandleNeeded();

    EXPECT_EQ(GetControlColor(nullptr), TransparentColor);
    EXPECT_EQ(GetControlColor(Plain), ColorToRGB(clBtnFace));
    EXPECT_EQ(GetControlColor(Skinned), clRed);
    EXPECT_EQ(GetWndBgColor(nullptr), TransparentColor);
    EXPECT_EQ(GetWndBgColor(Skinned->Handle()), clRed);
    // A plain box's window gives 0 as its background colour, not its clBtnFace.
    EXPECT_EQ(GetWndBgColor(Plain->Handle()), 0);
    Form->Free();
}

// Querying a windowed control that has no window must not create one as a side effect;
// HandleAllocated stays false afterwards.
TEST(KitUtils, ACommandToAWindowedControlWithoutWindowAnswersNothingAndMakesNoWindow)
{
    auto* Box = New<TSkinBox>(nullptr);
    EXPECT_EQ(QuerySkinCommand(Box, SMC_ISSKINNED), 0);
    EXPECT_FALSE(Box->HandleAllocated());
    EXPECT_EQ(SendSkinCommand(nullptr, SMC_ISSKINNED), 0);
    Box->Free();
}

// Two branches are built, a plain box and a skinned box each holding a skinned child, plus a
// windowless shape, so one broadcast shows which children are told and which are passed through.
TEST(KitUtils, ABroadcastReachesGrandchildrenOnlyThroughPlainWindowedChildren)
{
    TForm* Form = MakeForm(200, 100);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 80, 80);
    auto* UnderPlain = Place<TSkinBox>(Plain, 0, 0, 20, 20);
    auto* Skinned = Place<TSkinBox>(Form, 100, 0, 80, 80);
    auto* UnderSkinned = Place<TSkinBox>(Skinned, 0, 0, 20, 20);
    auto* Shape = Place<TPlainShape>(Form, 0, 90, 5, 5);
    for (TWinControl* Box : std::initializer_list<TWinControl*>{Plain, UnderPlain, Skinned, UnderSkinned})
        Box->HandleNeeded();

    TMessage Message{SM_SKINCMD, SkinCommandWParam(SMC_STOPFADING), 0, 0};
    BroadcastToChildControls(Form, Message);

    // The plain windowed child is not counted as hearing the command, but the broadcast passes
    // through it to its skinned child. The skinned child hears it and the descent stops there, so
    // its own child hears nothing.
    EXPECT_EQ(Heard(Plain, SMC_STOPFADING), 0);
    EXPECT_EQ(Heard(UnderPlain, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(Skinned, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(UnderSkinned, SMC_STOPFADING), 0);
    EXPECT_EQ(Shape->Heard, 1);
    // One message is reused for every child, so the broadcast must leave WParam as it found it.
    EXPECT_EQ(Message.WParam, SkinCommandWParam(SMC_STOPFADING));
    Form->Free();
}

// Children are placed in the order Before, Going, After, and only Going is put into its destroying
// state.
TEST(KitUtils, ABroadcastEndsAtAChildBeingDestroyed)
{
    TForm* Form = MakeForm(200, 100);
    auto* Before = Place<TPlainShape>(Form, 0, 0, 5, 5);
    auto* Going = Place<TPlainShape>(Form, 10, 0, 5, 5);
    auto* After = Place<TPlainShape>(Form, 20, 0, 5, 5);
    Going->StartGoing();

    TMessage Message{SM_SKINCMD, SkinCommandWParam(SMC_STOPFADING), 0, 0};
    BroadcastToChildControls(Form, Message);
    // Before hears the command once, but neither Going nor the later After hears it: the broadcast
    // stops at the first child being destroyed rather than skipping it.
    EXPECT_EQ(Before->Heard, 1);
    EXPECT_EQ(Going->Heard, 0);
    EXPECT_EQ(After->Heard, 0);
    Form->Free();
}

// AddToAdapter sends SMC_ADAPTCONTROL, with the control's address as LParam, to the form above it,
// even though Inner sits two levels down inside Outer.
TEST(KitUtils, TheNearestFormIsAskedToAdaptTheControlWhichIsLentForTheSend)
{
    auto* Form = MakeForm<TAdaptingForm>(200, 100);
    auto* Outer = Place<TPlainBox>(Form, 0, 0, 80, 80);
    auto* Inner = Place<TPlainBox>(Outer, 0, 0, 20, 20);
    Form->HandleNeeded();

    AddToAdapter(Inner);
    // The form is asked exactly once. While it handles the send the record is lent, and once
    // AddToAdapter returns the same address is no longer lent.
    ASSERT_EQ(Form->Adapted.size(), 1u);
    EXPECT_EQ(Form->Adapted[0].first, reinterpret_cast<intptr_t>(Inner));
    EXPECT_TRUE(Form->Adapted[0].second);
    EXPECT_FALSE(IsLentRecord(SMC_ADAPTCONTROL, reinterpret_cast<intptr_t>(Inner)));
    Form->Free();
}

// A window deep inside a form asks the form itself to adapt all its controls, whatever the
// form's border: a dialog's or a borderless form's window is a pop-up, whose parent the
// system answers with its owner, the application's window.
TEST(KitUtils, AWindowInsideAFormAsksThatFormToAdaptItsControls)
{
    // Each border style is tried on a fresh form; SCOPED_TRACE names the style in any failure.
    for (const TFormBorderStyle Border : {bsSizeable, bsSingle, bsDialog, bsNone, bsToolWindow}) {
        SCOPED_TRACE(int(Border));
        auto* Form = MakeForm<TAdaptingForm>(200, 100);
        Form->SetBorderStyle(Border);
        auto* Outer = Place<TPlainBox>(Form, 0, 0, 80, 80);
        auto* Inner = Place<TPlainBox>(Outer, 0, 0, 20, 20);
        Inner->HandleNeeded();

        using TAsked = std::vector<std::pair<intptr_t, bool>>;
        // From a window two levels inside the form, the form is asked with LParam 0, which means
        // all its controls. The lent flag is false because no record is lent for 0.
        AdaptTopLevelWindow(Inner->Handle());
        EXPECT_EQ(Form->Adapted, (TAsked{{0, false}}));
        // Asking from the form's own window adds a second identical entry rather than going
        // further up to the application's window.
        AdaptTopLevelWindow(Form->Handle());
        EXPECT_EQ(Form->Adapted, (TAsked{{0, false}, {0, false}})) << "the form's own window";
        Form->Free();
    }
}

// Placed has a parent and, after HandleNeeded, a window. Orphan has an owner but no parent.
TEST(KitUtils, AControlIsReadyWithItsWindowAndParentOutsideLoadingAndDestruction)
{
    TForm* Form = MakeForm(200, 100);
    auto* Placed = Place<TPlainBox>(Form, 0, 0, 20, 20);
    auto* Orphan = New<TPlainBox>(Form);
    Placed->HandleNeeded();

    // A null control is never ready.
    EXPECT_FALSE(ControlIsReady(nullptr));
    EXPECT_FALSE(ControlIsReady(Orphan));
    EXPECT_TRUE(ControlIsReady(Placed));
    // Dropping only the window makes a placed control not ready again.
    Placed->DestroyHandle();
    EXPECT_FALSE(ControlIsReady(Placed));
    Form->Free();
}

namespace {
// A graphic control that fills itself with its colour and notes the skin commands it hears.
class TColourShape : public TGraphicControl {
    TARN_CLASS(TColourShape, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;
    // One entry for each SM_SKINCMD heard, holding the command taken out of WParam; HeardOf counts
    // them.
    std::vector<uint16_t> Commands;
    // Incremented on each call to Paint, before the failing or hollow paths return, so even a
    // throwing or hollow paint is counted.
    int Painted = 0;
    // A hollow shape paints nothing: its place keeps what was put there for it.
    bool Hollow = false;
    // A failing shape throws from its painting.
    bool Fails = false;
    // Set on each paint from csPaintCopy in ControlState(), so it shows the state as it stood
    // during the last paint.
    bool PaintedAsCopy = false;
    void StartGoing() { Destroying(); }

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD)
            Commands.push_back(SkinCommandOf(Message.WParam));
        inherited::WndProc(Message);
    }
    void Paint() override
    {
        ++Painted;
        // Read before the possible throw, so a failing paint still reports whether it ran as a
        // copy.
        PaintedAsCopy = ControlState().Contains(csPaintCopy);
        if (Fails)
            throw std::runtime_error("paint failed");
        if (Hollow)
            return;
        Canvas()->Brush()->SetColor(Color());
        // Fills the shape's whole area with its colour, so any pixel inside shows whether the
        // shape reached the target.
        Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
};

// A box that notes the animation DC it saw while painting, and the DC it painted into.
class TAnimatedBox : public TPlainBox {
    TARN_CLASS(TAnimatedBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;
    // One pair for each paint: the global FormAnimationDC as it stood while painting, and the
    // canvas handle actually painted into. The fade test checks that the two are the same.
    std::vector<std::pair<HDC, HDC>> AnimationDCs;

protected:
    void Paint() override
    {
        AnimationDCs.emplace_back(FormAnimationDC, Canvas()->Handle());
        inherited::Paint();
    }
};

// Number of times Command appears among the recorded commands; 0 when it never came.
int HeardOf(const std::vector<uint16_t>& Commands, uint16_t Command)
{
    return static_cast<int>(std::count(Commands.begin(), Commands.end(), Command));
}

// A 24-bit bitmap of the given size filled white, so Pixels comparisons against plain colours are
// exact. The caller owns it and frees it.
TBitmap* WhiteBitmap(int Width, int Height)
{
    TBitmap* Bmp = New<TBitmap>();
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(Width, Height);
    Bmp->Canvas()->Brush()->SetColor(clWhite);
    Bmp->Canvas()->FillRect(TRect{0, 0, Width, Height});
    return Bmp;
}

// A 10 by 10 colour shape placed at (Left, Top) in Parent.
TColourShape* Shape(TWinControl* Parent, int Left, int Top, TColor Color)
{
    auto* Result = Place<TColourShape>(Parent, Left, Top, 10, 10);
    Result->SetColor(Color);
    return Result;
}
}

// Child and Sibling are direct windowed children of the form, and Grandchild sits inside Child, so
// depth is the only difference being tested.
TEST(KitUtils, AWindowBroadcastReachesOnlyDirectChildren)
{
    TForm* Form = MakeForm(200, 100);
    auto* Child = Place<TPlainBox>(Form, 0, 0, 80, 80);
    auto* Grandchild = Place<TPlainBox>(Child, 0, 0, 20, 20);
    auto* Sibling = Place<TPlainBox>(Form, 100, 0, 20, 20);
    for (TWinControl* Box : std::initializer_list<TWinControl*>{Child, Grandchild, Sibling})
        Box->HandleNeeded();

    TMessage Message{SM_SKINCMD, SkinCommandWParam(SMC_STOPFADING), 0, 0};
    BroadcastToChildWnds(Form->Handle(), Message);
    // Unlike BroadcastToChildControls, BroadcastToChildWnds goes one level only, to windowed and
    // plain children alike.
    EXPECT_EQ(Heard(Child, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(Sibling, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(Grandchild, SMC_STOPFADING), 0);

    // SendParentPaintedToChildWnds reaches the same direct children with SMC_PARENTPAINTED.
    SendParentPaintedToChildWnds(Form->Handle());
    EXPECT_EQ(Heard(Child, SMC_PARENTPAINTED), 1);
    EXPECT_EQ(Heard(Sibling, SMC_PARENTPAINTED), 1);
    EXPECT_EQ(Heard(Grandchild, SMC_PARENTPAINTED), 0);
    // Null windows must simply return; neither call has anything to check.
    BroadcastToChildWnds(nullptr, Message);
    SendParentPaintedToChildWnds(nullptr);
    Form->Free();
}

// Four children differ in one property each: shown, hidden, showing without a window, and
// windowless.
TEST(KitUtils, AfterTheParentPaintedShowingWindowedChildrenAreTold)
{
    TForm* Form = MakeForm(200, 100);
    auto* Shown = Place<TPlainBox>(Form, 0, 0, 20, 20);
    auto* Hidden = Place<TPlainBox>(Form, 30, 0, 20, 20);
    Hidden->SetVisible(false);
    auto* WithoutWindow = Place<TPlainBox>(Form, 60, 0, 20, 20);
    auto* Graphic = Shape(Form, 90, 0, clRed);
    Form->Show();
    // The handle is destroyed after Show, so this child stays visible but has no window.
    WithoutWindow->DestroyHandle();

    // While a form animation runs, RepaintChildrenAfterParent tells no child. The flag is cleared
    // straight away because it is global and other tests read it.
    FormAnimationRunning = true;
    RepaintChildrenAfterParent(Form);
    EXPECT_EQ(Heard(Shown, SMC_PARENTPAINTED), 0);
    FormAnimationRunning = false;

    // Only Shown is told: a hidden child, a child without a window and a windowless shape each
    // hear nothing.
    RepaintChildrenAfterParent(Form);
    EXPECT_EQ(Heard(Shown, SMC_PARENTPAINTED), 1);
    EXPECT_EQ(Heard(Hidden, SMC_PARENTPAINTED), 0);
    EXPECT_EQ(Heard(WithoutWindow, SMC_PARENTPAINTED), 0);
    EXPECT_EQ(HeardOf(Graphic->Commands, SMC_PARENTPAINTED), 0);
    // A null parent must simply return.
    RepaintChildrenAfterParent(nullptr);
    Form->Free();
}

// The frame is parented to the form and the box to the frame, so the chains run box, frame, form.
// Loose has neither owner nor parent.
TEST(KitUtils, OwnersAndTopWindowsAreFoundUpTheChains)
{
    TForm* Form = MakeForm(200, 100);
    auto* Frame = New<TFrame>(Form);
    Frame->SetParent(Form);
    auto* InFrame = New<TPlainBox>(Frame);
    InFrame->SetParent(Frame);
    auto* Loose = New<TPlainBox>(nullptr);

    // Both searches go up from the control; a form counts as its own owner form, while a form has
    // no owner frame.
    EXPECT_EQ(GetOwnerForm(InFrame), Form);
    EXPECT_EQ(GetOwnerForm(Form), Form);
    EXPECT_EQ(GetOwnerFrame(InFrame), Frame);
    EXPECT_EQ(GetOwnerFrame(Form), nullptr);
    // A control with no chain up to a form, or no control at all, gives null.
    EXPECT_EQ(GetOwnerForm(Loose), nullptr);
    EXPECT_EQ(GetOwnerForm(nullptr), nullptr);

    // The top parent window of a nested window is the form's window; a form's own window is its
    // own top; null gives null.
    EXPECT_EQ(GetTopParentWnd(InFrame->Handle()), Form->Handle());
    EXPECT_EQ(GetTopParentWnd(Form->Handle()), Form->Handle());
    EXPECT_EQ(GetTopParentWnd(nullptr), nullptr);
    // Loose has no owner to free it, so it is freed on its own before the form.
    Loose->Free();
    Form->Free();
}

// Each case sets the box's reading mode and checks the flags for one alignment.
TEST(KitUtils, DrawTextFlagsFollowTheAlignmentAndReadingDirection)
{
    auto* Box = New<TPlainBox>(nullptr);
    struct TCase {
        TBiDiMode Mode;
        TAlignment Alignment;
        uint32_t Flags;
    };
    // Added to every expected value whatever the mode or alignment.
    const uint32_t Always = DT_EXPANDTABS | DT_VCENTER;
    // bdRightToLeft swaps left and right and adds DT_RTLREADING. bdRightToLeftReadingOnly and
    // bdRightToLeftNoAlign keep the alignment as given and only add DT_RTLREADING. Centre stays
    // centre in every mode.
    const TCase Cases[] = {
        {bdLeftToRight, taLeftJustify, DT_LEFT},
        {bdLeftToRight, taRightJustify, DT_RIGHT},
        {bdLeftToRight, taCenter, DT_CENTER},
        {bdRightToLeft, taLeftJustify, DT_RIGHT | DT_RTLREADING},
        {bdRightToLeft, taRightJustify, DT_LEFT | DT_RTLREADING},
        {bdRightToLeft, taCenter, DT_CENTER | DT_RTLREADING},
        {bdRightToLeftReadingOnly, taLeftJustify, DT_LEFT | DT_RTLREADING},
        {bdRightToLeftNoAlign, taRightJustify, DT_RIGHT | DT_RTLREADING},
    };
    for (const TCase& Case : Cases) {
        Box->SetBiDiMode(Case.Mode);
        EXPECT_EQ(DrawTextFlagsFor(Box, Case.Alignment), Case.Flags | Always) << int(Case.Mode) << " " << int(Case.Alignment);
    }
    Box->Free();
}

// The panel gets a single border so its client area is inset within its window, while the plain
// box has no frame.
TEST(KitUtils, TheClientRectangleIsGivenInWindowCoordinates)
{
    TForm* Form = MakeForm(120, 80);
    auto* Framed = New<TPanel>(Form);
    Framed->SetBounds(0, 0, 50, 40);
    Framed->SetBorderStyle(bsSingle);
    Framed->SetParent(Form);
    auto* Plain = Place<TPlainBox>(Form, 60, 0, 30, 20);

    // Without a frame the client rectangle starts at the window's origin and keeps its full 30 by
    // 20 size.
    EXPECT_EQ(GetClientRectInWindow(Plain->Handle()), (TRect{0, 0, 30, 20}));
    RECT Window, Client;
    GetWindowRect(Framed->Handle(), &Window);
    GetClientRect(Framed->Handle(), &Client);
    POINT Origin{0, 0};
    ClientToScreen(Framed->Handle(), &Origin);
    // The expected rectangle is built independently: the client origin in screen coordinates minus
    // the window's top-left gives the frame's offset, and the client rectangle gives the size.
    const TRect Expected = Bounds(Origin.x - Window.left, Origin.y - Window.top, Client.right, Client.bottom);
    EXPECT_EQ(GetClientRectInWindow(Framed->Handle()), Expected);
    // Confirms the border really moves the client area, so the comparison above is not passing on
    // a zero offset.
    EXPECT_GT(Expected.Left, 0);
    Form->Free();
}

// Six children with a size of 10, 15, 7, 50, 20 and 30 are aligned top, top, top (the windowless
// shape), top (then hidden), left and client.
TEST(KitUtils, AlignedChildrenAddUpByTheirAlignment)
{
    TForm* Form = MakeForm(300, 200);
    // The size is given to both width and height, so whichever dimension the alignment uses
    // carries it.
    auto Aligned = [Form](TControl* Control, TAlign Align, int Size) {
        Control->SetParent(Form);
        Control->SetBounds(0, 0, Size, Size);
        Control->SetAlign(Align);
    };
    Aligned(New<TPlainBox>(Form), alTop, 10);
    Aligned(New<TPlainBox>(Form), alTop, 15);
    Aligned(New<TColourShape>(Form), alTop, 7);
    auto* Hidden = New<TPlainBox>(Form);
    Aligned(Hidden, alTop, 50);
    Hidden->SetVisible(false);
    Aligned(New<TPlainBox>(Form), alLeft, 20);
    Aligned(New<TPlainBox>(Form), alClient, 30);

    struct TCase {
        TAlign Align;
        bool WithGraphic;
        int Size;
    };
    // alTop gives 10 + 15 = 25 without the graphic shape and 25 + 7 = 32 with it. The hidden 50
    // never counts. alLeft gives 20. alClient gives 0 even though a 30-sized client box exists,
    // and the alignments with no children give 0.
    const TCase Cases[] = {
        {alTop, false, 25}, {alTop, true, 32},    {alLeft, true, 20},  {alBottom, true, 0},
        {alRight, true, 0}, {alClient, true, 0},  {alNone, true, 0},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ControlsSizeByAlign(Form, Case.Align, Case.WithGraphic), Case.Size) << int(Case.Align);
    // With no parent the sum is 0.
    EXPECT_EQ(ControlsSizeByAlign(nullptr, alTop, true), 0);
    Form->Free();
}

// The container is 100 by 40 in blue, and its children are laid out 20 pixels apart along the top
// row, with one more shape below that is made invisible.
TEST(KitUtils, GraphicChildrenArePaintedOverTheContainersColourAtTheOffset)
{
    TForm* Form = MakeForm(200, 100);
    auto* Container = Place<TPlainBox>(Form, 0, 0, 100, 40);
    Container->SetColor(clBlue);
    auto* Red = Shape(Container, 0, 0, clRed);
    auto* Key = Shape(Container, 20, 0, TransparentColor);
    auto* Opaque = Shape(Container, 40, 0, clLime);
    // Adds csOpaque to the lime shape's style, so the test covers an opaque child as well.
    Opaque->SetControlStyle(Opaque->ControlStyle() + TControlStyle{csOpaque});
    Place<TToolButton>(Container, 60, 0, 10, 10);
    auto* Separator = Place<TToolButton>(Container, 80, 0, 10, 10);
    Separator->SetStyle(tbsSeparator);
    auto* Invisible = Shape(Container, 0, 20, clRed);
    Invisible->SetVisible(false);
    Container->HandleNeeded();

    // The container's top-left lies at (20, 5) of the target: the key-coloured child sits
    // where the red one is drawn, and is still left out.
    TBitmap* Target = WhiteBitmap(140, 50);
    // The container's origin maps to (20, 5) of the target, so a child at container x maps to
    // target x + 20.
    PaintGraphicChildren(Target->Canvas()->Handle(), Container, Point(20, 5));
    TCanvas* Canvas = Target->Canvas();
    // Red at container (0, 0) covers target (20..29, 5..14), so (25, 10) is red.
    EXPECT_EQ(Canvas->Pixels(25, 10), clRed);
    // The transparent-coloured shape at container x 20 would cover target x 40..49. Its pixels
    // stay white even though its Paint ran, as the count below shows.
    EXPECT_EQ(Canvas->Pixels(45, 10), clWhite);
    // The opaque lime shape at container x 40 shows at target x 65.
    EXPECT_EQ(Canvas->Pixels(65, 10), clLime);
    EXPECT_EQ(Canvas->Pixels(85, 10), clWhite);          // a tool button paints on its tool bar
    EXPECT_EQ(Canvas->Pixels(105, 10), clBlue);          // a separator's place shows the background
    EXPECT_EQ(Canvas->Pixels(25, 30), clWhite);
    // A point above the container's place, at target y 3, is never touched.
    EXPECT_EQ(Canvas->Pixels(5, 3), clWhite);
    // The red shape lies wholly inside the target, so it is painted once and never told it was
    // partly painted.
    EXPECT_EQ(Red->Painted, 1);
    EXPECT_EQ(Key->Painted, 1);
    EXPECT_EQ(Invisible->Painted, 0);
    EXPECT_EQ(HeardOf(Red->Commands, SMC_SETPARTLYPAINTED), 0);
    Target->Free();
    Form->Free();
}

// Under Wine a copy whose block reaches past its source copies nothing at all into a
// mirrored DC, where into a left-to-right one it copies the part the source holds.
TEST(KitUtils, UnderWineACopyReachingPastItsSourceCopiesNothingIntoAMirroredDC)
{
    // Checks only the platform: a 200-wide copy from a 60-wide source into a 60-wide target, with
    // and without a mirrored layout.
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        TBitmap* Source = WhiteBitmap(60, 30);
        Source->Canvas()->Brush()->SetColor(clRed);
        Source->Canvas()->FillRect(TRect{0, 0, 60, 30});
        TBitmap* Target = WhiteBitmap(60, 30);
        HDC DC = Target->Canvas()->Handle();
        SetLayout(DC, Mirrored ? LAYOUT_RTL : 0);
        EXPECT_TRUE(BitBlt(DC, 0, 0, 200, 30, Source->Canvas()->Handle(), 0, 0, SRCCOPY));
        SetLayout(DC, 0);
        EXPECT_EQ(Target->Canvas()->Pixels(30, 15), Mirrored ? clWhite : clRed);
        Target->Free();
        Source->Free();
    }
}

// A graphic child larger than its container (the content of a scroll box) shows in a
// mirrored DC as in a left-to-right one, mirrored.
TEST(KitUtils, AGraphicChildLargerThanItsContainerIsPaintedIntoAMirroredDC)
{
    // Both layouts go through the same steps on fresh objects; only the DC's layout differs.
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        TForm* Form = MakeForm(200, 100);
        auto* Container = Place<TPlainBox>(Form, 0, 0, 60, 30);
        auto* Child = Shape(Container, 0, -10, clRed);
        // The child is 300 by 100 at y -10, far larger than the 60 by 30 container, so it covers
        // all of the container.
        Child->SetBounds(0, -10, 300, 100);
        Container->HandleNeeded();
        TBitmap* Target = WhiteBitmap(60, 30);
        HDC DC = Target->Canvas()->Handle();
        SetLayout(DC, Mirrored ? LAYOUT_RTL : 0);
        PaintGraphicChildren(DC, Container, Point(0, 0));
        SetLayout(DC, 0);
        EXPECT_EQ(Child->Painted, 1);
        // Opposite corners (5, 5) and (55, 25) are both red, so the whole container was covered in
        // either layout.
        EXPECT_EQ(Target->Canvas()->Pixels(5, 5), clRed);
        EXPECT_EQ(Target->Canvas()->Pixels(55, 25), clRed);
        Target->Free();
        Form->Free();
    }
}

// Cut sits at container x 0..9 and Whole at x 30..39, so a clip starting at x 5 cuts only Cut.
TEST(KitUtils, AChildOrContainerOutsideTheClipIsMarkedPartlyPainted)
{
    TForm* Form = MakeForm(200, 100);
    auto* Container = Place<TSkinBox>(Form, 0, 0, 100, 40);
    auto* Cut = Shape(Container, 0, 0, clRed);
    auto* Whole = Shape(Container, 30, 0, clRed);
    Container->HandleNeeded();

    TBitmap* Target = WhiteBitmap(100, 40);
    HDC DC = Target->Canvas()->Handle();
    // The clip excludes the first five columns of the target.
    HRGN Clip = CreateRectRgn(5, 0, 100, 40);
    SelectClipRgn(DC, Clip);
    PaintGraphicChildren(DC, Container, Point(0, 0));
    // Cut is told once that it is partly painted. Whole lies entirely inside the clip and is not
    // told, and neither is the container.
    EXPECT_EQ(HeardOf(Cut->Commands, SMC_SETPARTLYPAINTED), 1);
    EXPECT_EQ(HeardOf(Whole->Commands, SMC_SETPARTLYPAINTED), 0);
    EXPECT_EQ(Heard(Container, SMC_SETPARTLYPAINTED), 0);

    // An empty clip region leaves nothing of the container visible.
    HRGN Nothing = CreateRectRgn(0, 0, 0, 0);
    SelectClipRgn(DC, Nothing);
    PaintGraphicChildren(DC, Container, Point(0, 0));
    // Now the container itself is told once, and Whole is not painted again: its count stays at
    // the 1 from the first call.
    EXPECT_EQ(Heard(Container, SMC_SETPARTLYPAINTED), 1);
    EXPECT_EQ(Whole->Painted, 1);
    // The clip is deselected before both regions are deleted.
    SelectClipRgn(DC, nullptr);
    DeleteObject(Clip);
    DeleteObject(Nothing);
    Target->Free();
    Form->Free();
}

TEST(KitUtils, AGraphicChildIsLeftOutWhenItCannotBeSeen)
{
    struct TCase {
        const char* Name;
        std::function<void(TColourShape*)> Prepare;
        bool Painted;
    };
    // Each case changes one property of a child that would otherwise paint red at (10, 10): zero
    // width, being destroyed, or csNoDesignVisible. Only the untouched case paints.
    const TCase Cases[] = {
        {"as it is", [](TColourShape*) {}, true},
        {"no width", [](TColourShape* Shape) { Shape->SetWidth(0); }, false},
        {"being destroyed", [](TColourShape* Shape) { Shape->StartGoing(); }, false},
        {"shown only at run time",
         [](TColourShape* Shape) { Shape->SetControlStyle(Shape->ControlStyle() + TControlStyle{csNoDesignVisible}); },
         false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 100);
        auto* Container = Place<TPlainBox>(Form, 0, 0, 60, 30);
        auto* Child = Shape(Container, 10, 10, clRed);
        Case.Prepare(Child);
        TBitmap* Target = WhiteBitmap(60, 30);
        PaintGraphicChildren(Target->Canvas()->Handle(), Container, Point(0, 0));
        // Left-out children are not only unseen but never have Paint called, so their count stays
        // 0.
        EXPECT_EQ(Child->Painted, Case.Painted ? 1 : 0);
        EXPECT_EQ(Target->Canvas()->Pixels(10, 10), Case.Painted ? clRed : clWhite);
        Target->Free();
        Form->Free();
    }
}

TEST(KitUtils, AGraphicChildOverAnImageKeepsTheImageAtItsPlaceWhereItPaintsNothing)
{
    // The container is a TImageParent; its Image and ImageOffset are set below.
    TForm* Form = MakeForm(200, 100);
    auto* Container = Place<TImageParent>(Form, 0, 0, 60, 30);
    // The container lies at (15, 7) of its image; only the child's place there is lime.
    TBitmap* Image = WhiteBitmap(100, 60);
    Image->Canvas()->Brush()->SetColor(clBlue);
    Image->Canvas()->FillRect(TRect{0, 0, 100, 60});
    Image->Canvas()->Brush()->SetColor(clLime);
    // Lime fills the 10 by 10 square at (15 + 10, 7 + 5) = (25, 12) of the image, which is where
    // the child at container (10, 5) falls once the offset (15, 7) is applied.
    Image->Canvas()->FillRect(Bounds(15 + 10, 7 + 5, 10, 10));
    Container->Image = Image;
    Container->ImageOffset = Point(15, 7);
    auto* Child = Shape(Container, 10, 5, clRed);
    // The hollow child paints nothing, so its place shows whatever was put there before its Paint.
    Child->Hollow = true;

    TBitmap* Target = WhiteBitmap(60, 30);
    PaintGraphicChildren(Target->Canvas()->Handle(), Container, Point(0, 0));
    EXPECT_EQ(Child->Painted, 1);
    // The child's corners (10, 5) and (19, 14) show lime from the image. Its Paint still ran once.
    EXPECT_EQ(Target->Canvas()->Pixels(10, 5), clLime);
    EXPECT_EQ(Target->Canvas()->Pixels(19, 14), clLime);
    // Just right of the child, (20, 5) stays white: the image is put only under the child, not
    // over the whole container.
    EXPECT_EQ(Target->Canvas()->Pixels(20, 5), clWhite);
    Target->Free();
    Image->Free();
    Form->Free();
}

TEST(KitUtils, AGraphicChildPaintsAsACopyWhileItsContainerDoesAndGetsItsStateBackEvenWhenItFails)
{
    struct TCase {
        bool ContainerCopies;
        bool Fails;
    };
    // No copy, copy, and copy with a paint that throws.
    const TCase Cases[] = {{false, false}, {true, false}, {true, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(::testing::Message() << Case.ContainerCopies << " " << Case.Fails);
        TForm* Form = MakeForm(200, 100);
        auto* Container = Place<TPlainBox>(Form, 0, 0, 60, 30);
        auto* Child = Shape(Container, 10, 10, clRed);
        Child->Fails = Case.Fails;
        if (Case.ContainerCopies)
            Container->SetControlState(Container->ControlState() + TControlState{csPaintCopy});
        TBitmap* Target = WhiteBitmap(60, 30);
        // A failing paint must let its exception leave PaintGraphicChildren.
        if (Case.Fails)
            EXPECT_THROW(PaintGraphicChildren(Target->Canvas()->Handle(), Container, Point(0, 0)), std::runtime_error);
        else
            PaintGraphicChildren(Target->Canvas()->Handle(), Container, Point(0, 0));
        EXPECT_EQ(Child->Painted, 1);
        // The child paints as a copy exactly when its container does.
        EXPECT_EQ(Child->PaintedAsCopy, Case.ContainerCopies);
        // Afterwards the child no longer carries csPaintCopy, even when its Paint threw.
        EXPECT_FALSE(Child->ControlState().Contains(csPaintCopy));
        Target->Free();
        Form->Free();
    }
}

TEST(KitUtils, InsideAnMDIFormAnAlignedGraphicChildIsAskedToRepaintFirst)
{
    struct TCase {
        TFormStyle Style;
        TAlign Align;
        int Asked;
    };
    // Only the combination of an MDI form and an aligned child gets the request to repaint first.
    const TCase Cases[] = {
        {fsMDIForm, alTop, 1},
        {fsMDIForm, alNone, 0},
        {fsNormal, alTop, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(::testing::Message() << int(Case.Style) << " " << int(Case.Align));
        TForm* Form = MakeForm(200, 100);
        Form->SetFormStyle(Case.Style);
        auto* Child = Shape(Form, 0, 0, clRed);
        Child->SetAlign(Case.Align);
        // The form is shown so that it has its windows, which an MDI form needs for its client.
        Form->Show();
        TBitmap* Target = WhiteBitmap(200, 100);
        PaintGraphicChildren(Target->Canvas()->Handle(), Form, Point(0, 0));
        // Either way the child is painted exactly once; the request only comes before that paint.
        EXPECT_EQ(HeardOf(Child->Commands, SMC_REPAINTNOW), Case.Asked);
        EXPECT_EQ(Child->Painted, 1);
        Target->Free();
        Form->Free();
    }
}

// Builds a bordered blue panel holding a red child with a lime grandchild, plus a yellow child
// that is hidden.
TEST(KitUtils, AControlTreeIsPrintedWithEachChildAtItsPlaceInItsParentsWindow)
{
    TForm* Form = MakeForm(200, 100);
    auto* Framed = New<TPanel>(Form);
    Framed->SetBounds(10, 10, 60, 40);
    Framed->SetBorderStyle(bsSingle);
    Framed->SetColor(clBlue);
    Framed->SetParent(Form);
    auto* Child = Place<TPlainBox>(Framed, 0, 0, 10, 10);
    Child->SetColor(clRed);
    auto* Grandchild = Place<TPlainBox>(Child, 5, 5, 5, 5);
    Grandchild->SetColor(clLime);
    auto* Hidden = Place<TPlainBox>(Framed, 30, 0, 10, 10);
    Hidden->SetColor(clYellow);
    Hidden->SetVisible(false);
    // Creates the window of the grandchild, which also needs the windows of the boxes above it.
    Grandchild->HandleNeeded();

    // The print puts the panel's window origin at the image's origin, so children are offset by
    // the border's width, FrameX, and its height, FrameY.
    const TRect ClientInWindow = GetClientRectInWindow(Framed->Handle());
    const int FrameX = ClientInWindow.Left;
    const int FrameY = ClientInWindow.Top;
    // Without a real border the offsets would be 0 and the checks below could pass by chance.
    ASSERT_GT(FrameX, 0);

    TBitmap* Image = WhiteBitmap(60, 40);
    PrintControlTree(Image, Framed);
    TCanvas* Canvas = Image->Canvas();
    EXPECT_EQ(Canvas->Pixels(FrameX, FrameY), clRed);
    // The grandchild at (5, 5) inside the red child lands at FrameX + 5, so FrameX + 6 lies inside
    // it.
    EXPECT_EQ(Canvas->Pixels(FrameX + 6, FrameY + 6), clLime);
    EXPECT_EQ(Canvas->Pixels(FrameX + 20, FrameY + 20), clBlue);
    // The hidden yellow child at x 30 is not printed: its place shows the panel's blue.
    EXPECT_EQ(Canvas->Pixels(FrameX + 32, FrameY + 2), clBlue);

    // An invisible root prints nothing at all; the white bitmap keeps its white.
    Framed->SetVisible(false);
    TBitmap* Untouched = WhiteBitmap(60, 40);
    PrintControlTree(Untouched, Framed);
    EXPECT_EQ(Untouched->Canvas()->Pixels(FrameX, FrameY), clWhite);
    Untouched->Free();
    Image->Free();
    Form->Free();
}

// Three boxes are nested inside each other, with a fourth beside the middle one, and a system
// button sits inside the middle box.
TEST(KitUtils, EachControlOfANestedLayoutIsPrintedOnceAsTheScreenShowsIt)
{
    TForm* Form = MakeForm(200, 120);
    auto* Outer = Place<TPlainBox>(Form, 10, 10, 120, 80);
    Outer->SetColor(clBlue);
    auto* Middle = Place<TPlainBox>(Outer, 10, 10, 80, 50);
    Middle->SetColor(clRed);
    auto* Inner = Place<TPlainBox>(Middle, 10, 10, 40, 20);
    Inner->SetColor(clLime);
    auto* Beside = Place<TPlainBox>(Outer, 95, 5, 20, 20);
    Beside->SetColor(clYellow);
    // A system control in the tree, away from its parents' corners.
    auto* Button = Place<TButton>(Middle, 54, 8, 24, 36);
    Button->SetCaption("B");
    Form->Show();
    // The screen's picture of Outer is taken before the message lists are cleared, so only paints
    // caused by the print are counted.
    TBitmapPtr Shown = ScreenImage(Outer->Handle());

    const std::vector<TPlainBox*> Boxes{Outer, Middle, Inner, Beside};
    for (TPlainBox* Box : Boxes)
        Box->Messages.clear();
    TBitmap* Printed = WhiteBitmap(Outer->Width(), Outer->Height());
    PrintControlTree(Printed, Outer);
    // The print must match the screen pixel for pixel, and each box must get exactly one WM_PAINT
    // from it.
    EXPECT_TRUE(SamePixels(Printed, Shown.get()));
    for (TPlainBox* Box : Boxes)
        EXPECT_EQ(std::count(Box->Messages.begin(), Box->Messages.end(), WM_PAINT), 1)
            << "box of colour " << Box->Color();
    Printed->Free();
    Form->Free();
}

// A child's paint handler is the caller's code, which may free the child or close the form
// while the tree is printed (a fade's picture): the print touches neither afterwards, and
// the child's siblings are each printed once.
TEST(KitUtils, AChildFreedByItsPaintHandlerWhileTheTreeIsPrintedLeavesItsSiblingsPrintedOnce)
{
    // Each pass frees something different from the panel's paint handler: the panel itself, or the
    // whole form.
    for (const bool FreesTheForm : {false, true}) {
        SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the child");
        TForm* Form = MakeForm(240, 120);
        auto* Outer = Place<TPlainBox>(Form, 10, 10, 200, 80);
        auto* Freeing = Place<TkPanel>(Outer, 4, 4, 40, 40);
        const std::vector<TPlainBox*> Siblings{Place<TPlainBox>(Outer, 50, 4, 40, 40),
                                               Place<TPlainBox>(Outer, 100, 4, 40, 40)};
        Form->Show();
        // Settles pending paints so the cleared message lists hold only what the print causes.
        Application->ProcessMessages();
        for (TPlainBox* Box : Siblings)
            Box->Messages.clear();
        TBitmap* Printed = WhiteBitmap(Outer->Width(), Outer->Height());
        int Handled = 0;
        {
            TFreedMemoryWatch Watch;
            // Freeing and Form are captured by reference, so FreeAndNil inside the handler clears
            // the test's own variables.
            Freeing->OnPaint = [&Handled, &Freeing, &Form, FreesTheForm](TObject*, TCanvas*) {
                ++Handled;
                if (FreesTheForm) {
                    // Freeing the form also frees the panel it holds, so the panel pointer is
                    // cleared first and does not dangle.
                    Freeing = nullptr;
                    FreeAndNil(Form);
                } else {
                    FreeAndNil(Freeing);
                }
            };
            // The whole print runs while Watch is alive, and the handler is set inside the same
            // scope.
            PrintControlTree(Printed, Outer);
        }
        // The handler ran exactly once, and in both passes the panel pointer ends up null.
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(Freeing, nullptr);
        // The siblings are checked only when the form survived, since freeing the form frees them
        // too.
        if (!FreesTheForm) {
            for (TPlainBox* Box : Siblings)
                EXPECT_EQ(std::count(Box->Messages.begin(), Box->Messages.end(), WM_PAINT), 1)
                    << "sibling at " << Box->Left();
        }
        Printed->Free();
        // Frees the form when the panel alone was freed; in the other pass Form is already null
        // here.
        FreeAndNil(Form);
    }
}

// A fade prints the form first: a paint handler that frees the form there takes the output
// window with it, and the fade shows nothing more and leaves no animation running.
TEST(KitUtils, AFormFreedByAPaintHandlerAsItsFadeIsPrintedEndsTheFade)
{
    TForm* Form = MakeForm(240, 120);
    auto* Freeing = Place<TkPanel>(Form, 10, 10, 40, 40);
    Form->Show();
    Application->ProcessMessages();
    int Handled = 0;
    {
        TFreedMemoryWatch Watch;
        Freeing->OnPaint = [&Handled, &Form](TObject*, TCanvas*) {
            ++Handled;
            FreeAndNil(Form);
        };
        // Fades the form in over 40; the panel's handler frees the form during the print that
        // starts the fade.
        FadeInForm(Form, 40);
    }
    // The handler ran once, the form is gone, and no animation state is left behind: the running
    // flag is clear and the output window is gone.
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Form, nullptr);
    EXPECT_FALSE(FormAnimationRunning);
    EXPECT_EQ(AnimationWindow, nullptr);
}

// A control without a skin of its own shows its border, its edge and its scroll bars in the
// picture as on the screen, whether the toolkit or the system paints it, in either layout.
TEST(KitUtils, AnUnskinnedControlIsPrintedWithItsFrame)
{
    // Each case builds one control inside Outer and returns the control made. The windowless case
    // returns Outer itself, because the paint box draws on its parent.
    const std::pair<const char*, std::function<TWinControl*(TWinControl*)>> Cases[] = {
        {"single border panel",
         [](TWinControl* Parent) {
             auto* Panel = Place<TPanel>(Parent, 20, 10, 60, 50);
             Panel->SetBorderStyle(bsSingle);
             Panel->SetColor(clYellow);
             return Panel;
         }},
        {"edit",
         [](TWinControl* Parent) {
             auto* Edit = Place<TEdit>(Parent, 20, 10, 60, 24);
             Edit->SetText("Dim");
             return Edit;
         }},
        {"list with a scroll bar",
         [](TWinControl* Parent) {
             auto* List = Place<TListBox>(Parent, 20, 10, 70, 50);
             for (const char* Line : {"1", "2", "3", "4", "5", "6", "7", "8"})
                 List->Items()->Add(Line);
             return List;
         }},
        // Windows the system made inside the control: a combo box's edit, a simple one's list
        // too, a tab control's scroll arrows.
        {"drop-down combo box",
         [](TWinControl* Parent) {
             auto* Combo = Place<TComboBox>(Parent, 20, 10, 80, 24);
             Combo->Items()->Add("Dim");
             Combo->SetItemIndex(0);
             return Combo;
         }},
        {"simple combo box",
         [](TWinControl* Parent) {
             auto* Combo = Place<TComboBox>(Parent, 20, 10, 80, 60);
             Combo->SetStyle(csSimple);
             for (const char* Line : {"Dim", "Lit"})
                 Combo->Items()->Add(Line);
             Combo->SetItemIndex(0);
             return Combo;
         }},
        {"tab control with more tabs than fit",
         [](TWinControl* Parent) {
             auto* Tabs = Place<TTabControl>(Parent, 5, 5, 100, 60);
             for (int I = 0; I < 8; ++I)
                 Tabs->Tabs()->Add("Tab " + std::to_string(I));
             return Tabs;
         }},
        {"windowless control",
         [](TWinControl* Parent) {
             auto* Box = Place<TPaintBox>(Parent, 20, 10, 40, 20);
             // Paints a red strip 10 wide down the box's left edge.
             Box->OnPaint = [Box](TObject*) {
                 Box->Canvas()->Brush()->SetColor(clRed);
                 Box->Canvas()->FillRect({0, 0, 10, Box->Height()});
             };
             return Parent;
         }},
    };
    // Each case runs in both layouts on a fresh form.
    for (const auto& [Name, Make] : Cases)
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Name) + (Mirrored ? ", right to left" : ", left to right"));
            TForm* Form = MakeForm(200, 120);
            // Laid out before the controls have windows, so that each window is made in it.
            Form->HandleNeeded();
            // Mirrors the form's window before any child has a window.
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            auto* Outer = Place<TPlainBox>(Form, 10, 10, 120, 80);
            Outer->SetColor(clBlue);
            Make(Outer);
            Form->Show();
            // No caret: a print never shows one.
            SetFocus(Form->Handle());
            Application->ProcessMessages();
            TBitmapPtr Shown = ScreenImage(Outer->Handle());
            TBitmap* Printed = WhiteBitmap(Outer->Width(), Outer->Height());
            PrintControlTree(Printed, Outer);
            // Counts every pixel where the print and the screen differ; any count above 0 fails.
            int Differing = 0;
            for (int Y = 0; Y < Printed->Height(); ++Y)
                for (int X = 0; X < Printed->Width(); ++X)
                    Differing += Printed->Canvas()->Pixels(X, Y) != Shown->Canvas()->Pixels(X, Y) ? 1 : 0;
            EXPECT_EQ(Differing, 0);
            Printed->Free();
            Form->Free();
        }
}

// The sheet has a 4-pixel border, a blue colour and a red 10 by 10 child at its client origin.
TEST(KitUtils, ATabSheetIsPrintedWithItsChildrenWhereItsWindowShowsThem)
{
    TForm* Form = MakeForm(200, 150);
    auto* Pages = Place<TPageControl>(Form, 0, 0, 160, 120);
    auto* Sheet = New<TTabSheet>(Form);
    Sheet->SetPageControl(Pages);
    Sheet->SetBorderWidth(4);
    Sheet->SetColor(clBlue);
    auto* Child = Place<TPlainBox>(Sheet, 0, 0, 10, 10);
    Child->SetColor(clRed);
    Form->Show();

    const TRect ClientInWindow = GetClientRectInWindow(Sheet->Handle());
    const int FrameX = ClientInWindow.Left;
    const int FrameY = ClientInWindow.Top;
    // The client rectangle must start 4 pixels into the sheet's window, matching its border width.
    ASSERT_EQ(FrameX, 4);

    TBitmap* Image = WhiteBitmap(Sheet->Width(), Sheet->Height());
    PrintControlTree(Image, Sheet);
    TCanvas* Canvas = Image->Canvas();
    EXPECT_EQ(Canvas->Pixels(FrameX, FrameY), clRed);
    // The child's last pixel (9, 9) from the client origin is red, and the next one diagonally
    // (10, 10) is the sheet's blue.
    EXPECT_EQ(Canvas->Pixels(FrameX + 9, FrameY + 9), clRed);
    EXPECT_EQ(Canvas->Pixels(FrameX + 10, FrameY + 10), clBlue);
    // The sheet's far corner, one pixel inside its border on each side, shows blue.
    EXPECT_EQ(Canvas->Pixels(Sheet->Width() - FrameX - 1, Sheet->Height() - FrameY - 1), clBlue);
    Image->Free();
    Form->Free();
}

// Without a skin too, the picture shows the form's client window (a window the system made)
// and its children over it as the screen does.
TEST(KitUtils, AnMDIFormIsPrintedWithItsChildrenOverItsClient)
{
    TForm* Main = MakeForm(200, 150);
    Main->SetFormStyle(fsMDIForm);
    Main->SetColor(clBlue);
    Main->Show();
    auto* Child = New<TForm>(Application);
    Child->SetFormStyle(fsMDIChild);
    Child->SetBorderStyle(bsNone);
    Child->SetColor(clRed);
    Child->SetBounds(20, 20, 60, 40);
    Child->Show();
    // Confirms the child really became an MDI child of the form before anything is printed.
    ASSERT_EQ(Main->MDIChildCount(), 1);

    // A point of the child's client area, as placed in the form's window.
    RECT Window;
    GetWindowRect(Main->Handle(), &Window);
    POINT Probe{5, 5};
    ClientToScreen(Child->Handle(), &Probe);
    TBitmap* Image = WhiteBitmap(Main->Width(), Main->Height());
    PrintControlTree(Image, Main);
    // The probe is a screen point, so subtracting the form window's top-left gives its place in an
    // image of the form's whole window.
    EXPECT_EQ(Image->Canvas()->Pixels(Probe.x - Window.left, Probe.y - Window.top), clRed);
    // FadePrintDiffers gives an empty string when the fade's print of the form matches what the
    // screen shows.
    EXPECT_EQ(skinprint::FadePrintDiffers(Main), "");
    Image->Free();
    Child->Free();
    Main->Free();
}

TEST(KitUtils, TheOutputWindowIsAnOwnedPopupThatNeverErases)
{
    // The form is made topmost so the output window it owns can be checked for topmost as well.
    TForm* Form = MakeForm(100, 60);
    Form->HandleNeeded();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto* Output = New<TOutputWindow>(Form);
    EXPECT_EQ(Output->Caption(), "skOutputWindow");
    EXPECT_EQ(Output->Color(), static_cast<TColor>(0x800080));
    // The window is made hidden, so the caller decides when it shows.
    EXPECT_FALSE(Output->Visible());

    HWND Wnd = Output->Handle();
    const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
    // Of these five style bits only WS_POPUP is set: no border, no caption, not a child, not yet
    // visible.
    EXPECT_EQ(Style & (WS_POPUP | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CAPTION), LONG(WS_POPUP));
    EXPECT_NE(GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(Wnd, GW_OWNER), Application->Handle());
    // Erasing returns 1 without painting anything, so the window never clears what it shows.
    EXPECT_EQ(SendMessageA(Wnd, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageA(Wnd, WM_NCPAINT, 1, 0), 0);

    // Without an owning form the output window is not topmost.
    auto* Loose = New<TOutputWindow>(nullptr);
    EXPECT_EQ(GetWindowLongA(Loose->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    Loose->Free();
    Form->Free();
}

// Three overlapping boxes are placed in order Below, Box, Above, so Box lies between two siblings
// in the z-order.
TEST(KitUtils, TheAnimationWindowTakesTheControlsPlaceJustAboveIt)
{
    TForm* Form = MakeForm(200, 100);
    auto* Below = Place<TPlainBox>(Form, 0, 0, 40, 30);
    auto* Box = Place<TPlainBox>(Form, 10, 10, 40, 30);
    auto* Above = Place<TPlainBox>(Form, 20, 20, 40, 30);
    for (TWinControl* Control : std::initializer_list<TWinControl*>{Below, Box, Above})
        Control->HandleNeeded();

    // The animation window takes Box's place: owned by Box, parented to Box's parent, with Box's
    // bounds, and visible.
    ShowAnimationWindow(Box);
    ASSERT_NE(AnimationWindow, nullptr);
    ASSERT_NE(AnimationSnapshot, nullptr);
    EXPECT_EQ(AnimationWindow->Owner(), Box);
    EXPECT_EQ(AnimationWindow->Parent(), Form);
    EXPECT_EQ(AnimationWindow->BoundsRect(), Box->BoundsRect());
    // The snapshot has the control's 40 by 30 size.
    EXPECT_EQ(AnimationSnapshot->Width(), 40);
    EXPECT_EQ(AnimationSnapshot->Height(), 30);
    EXPECT_NE(GetWindowLongA(AnimationWindow->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
    // GW_HWNDNEXT is the window just below, which is Box, and GW_HWNDPREV is the one just above,
    // which is Above.
    EXPECT_EQ(GetWindow(AnimationWindow->Handle(), GW_HWNDNEXT), Box->Handle());
    EXPECT_EQ(GetWindow(AnimationWindow->Handle(), GW_HWNDPREV), Above->Handle());

    // The control frees the window it owns; the engine forgets it.
    Box->Free();
    EXPECT_EQ(AnimationWindow, nullptr);
    AnimationSnapshot.reset();
    Form->Free();
}

// A control without a window of its own is taken from the screen at its place in its parent,
// also on a form laid out right to left.
TEST(KitUtils, TheSnapshotOfAWindowlessControlIsTakenAtItsPlaceInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        // Laid out before its controls have windows, so that each window is placed in it.
        TForm* Form = MakeForm(200, 100);
        // The form is moved away from the screen's corner so screen coordinates and form
        // coordinates differ.
        Form->SetBounds(40, 30, 200, 100);
        Form->SetColor(clTeal);
        Form->HandleNeeded();
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        // The shape has no window; a red box with a window is placed exactly over it.
        auto* Shape = Place<TPlainShape>(Form, 20, 10, 40, 30);
        // A window at the shape's place shows a colour of its own there.
        Place<TPlainBox>(Form, 20, 10, 40, 30)->SetColor(clRed);
        Form->Show();
        // Lets the form paint so the screen shows the red box before the snapshot is taken.
        Pump();

        ShowAnimationWindow(Shape);
        ASSERT_NE(AnimationSnapshot, nullptr);
        // The snapshot's opposite corners, (0, 0) and (39, 29), are red, so it was read from the
        // shape's place on the screen in both layouts.
        for (const TPoint P : {TPoint{0, 0}, TPoint{39, 29}})
            EXPECT_EQ(AnimationSnapshot->Canvas()->Pixels(P.X, P.Y), clRed) << P.X << ", " << P.Y;
        EXPECT_EQ(AnimationWindow->BoundsRect(), Shape->BoundsRect());
        // The test frees the window itself here, since the shape did not free it during the test.
        AnimationWindow->Free();
        AnimationSnapshot.reset();
        Form->Free();
    }
}

TEST(KitUtils, OverAFormTheAnimationWindowIsAPopupOnTheFormsWindowShownWithoutActivation)
{
    TForm* Form = MakeForm(160, 90);
    Form->SetBounds(40, 30, 160, 90);
    Form->SetColor(clTeal);
    Form->Show();
    Pump();
    // The active window is noted so the check below can show that showing the animation window did
    // not activate it.
    const HWND Active = GetActiveWindow();
    RECT FormWindow;
    GetWindowRect(Form->Handle(), &FormWindow);
    // A client point of the form in screen coordinates, used later to find the same place in the
    // snapshot.
    POINT Inside{10, 10};
    ClientToScreen(Form->Handle(), &Inside);

    ShowAnimationWindow(Form);
    ASSERT_NE(AnimationWindow, nullptr);
    const HWND Output = AnimationWindow->Handle();
    // Over a form there is no parent control; the window's system parent is the application's
    // window.
    EXPECT_EQ(AnimationWindow->Parent(), nullptr);
    EXPECT_EQ(GetParent(Output), Application->Handle());
    RECT Shown, Under;
    GetWindowRect(Output, &Shown);
    GetWindowRect(Form->Handle(), &Under);
    // The output window covers exactly the form's window rectangle.
    EXPECT_TRUE(EqualRect(&Shown, &Under));
    EXPECT_TRUE(IsWindowVisible(Output));
    EXPECT_EQ(GetActiveWindow(), Active);
    // The snapshot covers the whole form, frame included, not only its client.
    EXPECT_EQ(AnimationSnapshot->Width(), Form->Width());
    EXPECT_EQ(AnimationSnapshot->Height(), Form->Height());
    // The snapshot holds what the screen showed there: the form's client, at its place.
    EXPECT_EQ(AnimationSnapshot->Canvas()->Pixels(Inside.x - FormWindow.left, Inside.y - FormWindow.top), clTeal);
    AnimationWindow->Free();
    AnimationSnapshot.reset();
    Form->Free();
}

namespace {
// Notes, through a hook on the messages sent on this thread, how the output window of an
// animation ends: the flags it is first hidden with (0: never hidden) and its region as it goes.
class TOutputWindowWatch {
public:
    // The hook watches every message sent on this thread for as long as the watch lives; the
    // constructor publishes this instance through Current.
    TOutputWindowWatch() : FHook(SetWindowsHookExA(WH_CALLWNDPROC, Note, nullptr, GetCurrentThreadId()))
    {
        Current = this;
    }
    // Removes the hook, clears Current and deletes any region kept.
    ~TOutputWindowWatch()
    {
        UnhookWindowsHookEx(FHook);
        Current = nullptr;
        if (Region)
            DeleteObject(Region);
    }
    TOutputWindowWatch(const TOutputWindowWatch&) = delete;
    TOutputWindowWatch& operator=(const TOutputWindowWatch&) = delete;

    // Flags from the first WM_WINDOWPOSCHANGING that hides the output window; later hides do not
    // overwrite them.
    UINT HideFlags = 0;
    // Set when the output window receives WM_DESTROY.
    bool Destroyed = false;
    // A copy of the output window's region at its destruction, or null when it had none. The watch
    // owns it.
    HRGN Region = nullptr;

private:
    static LRESULT CALLBACK Note(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (TOutputWindowWatch* Watch = Current; Code == HC_ACTION && Watch) {
            // The output window is recognised through the global AnimationWindow while it exists,
            // and its handle is kept in FWnd so later messages still count after the global is
            // cleared.
            if (AnimationWindow && AnimationWindow->HandleAllocated() && Sent->hwnd == AnimationWindow->Handle())
                Watch->FWnd = Sent->hwnd;
            // Only messages for the remembered window are passed to Heard.
            if (Watch->FWnd && Sent->hwnd == Watch->FWnd)
                Watch->Heard(*Sent);
        }
        // Always passes the message on to the next hook.
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    void Heard(const CWPSTRUCT& Sent)
    {
        if (Sent.message == WM_WINDOWPOSCHANGING) {
            const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Sent.lParam);
            // SWP_HIDEWINDOW marks a hide; only the first one is kept.
            if ((Pos->flags & SWP_HIDEWINDOW) && !HideFlags)
                HideFlags = Pos->flags;
        } else if (Sent.message == WM_DESTROY) {
            Destroyed = true;
            // GetWindowRgn copies the window's region into Cut and reports ERROR when the window
            // has none, in which case Cut is deleted and Region stays null.
            HRGN Cut = CreateRectRgn(0, 0, 0, 0);
            if (GetWindowRgn(Sent.hwnd, Cut) != ERROR)
                Region = Cut;
            else
                DeleteObject(Cut);
        }
    }

    // The one live watch; the static hook callback reaches its fields through this pointer.
    static inline TOutputWindowWatch* Current = nullptr;
    HHOOK FHook;
    // Null until the animation window is first seen.
    HWND FWnd = nullptr;
};

// A form that notes the messages reaching it.
class TNotingForm : public TForm {
    TARN_CLASS(TNotingForm, TForm)
public:
    using TForm::TForm;
    // Every message reaching the form, in the order received.
    std::vector<UINT> Messages;

protected:
    void WndProc(TMessage& Message) override
    {
        Messages.push_back(Message.Msg);
        inherited::WndProc(Message);
    }
};
}

TEST(KitUtils, AFadeEndsWithTheFormRedrawnAndItsWindowHiddenUnlessTheFormIsLayered)
{
    // The same fade runs over a plain form and over a form given WS_EX_LAYERED after it is shown.
    for (const bool Layered : {false, true}) {
        SCOPED_TRACE(Layered);
        auto* Form = MakeForm<TNotingForm>(160, 90);
        Form->Show();
        if (Layered)
            SetWindowLongA(Form->Handle(), GWL_EXSTYLE, GetWindowLongA(Form->Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
        // Settles the form before clearing its list, so only messages from the fade are counted.
        Pump();
        Form->Messages.clear();
        {
            TOutputWindowWatch Watch;
            // A time of 0 still creates, shows and removes the output window.
            FadeInForm(Form, 0);
            EXPECT_TRUE(Watch.Destroyed);
            // Over a layered form the window goes only with its destruction, which redraws.
            const UINT Quiet = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_HIDEWINDOW;
            // A plain form's output window is first hidden with all five quiet flags; over a
            // layered form that does not happen.
            EXPECT_EQ((Watch.HideFlags & Quiet) == Quiet, !Layered) << Watch.HideFlags;
        }
        // The form paints itself again once it may redraw.
        const auto Redraw = std::find(Form->Messages.begin(), Form->Messages.end(), UINT(WM_SETREDRAW));
        ASSERT_NE(Redraw, Form->Messages.end());
        EXPECT_NE(std::find(Redraw, Form->Messages.end(), UINT(WM_PAINT)), Form->Messages.end());
        Form->Free();
    }
}

TEST(KitUtils, TheOutputWindowOfAFadeIsCutAsTheSkinnedFormIs)
{
    {
        // An unskinned form gives an output window without a region, so the watch's Region stays
        // null.
        TForm* Plain = MakeForm(160, 90);
        Plain->Show();
        TOutputWindowWatch Watch;
        FadeInForm(Plain, 0);
        EXPECT_TRUE(Watch.Destroyed);
        EXPECT_EQ(Watch.Region, nullptr);
        Plain->Free();
    }
    // While a skin manager lives every form has its provider.
    skinframe::TFrameFixture Fixture;
    Fixture.Show();
    ASSERT_TRUE(Fixture.HasRegion());
    TOutputWindowWatch Watch;
    FadeInForm(Fixture.Form, 0);
    ASSERT_NE(Watch.Region, nullptr);
    // The region to compare with is made again by the form's provider at origin (0, 0), and
    // deleted after the comparison.
    HRGN Expected = Fixture.Form->Provider->MakeWindowRegion(0, 0);
    EXPECT_TRUE(EqualRgn(Watch.Region, Expected));
    DeleteObject(Expected);
}

TEST(KitUtils, AFadeInPrintsTheFormIntoItsOwnImageAndCleansUp)
{
    TForm* Form = MakeForm(200, 100);
    // The box records which DC it was painted into during the fade.
    auto* Box = Place<TAnimatedBox>(Form, 10, 10, 40, 30);
    Box->HandleNeeded();

    // The fade runs over a control, not a form.
    FadeInForm(Box, 7);
    ASSERT_EQ(Box->AnimationDCs.size(), 1u);
    // During its paint the global FormAnimationDC was set, and it was the very DC the box painted
    // into.
    EXPECT_NE(Box->AnimationDCs[0].first, nullptr);
    EXPECT_EQ(Box->AnimationDCs[0].first, Box->AnimationDCs[0].second);
    // Afterwards every global of the animation is cleared again.
    EXPECT_EQ(FormAnimationDC, nullptr);
    EXPECT_FALSE(FormAnimationRunning);
    EXPECT_EQ(AnimationWindow, nullptr);
    EXPECT_EQ(AnimationSnapshot, nullptr);
    // The box owned the animation window while the fade ran; owning no components now shows that
    // window was freed.
    EXPECT_EQ(Box->ComponentCount(), 0);
    // A null control must simply return.
    FadeInForm(nullptr, 0);
    Form->Free();
}

TEST(KitUtils, AFadeInMixesTimeDivEightFramesFromTheOldScreenDown)
{
    // 80 / 8 gives 10 steps. The expected values match 255 minus 255 / 10 = 25 per step, so the 11
    // levels run 255, 230, ..., 5.
    std::vector<int> Levels = FadeLevels(80);
    ASSERT_EQ(Levels.size(), 11u);
    for (size_t I = 0; I < Levels.size(); ++I)
        EXPECT_EQ(Levels[I], 255 - 25 * static_cast<int>(I));
    // 16 gives 2 steps of 255 / 2 = 127: 255, 128, 1. 8 gives one step of 255: 255, 0.
    EXPECT_EQ(FadeLevels(16), (std::vector<int>{255, 128, 1}));
    EXPECT_EQ(FadeLevels(8), (std::vector<int>{255, 0}));
    // Times under 8, as well as zero and negative times, give no levels at all, so nothing is
    // mixed.
    EXPECT_TRUE(FadeLevels(7).empty());
    EXPECT_TRUE(FadeLevels(0).empty());
    EXPECT_TRUE(FadeLevels(-40).empty());
}

// At 2048 and above, time / 8 reaches 256 steps, where 255 divided by the steps would be 0 in
// whole numbers. The largest int also tests that no arithmetic on the time overflows.
TEST(KitUtils, ALongFadeStillFadesAndHasNoMoreFramesThanLevels)
{
    for (const int Time : {2048, 4000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(Time);
        const std::vector<int> Levels = FadeLevels(Time);
        ASSERT_FALSE(Levels.empty());
        EXPECT_LE(Levels.size(), 256u);
        // However long the fade, the levels start at 255, end at 0, and fall strictly, at most 256
        // of them.
        EXPECT_EQ(Levels.front(), 255);
        EXPECT_EQ(Levels.back(), 0) << "the fade ends on the new picture";
        EXPECT_TRUE(std::is_sorted(Levels.rbegin(), Levels.rend()));
        EXPECT_EQ(std::adjacent_find(Levels.begin(), Levels.end()), Levels.end()) << "every frame differs";
    }
}

namespace {
// The screen at the output window of a fade as it stands when the fade hides it: the last
// frame the fade showed.
class TLastFrameWatch {
public:
    TLastFrameWatch() : FHook(SetWindowsHookExA(WH_CALLWNDPROC, Note, nullptr, GetCurrentThreadId()))
    {
        Current = this;
    }
    ~TLastFrameWatch()
    {
        UnhookWindowsHookEx(FHook);
        Current = nullptr;
    }
    TLastFrameWatch(const TLastFrameWatch&) = delete;
    TLastFrameWatch& operator=(const TLastFrameWatch&) = delete;

    // Pixels of the screen where the output window stood, taken at its first hide; empty until
    // then.
    TPixels Last;

private:
    static LRESULT CALLBACK Note(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        TLastFrameWatch* Watch = Current;
        // Captures only once, on the first WM_WINDOWPOSCHANGING that hides the live animation
        // window; later hides find Last already filled.
        if (Code == HC_ACTION && Watch && Watch->Last.Bits.empty() && Sent->message == WM_WINDOWPOSCHANGING &&
            AnimationWindow && AnimationWindow->HandleAllocated() && Sent->hwnd == AnimationWindow->Handle() &&
            (reinterpret_cast<const WINDOWPOS*>(Sent->lParam)->flags & SWP_HIDEWINDOW))
            Watch->Last = OnTheScreen(Sent->hwnd);
        // Always passes the message on to the next hook.
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    static TPixels OnTheScreen(HWND Wnd)
    {
        RECT R;
        // Reads the window's screen rectangle, so the copy covers exactly what the output window
        // covers.
        GetWindowRect(Wnd, &R);
        TPixels Shown;
        Shown.Width = R.right - R.left;
        Shown.Height = R.bottom - R.top;
        // A 24-bit bitmap of the window's size holds the screen copy, so each pixel reads back
        // exactly.
        TBitmapPtr Copy(CreateBmp24(Shown.Width, Shown.Height));
        HDC Screen = GetDC(nullptr);
        BitBlt(Copy->Canvas()->Handle(), 0, 0, Shown.Width, Shown.Height, Screen, R.left, R.top, SRCCOPY);
        ReleaseDC(nullptr, Screen);
        // Pixels are stored row by row, top to bottom and left to right.
        for (int Y = 0; Y < Shown.Height; ++Y)
            for (int X = 0; X < Shown.Width; ++X)
                Shown.Bits.push_back(PixelOf(static_cast<COLORREF>(Copy->Canvas()->Pixels(X, Y))));
        return Shown;
    }

    // The one live watch, which the static hook reaches.
    static inline TLastFrameWatch* Current = nullptr;
    HHOOK FHook;
};
}  // namespace

// The fade's last frame, the form printed with its children, is what the form shows once the
// fade has gone, also skinned and laid out right to left.
TEST(KitUtils, TheLastFrameOfAFadeIsWhatTheFormShowsAfterwards)
{
    // Skinned and plain forms, each in both layouts.
    const struct {
        const char* Name;
        bool Skinned;
        bool Mirrored;
    } Cases[] = {{"plain", false, false},
                 {"plain, right to left", false, true},
                 {"skinned", true, false},
                 {"skinned, right to left", true, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A skinned case lives in a frame fixture and a plain one in a form owned by a smart
        // pointer; either is freed when its iteration ends.
        std::optional<skinframe::TFrameFixture> Skin;
        std::unique_ptr<TForm, TObjectDeleter> Plain;
        if (Case.Skinned)
            Skin.emplace();
        else
            Plain.reset(MakeForm(220, 140));
        TForm* Form = Case.Skinned ? Skin->Form : Plain.get();
        Form->SetColor(clTeal);
        // Mirrored, when asked, before any child has a window.
        Form->HandleNeeded();
        if (Case.Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        auto* Panel = Place<TPanel>(Form, 10, 10, 120, 80);
        Panel->SetBorderStyle(bsSingle);
        Panel->SetColor(clYellow);
        Place<TPlainBox>(Panel, 5, 5, 30, 20)->SetColor(clRed);
        auto* Button = Place<TButton>(Form, 140, 50, 70, 24);
        Button->SetCaption("Go");
        Form->Show();
        // The form must be in front and the button focused, so the screen after the fade shows the
        // form's usual state.
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Button->SetFocus();
        Pump();
        // The watch lives to the end of the iteration, across the fade and the pump after it.
        TLastFrameWatch Watch;
        FadeInForm(Form, 16);
        Pump();
        // What the screen shows for the whole form window after the fade must equal the last frame
        // the watch captured.
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Form->Handle(), TPrintArea::Window), Watch.Last), "");
    }
}
