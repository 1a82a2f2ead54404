/*
 * Tests the tree's drag manager and its drag image. The manager serves as the OLE drop source and
 * drop target. Its tests call those interfaces directly and check the results, the interfaces it
 * answers, its state during a drag, and its behaviour once its tree is gone. A pure test checks
 * how a move of the image is split into strips. The DragImageTest fixture shows a form on screen
 * and reads real screen pixels, to prove that showing, moving and hiding an image gives the
 * background back unchanged.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeGlobals.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace {

// Asks the tree's drag manager for IDropSource. If the interface is refused, the pointer stays
// null and the returned reference is empty, which callers check with ASSERT_TRUE.
TOleRef<IDropSource> SourceOf(TBaseDataTree* Tree)
{
    IDropSource* Source = nullptr;
    Tree->GetDragManager()->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&Source));
    return TOleRef<IDropSource>(Source);
}

// Escape cancels even while the left button is held, and so does holding both buttons. Releasing
// every mouse button drops, and a held Shift does not count as a button. With one button held the
// drag goes on (S_OK) whatever modifier is also held.
TEST(DragManager, EscapeOrBothButtonsCancelAndReleasingTheButtonsDrops)
{
    TTreePtr Tree = MakeTree();
    TOleRef<IDropSource> Source = SourceOf(Tree.get());
    ASSERT_TRUE(Source);
    struct TCase {
        BOOL Escape;
        DWORD Keys;
        HRESULT Expected;
    };
    const TCase Cases[] = {
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {FALSE, 0, DRAGDROP_S_DROP},
        {FALSE, MK_SHIFT, DRAGDROP_S_DROP},
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, MK_RBUTTON | MK_CONTROL, S_OK},
    };
    // The streamed values name the failing case, since the table itself has no names.
    for (const TCase& C : Cases)
        EXPECT_EQ(Source->QueryContinueDrag(C.Escape, C.Keys), C.Expected) << C.Escape << " " << C.Keys;
    // The manager asks OLE to draw its default cursors rather than drawing its own.
    EXPECT_EQ(Source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
}

// A tree always hands out the same manager. That manager answers IUnknown, IDropTarget,
// IDropSource and its own IID, and refuses anything else by setting the out pointer to null.
// Before any drag it is not a drop target and has no source tree.
TEST(DragManager, AnswersItsThreeInterfacesAndNoOther)
{
    TTreePtr Tree = MakeTree();
    IDTDragManager* Manager = Tree->GetDragManager();
    EXPECT_EQ(Tree->GetDragManager(), Manager) << "one manager per tree";
    for (const IID* Wanted : {&IID_IUnknown, &IID_IDropTarget, &IID_IDropSource, &IDTDragManager::IID}) {
        IUnknown* Face = nullptr;
        EXPECT_EQ(Manager->QueryInterface(*Wanted, reinterpret_cast<void**>(&Face)), S_OK);
        ASSERT_NE(Face, nullptr);
        // Each successful QueryInterface added a reference, so it is released here to keep the
        // manager's count balanced.
        Face->Release();
    }
    void* Other = nullptr;
    EXPECT_EQ(Manager->QueryInterface(IID_IDataObject, &Other), E_NOINTERFACE);
    EXPECT_EQ(Other, nullptr);
    EXPECT_FALSE(Manager->IsDropTargetNow());
    EXPECT_EQ(Manager->SourceTree(), nullptr);
}

// A drop target still referenced after its tree is destroyed must refuse each drag call with
// E_UNEXPECTED and report DROPEFFECT_NONE, while DragLeave still succeeds.
TEST(DragManager, ADropTargetHeldAfterItsTreeWentAnswersWithoutTouchingIt)
{
    TTreePtr Tree = MakeTree();
    IDropTarget* Target = nullptr;
    Tree->GetDragManager()->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Target));
    // Held keeps the target alive past the tree's destruction on the next line.
    TOleRef<IDropTarget> Held(Target);
    Tree.reset();
    struct TCase {
        const char* Name;
        std::function<HRESULT(DWORD*)> Call;
    };
    const TCase Cases[] = {
        {"enter",
         [&](DWORD* Effect) {
             return Held->DragEnter(nullptr, 0, POINTL{0, 0}, Effect);
         }},
        {"over",
         [&](DWORD* Effect) {
             return Held->DragOver(0, POINTL{0, 0}, Effect);
         }},
        {"drop",
         [&](DWORD* Effect) {
             return Held->Drop(nullptr, MK_SHIFT, POINTL{0, 0}, Effect);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The effect starts at MOVE, so the check below sees the call overwrite it with NONE.
        DWORD Effect = DROPEFFECT_MOVE;
        EXPECT_EQ(C.Call(&Effect), E_UNEXPECTED);
        EXPECT_EQ(Effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "nothing was taken";
    }
    EXPECT_EQ(Held->DragLeave(), S_OK);
}

// Data from a second tree is dragged over a shown tree. Between enter and leave or drop, the
// manager reports itself as the drop target, names the source tree and hands back the drag's own
// data object. Afterwards, it hands out a new data object that belongs to its own tree.
TEST(DragManager, ADragOverTheTreeIsKeptFromEnterToLeaveOrDrop)
{
    TTreePtr Source = MakeTree();
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    IDTDragManager* Manager = Tree->GetDragManager();
    IDropTarget* Target = nullptr;
    Manager->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Target));
    TOleRef<IDropTarget> Held(Target);
    // The data comes from a separate tree, so SourceTree can be checked against that tree.
    TOleRef<IDataObject> Data(Source->GetDragManager()->QueryDataObject());
    ASSERT_TRUE(Data);
    // OLE passes drag points in screen coordinates, so the client point 20,20 is converted first.
    const TPoint Over = Tree->ClientToScreen({20, 20});
    struct TCase {
        const char* Name;
        bool Drop;
    };
    for (const TCase& C : {TCase{"leave", false}, TCase{"drop", true}}) {
        SCOPED_TRACE(C.Name);
        DWORD Effect = DROPEFFECT_COPY;
        Held->DragEnter(Data.Get(), 0, POINTL{Over.X, Over.Y}, &Effect);
        EXPECT_TRUE(Manager->IsDropTargetNow());
        EXPECT_EQ(Manager->SourceTree(), Source.get());
        EXPECT_EQ(TOleRef<IDataObject>(Manager->QueryDataObject()).Get(), Data.Get()) << "the drag's own data";
        // DragEnter may have changed the effect, so it is reset before the drop.
        Effect = DROPEFFECT_COPY;
        if (C.Drop)
            Held->Drop(Data.Get(), 0, POINTL{Over.X, Over.Y}, &Effect);
        else
            Held->DragLeave();
        EXPECT_FALSE(Manager->IsDropTargetNow());
        TOleRef<IDataObject> Own(Manager->QueryDataObject());
        EXPECT_NE(Own.Get(), Data.Get());
        EXPECT_EQ(TBaseDataTree::GetTreeFromDataObject(Own.Get()), Tree) << "a new object of the tree";
    }
}

// When OnCreateDragManager sets a manager, GetDragManager returns that object instead of building
// its own. The Sender passed in is the tree, so the supplied manager's Owner is that tree.
TEST(DragManager, AnApplicationMaySupplyTheManager)
{
    TTreePtr Tree = MakeTree();
    TDTDragManager* Supplied = nullptr;
    Tree->OnCreateDragManager = [&](TBaseDataTree* Sender, IDTDragManager*& Manager) {
        Supplied = New<TDTDragManager>(Sender);
        Supplied->AddRef();
        Manager = Supplied;
    };
    IDTDragManager* Manager = Tree->GetDragManager();
    ASSERT_NE(Supplied, nullptr);
    EXPECT_EQ(Manager, static_cast<IDTDragManager*>(Supplied));
    EXPECT_EQ(Supplied->Owner(), Tree.get());
}

// SplitDragRectangles takes a 40 by 20 image and the delta of old position minus new position. It
// returns the strips the image leaves, which must be restored, and the strips it enters, which
// must be sampled. For example, a move right by 3 gives a delta of -3,0, so the left strip 0..3 is
// restored and the right strip 37..40 is sampled. In a diagonal move, the second strip of each
// list starts past the first, so the corner is never counted twice.
TEST(DragStrips, AMoveRestoresTheStripsTheImageLeavesAndSamplesTheOnesItEnters)
{
    struct TCase {
        const char* Name;
        TPoint Delta;  // old position minus new
        std::vector<TRect> Restore;
        std::vector<TRect> Sample;
    };
    const TCase Cases[] = {
        {"right by 3", {-3, 0}, {{0, 0, 3, 20}}, {{37, 0, 40, 20}}},
        {"left by 5", {5, 0}, {{35, 0, 40, 20}}, {{0, 0, 5, 20}}},
        {"down by 4", {0, -4}, {{0, 0, 40, 4}}, {{0, 16, 40, 20}}},
        {"up by 2", {0, 2}, {{0, 18, 40, 20}}, {{0, 0, 40, 2}}},
        {"right 3 and down 4", {-3, -4}, {{0, 0, 3, 20}, {3, 0, 40, 4}}, {{37, 0, 40, 20}, {0, 16, 37, 20}}},
        {"left 5 and up 2", {5, 2}, {{35, 0, 40, 20}, {0, 18, 35, 20}}, {{0, 0, 5, 20}, {5, 0, 40, 2}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const dtv::TDragStrips Strips = dtv::SplitDragRectangles(40, 20, C.Delta);
        EXPECT_EQ(std::vector<TRect>(Strips.Restore, Strips.Restore + Strips.RestoreCount), C.Restore);
        EXPECT_EQ(std::vector<TRect>(Strips.Sample, Strips.Sample + Strips.SampleCount), C.Sample);
    }
}

// The library's own drag image over a shown form.
class DragImageTest : public testing::Test {
protected:
    // Builds a 300 by 200 form holding a tree and skips the test on processors without MMX. It
    // shows the form in front of every other window, then makes a separate drag image for the tree
    // and a solid red 32-bit bitmap, 40 by 30, as that image's source.
    void SetUp() override
    {
        Form = MakeHostForm(300, 200);
        Tree = PlaceTree(Form.get());
        // Asked only now: the first tree finds out what the processor has.
        if (!dtv::CpuHasMMX())
            GTEST_SKIP() << "without MMX the library draws no drag image";
        Form->Show();
        // The tests read the screen: no window of another program may stand over the tree.
        BringToFront(Form->Handle());
        Form->Update();
        // This is a freestanding image for the tree, not the tree's own DragImage().
        Image.reset(New<TDTDragImage>(Tree));
        Bitmap.reset(New<TBitmap>());
        Bitmap->SetPixelFormat(pf32bit);
        Bitmap->SetSize(40, 30);
        Bitmap->Canvas()->Brush()->SetColor(clRed);
        Bitmap->Canvas()->FillRect(TRect{0, 0, 40, 30});
    }

    // Reads the alpha channel, which is the fourth byte of each 32-bit pixel in row Y of the
    // prepared image.
    uint8_t AlphaAt(int X, int Y) { return static_cast<uint8_t*>(Image->Image()->ScanLine(Y))[4 * X + 3]; }

    TFormPtr Form;
    TTestTree* Tree = nullptr;
    std::unique_ptr<TDTDragImage, TObjectDeleter> Image;
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap;
};

// Preparing the image leaves it hidden with no screen rectangle. Its alpha is 255 at the hotspot
// in the centre and falls off toward the corners. Only ShowDragImage places it, at the given
// position and the size of the bitmap. EndDrag clears every state and releases the image.
TEST_F(DragImageTest, APreparedImageFadesFromItsCentreAndShowsOnlyWhenAsked)
{
    const TPoint At = Tree->ClientToScreen({50, 50});
    // The hotspot at At plus 20,15 is the bitmap's centre, which is why the alpha peak is checked
    // at pixel 20,15.
    Image->PrepareDrag(Bitmap.get(), At, {At.X + 20, At.Y + 15}, nullptr);
    EXPECT_EQ(Image->States(), (TDragImageStates{isHidden, isDragging, isPrepared}));
    EXPECT_FALSE(Image->Visible());
    EXPECT_EQ(Image->GetDragImageRect(), TRect{});
    EXPECT_EQ(AlphaAt(20, 15), 255);
    EXPECT_LT(AlphaAt(0, 0), AlphaAt(10, 8));
    EXPECT_LT(AlphaAt(10, 8), AlphaAt(20, 15));

    Image->ShowDragImage();
    EXPECT_TRUE(Image->Visible());
    EXPECT_EQ(Image->GetDragImageRect(), Bounds(At.X, At.Y, 40, 30));
    Image->HideDragImage();
    EXPECT_FALSE(Image->Visible());
    Image->EndDrag();
    EXPECT_TRUE(Image->States().Empty());
    EXPECT_EQ(Image->Image(), nullptr);
}

// With red as the colour key, every pixel of the all-red bitmap gets alpha 0, whatever its
// distance from the hotspot.
TEST_F(DragImageTest, PixelsOfTheColourKeyAreFullyTransparent)
{
    Image->SetColorKey(clRed);
    Image->PrepareDrag(Bitmap.get(), {0, 0}, {20, 15}, nullptr);
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            ASSERT_EQ(AlphaAt(X, Y), 0) << X << "," << Y;
}

// With mlHorizontalOnly, a pointer move that is purely vertical does not move the image. A move
// with a horizontal part shifts only X, so a pointer 5 right and 10 down moves the image 5 right
// and leaves Y at At.Y. A forced repaint reports a move even when the position is unchanged.
TEST_F(DragImageTest, TheImageMovesWithThePointerWithinItsRestriction)
{
    const TPoint At = Tree->ClientToScreen({50, 50});
    const TPoint Hot{At.X + 20, At.Y + 15};
    Image->SetRestriction(mlHorizontalOnly);
    Image->PrepareDrag(Bitmap.get(), At, Hot, nullptr);
    Image->ShowDragImage();

    EXPECT_FALSE(Image->WillMove({Hot.X, Hot.Y + 10}));
    EXPECT_FALSE(Image->DragTo({Hot.X, Hot.Y + 10}, false));
    EXPECT_EQ(Image->ImagePosition(), At);

    EXPECT_TRUE(Image->WillMove({Hot.X + 5, Hot.Y}));
    EXPECT_TRUE(Image->DragTo({Hot.X + 5, Hot.Y + 10}, false));
    EXPECT_EQ(Image->ImagePosition(), (TPoint{At.X + 5, At.Y}));
    EXPECT_TRUE(Image->DragTo({Hot.X + 100, Hot.Y}, false));
    EXPECT_EQ(Image->ImagePosition(), (TPoint{At.X + 100, At.Y}));
    EXPECT_TRUE(Image->DragTo({Hot.X + 100, Hot.Y}, true)) << "a forced repaint counts as a move";
    Image->EndDrag();
}

// Passing null to GetDC gives the whole screen. The pixel under the image's centre must change
// while the image shows and must return to its exact earlier value once the image is hidden.
TEST_F(DragImageTest, HidingTheImageGivesTheScreenBackItsPixels)
{
    const TPoint At = Tree->ClientToScreen({50, 50});
    HDC Screen = GetDC(nullptr);
    const COLORREF Before = GetPixel(Screen, At.X + 20, At.Y + 15);
    Image->PrepareDrag(Bitmap.get(), At, {At.X + 20, At.Y + 15}, nullptr);
    Image->ShowDragImage();
    const COLORREF Shown = GetPixel(Screen, At.X + 20, At.Y + 15);
    Image->HideDragImage();
    const COLORREF After = GetPixel(Screen, At.X + 20, At.Y + 15);
    ReleaseDC(nullptr, Screen);
    EXPECT_NE(Shown, Before);
    EXPECT_EQ(After, Before);
}

// The screen pixels of Area, top row first.
std::vector<uint32_t> ScreenPixels(const TRect& Area)
{
    // Copies Area from the screen into a 32-bit bitmap with BitBlt and flattens it row by row. The
    // top byte is masked off, so only the colour is compared.
    std::unique_ptr<TBitmap, TObjectDeleter> Copy(New<TBitmap>());
    Copy->SetPixelFormat(pf32bit);
    Copy->SetSize(Area.Width(), Area.Height());
    HDC Screen = GetDC(nullptr);
    BitBlt(Copy->Canvas()->Handle(), 0, 0, Area.Width(), Area.Height(), Screen, Area.Left, Area.Top, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    std::vector<uint32_t> Pixels;
    for (int Y = 0; Y < Area.Height(); ++Y) {
        const auto* Row = static_cast<const uint32_t*>(Copy->ScanLine(Y));
        for (int X = 0; X < Area.Width(); ++X)
            Pixels.push_back(Row[X] & 0xFFFFFF);
    }
    return Pixels;
}

// Counts the positions that differ over the length both vectors share.
int DifferingPixels(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B)
{
    int Count = 0;
    for (size_t I = 0; I < std::min(A.size(), B.size()); ++I)
        Count += A[I] != B[I];
    return Count;
}

// For each move, the test shows the image over a patterned background, drags it and ends the drag.
// The whole area must then match the capture taken before. A move of 45 is wider than the 40-pixel
// image, so the old and new places do not overlap. Area reaches 20 pixels left of and above the
// start and far enough right and down to cover every case.
TEST_F(DragImageTest, MovingTheImageLeavesNoTraceOfItBehind)
{
    struct TCase {
        const char* Name;
        TPoint Move;
        bool ForceRepaint;
    };
    const TCase Cases[] = {
        {"right", {7, 0}, false},
        {"left", {-6, 0}, false},
        {"down", {0, 5}, false},
        {"up", {0, -4}, false},
        {"right and down", {9, 6}, false},
        {"left and up", {-8, -7}, false},
        {"right and up", {5, -3}, false},
        {"beyond its width", {45, 10}, false},
        {"in place, repainted", {0, 0}, true},
    };
    const TPoint At = Tree->ClientToScreen({80, 60});
    const TPoint Hot{At.X + 20, At.Y + 15};
    const TRect Area{At.X - 20, At.Y - 20, At.X + 110, At.Y + 70};
    // A pattern on the screen, so that a strip taken from the wrong place shows.
    HDC Screen = GetDC(nullptr);
    // Each 5 by 3 cell gets a colour computed from its position, so a strip restored from a wrong
    // offset differs from what it covers.
    for (int Y = Area.Top; Y < Area.Bottom; Y += 3)
        for (int X = Area.Left; X < Area.Right; X += 5) {
            const RECT Cell{X, Y, X + 5, Y + 3};
            HBRUSH Brush = CreateSolidBrush(RGB((X * 7) & 0xFF, (Y * 11) & 0xFF, ((X + Y) * 3) & 0xFF));
            FillRect(Screen, &Cell, Brush);
            DeleteObject(Brush);
        }
    ReleaseDC(nullptr, Screen);
    const std::vector<uint32_t> Before = ScreenPixels(Area);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Image->PrepareDrag(Bitmap.get(), At, Hot, nullptr);
        Image->ShowDragImage();
        // ASSERT stops the loop when the image did not show, since the later check would then
        // prove nothing.
        ASSERT_GT(DifferingPixels(ScreenPixels(Area), Before), 0) << "the image shows";
        EXPECT_TRUE(Image->DragTo({Hot.X + C.Move.X, Hot.Y + C.Move.Y}, C.ForceRepaint));
        EXPECT_EQ(Image->ImagePosition(), (TPoint{At.X + C.Move.X, At.Y + C.Move.Y}));
        Image->EndDrag();
        EXPECT_EQ(DifferingPixels(ScreenPixels(Area), Before), 0) << "pixels left changed";
    }
}

// The bitmap is filled with grey 128. A bias of 0 keeps the red byte at the centre at 128, a
// negative bias makes it darker and a positive bias makes it brighter. The red byte sits at offset
// 2 of each pixel.
TEST_F(DragImageTest, ABiasBeforePreparingChangesTheImagesBrightness)
{
    struct TCase {
        int8_t Bias;
        int Compared;  // sign of the result against the plain grey
    };
    const TCase Cases[] = {{0, 0}, {-50, -1}, {50, 1}};
    Bitmap->Canvas()->Brush()->SetColor(TColor(RGB(128, 128, 128)));
    Bitmap->Canvas()->FillRect(TRect{0, 0, 40, 30});
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Bias);
        Image->SetPreBlendBias(C.Bias);
        Image->PrepareDrag(Bitmap.get(), {0, 0}, {20, 15}, nullptr);
        const int Red = static_cast<uint8_t*>(Image->Image()->ScanLine(15))[4 * 20 + 2];
        // The expression (a > b) minus (a < b) yields -1, 0 or 1, the sign that each case expects.
        EXPECT_EQ((Red > 128) - (Red < 128), C.Compared) << Red;
        Image->EndDrag();
    }
}

// In either layout: a mirrored tree's client place counts from its right edge.
TEST_F(DragImageTest, TheTreeRepaintsTheBackgroundUnderTheImageWithinTheVisibleRegion)
{
    // Each case recaptures the background of a 40 by 30 image through a region that covers either
    // the whole image or only its left 20 pixels. After EndDrag, the left point at x plus 10 must
    // show the tree's new yellow. The right point at x plus 30 must show yellow only when it lay
    // inside the region, and otherwise the white that was captured before.
    struct TCase {
        const char* Name;
        TPoint At;  // client coordinates; each case has a place the others leave alone
        int VisibleWidth;
        bool Mirrored;
    };
    const TCase Cases[] = {{"whole image", {30, 40}, 40, false},
                           {"left half", {150, 40}, 20, false},
                           {"whole image, right to left", {80, 100}, 40, true},
                           {"left half, right to left", {220, 100}, 20, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The switch to right-to-left happens only once, at the first mirrored case. The tree is
        // set to white first, so the screen under the later images starts out white.
        if (C.Mirrored && !(GetWindowLongPtrA(Tree->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL)) {
            Tree->SetColor(clWhite);
            LayOutWindowRightToLeft(Form->Handle());
            RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        // The tree changes under the images without repainting the screen.
        Tree->SetColor(clYellow);
        const TPoint At = Tree->ClientToScreen(C.At);
        Image->PrepareDrag(Bitmap.get(), At, {At.X + 20, At.Y + 15}, nullptr);
        Image->ShowDragImage();
        HRGN Visible = CreateRectRgn(At.X, At.Y, At.X + C.VisibleWidth, At.Y + 30);
        Image->RecaptureBackground(Tree, Tree->ClientRect(), Visible, false, true);
        DeleteObject(Visible);
        Image->EndDrag();
        HDC Screen = GetDC(nullptr);
        const COLORREF Left = GetPixel(Screen, At.X + 10, At.Y + 15);
        const COLORREF Right = GetPixel(Screen, At.X + 30, At.Y + 15);
        ReleaseDC(nullptr, Screen);
        EXPECT_EQ(Left, RGB(255, 255, 0));
        EXPECT_EQ(Right, C.VisibleWidth == 40 ? RGB(255, 255, 0) : RGB(255, 255, 255));
    }
}

// A change of the tree under its own drag image is painted around the image, which is left
// out of the paint, and is what the image gives back once it goes; in either layout.
TEST_F(DragImageTest, ARedrawAroundTheImageLeavesItOutAndRenewsWhatLiesUnderIt)
{
    // For each layout, the tree's own image is shown and the tree turns yellow without repainting.
    // RedrawAroundDragImage must then paint the tree while clipping out the image, which is
    // checked with PtVisible at the image's centre and at a point 10 pixels to its left. Once the
    // image ends, the screen under it must show the yellow the redraw saved.
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        Tree->SetColor(clWhite);
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const TPoint At = Tree->ClientToScreen({120, 60});
        const TPoint Middle{At.X + 20, At.Y + 15};
        const TPoint Beside{At.X - 10, Middle.Y};
        TDTDragImage* Own = Tree->DragImage();
        Own->PrepareDrag(Bitmap.get(), At, Middle, nullptr);
        Own->ShowDragImage();
        // The tree changes; the screen learns of it through the redraw alone.
        Tree->SetColor(clYellow);
        // Validating the tree drops the invalidation caused by SetColor, so the only paint is the
        // one the redraw starts.
        ValidateRect(Tree->Handle(), nullptr);
        int Paints = 0;
        bool ImagePainted = false;
        bool BesidePainted = false;
        Tree->OnBeforePaint = [&](TBaseDataTree*, TCanvas* Canvas) {
            // Only paints onto the tree's own canvas are counted.
            if (Canvas != Tree->Canvas())
                return;
            ++Paints;
            // PtVisible takes client coordinates, so the screen points are converted.
            const TPoint InImage = Tree->ScreenToClient(Middle);
            const TPoint NextToIt = Tree->ScreenToClient(Beside);
            ImagePainted = ImagePainted || PtVisible(Canvas->Handle(), InImage.X, InImage.Y);
            BesidePainted = BesidePainted || PtVisible(Canvas->Handle(), NextToIt.X, NextToIt.Y);
        };
        Tree->RedrawAroundDragImage(Tree, Tree->ClientRect(), false, false);
        // The handler is cleared before the locals it captured go out of scope.
        Tree->OnBeforePaint = nullptr;
        EXPECT_GT(Paints, 0);
        EXPECT_FALSE(ImagePainted) << "the image is left out";
        EXPECT_TRUE(BesidePainted) << "beside it";
        Own->EndDrag();
        HDC Screen = GetDC(nullptr);
        EXPECT_EQ(GetPixel(Screen, Middle.X, Middle.Y), RGB(255, 255, 0)) << "under it, once it goes";
        ReleaseDC(nullptr, Screen);
    }
}
}
