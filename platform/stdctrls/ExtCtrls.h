// More controls: panels with bevels, the bevel shape, the paint box, the image, the
// splitter and the scroll box.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

// Draws a frame Width pixels wide just inside Rect: the top and left edges in TopColor,
// the bottom and right edges in BottomColor; Rect shrinks by the frame.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---------------------------------------------------------------------------------------
// Panels

// A container that paints itself: an outer bevel, a band of BorderWidth pixels in its
// colour, an inner bevel, and its caption centred vertically inside them. Its children
// are laid out inside that frame (FrameWidth pixels on every side).
class TCustomPanel : public TCustomControl {
    TARN_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    // The band between the two bevels (the panel's own, inside its client area).
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // A panel with a parent background leaves the area inside its bevels unpainted.
    bool ParentBackground() const { return ControlStyle().Contains(csParentBackground); }
    void SetParentBackground(bool Value);
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool Value) { FFullRepaint = Value; }
    // BevelWidth for each bevel that is not bvNone, plus BorderWidth.
    int FrameWidth() const;

protected:
    void CreateParams(TCreateParams& Params) override;
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;

private:
    void FrameChanged();

    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
    TARN_CLASS(TPanel, TCustomPanel)
public:
    using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------------------
// Bevel, paint box, image

enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

// A windowless 3D box, frame or line.
class TBevel : public TGraphicControl {
    TARN_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent* AOwner);

    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// A windowless area that OnPaint draws on its Canvas.
class TPaintBox : public TGraphicControl {
    TARN_CLASS(TPaintBox, TGraphicControl)
public:
    explicit TPaintBox(TComponent* AOwner);

    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

// A windowless picture. With AutoSize it takes the picture's size; Stretch fills the
// control (keeping the proportions with Proportional); Center centres a smaller picture.
class TImage : public TGraphicControl {
    TARN_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Where the picture is drawn, in the control's coordinates.
    TRect DestRect() const;

protected:
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void Paint() override;

private:
    void PictureChanged(TObject* Sender);

    std::unique_ptr<TPicture, TObjectDeleter> FPicture;
    bool FCenter = false;
    bool FStretch = false;
    bool FProportional = false;
    bool FTransparent = false;
};

// ---------------------------------------------------------------------------------------
// Splitter

enum TResizeStyle : uint8_t { rsNone, rsLine, rsUpdate, rsPattern };

using TCanResizeSplitEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A windowless bar aligned between two controls; dragging it resizes the control before
// it (the sibling with the same alignment whose edge touches it). A size below MinSize
// snaps to 0 with AutoSnap and is refused without it.
class TSplitter : public TGraphicControl {
    TARN_CLASS(TSplitter, TGraphicControl)
public:
    explicit TSplitter(TComponent* AOwner);

    bool AutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool Value) { FAutoSnap = Value; }
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value > 0 ? Value : 1; }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
    // The control the splitter resizes, found when a drag starts.
    TControl* ResizedControl() const { return FControl; }

    TCanResizeSplitEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    // Finds the control before the splitter; nil when there is none.
    TControl* FindResizedControl() const;

private:
    void EndDrag();
    bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
    int ControlSize() const;
    int MaxControlSize() const;
    bool DoCanResize(int& NewSize);
    void CalcSplitSize(int X, int Y, int& NewSize, int& Split);
    void UpdateControlSize();
    void DrawLine();
    void ReleaseLineDC();

    bool FAutoSnap = true;
    bool FBeveled = false;
    int FMinSize = 30;
    TResizeStyle FResizeStyle = rsPattern;
    TControl* FControl = nullptr;
    TPoint FDownPos;
    int FNewSize = 0;
    int FOldSize = -1;
    int FMaxSize = 0;
    int FSplit = 0;
    bool FLineVisible = false;
    HDC FLineDC = nullptr;
    HBRUSH FBrush = nullptr;
};

// ---------------------------------------------------------------------------------------
// Scroll box

// A container whose contents scroll when they are larger than it.
class TScrollBox : public TScrollingWinControl {
    TARN_CLASS(TScrollBox, TScrollingWinControl)
public:
    explicit TScrollBox(TComponent* AOwner);

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    TBorderStyle FBorderStyle = bsSingle;
};
