// The graphics layer of the toolkit: fonts, pens and brushes; the canvas that draws on a
// device context; and the graphics (bitmap, icon) with the picture that holds any of them.
//
// Ownership of platform handles: a font, pen or brush creates its handle on first use and
// keeps it until a property changes; a canvas that has one selected keeps it alive until
// it selects another, so changing a font in the middle of painting is safe. A canvas never
// owns the device context it wraps unless a subclass says so. A bitmap owns its DIB section
// and an icon its icon handle until ReleaseHandle hands them over.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"
#include "platform/core/ImageFiles.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"

class TStream;
class TCanvas;
class TBitmap;

TARN_DECLARE_EXCEPTION(EResNotFound, Exception);

// A system colour becomes the platform's current colour of that index; other values are
// returned as they are (clNone and clDefault included).
TColor ColorToRGB(TColor Color);

// Base of fonts, pens and brushes: a change of any property fires OnChange.
class TGraphicsObject : public TPersistent {
    TARN_CLASS(TGraphicsObject, TPersistent)
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    // The platform object, shared with the canvases that have it selected.
    virtual std::shared_ptr<void> SharedHandle() = 0;
    void DropHandle() { FHandle.reset(); }
    // A system colour is resolved as the handle is made: once the system's colours change,
    // the handle made before would go on painting the old one, so it is made again.
    void DropHandleOfOldSystemColour(TColor Color);

    std::shared_ptr<void> FHandle;
    // The channels Color had when the handle was made.
    TColor FResolved = 0;

    friend class TCanvas;
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

// Size is in points, Height in pixels (negative: character height, positive: cell
// height); the two are tied by PixelsPerInch, which starts as the screen's.
class TFont : public TGraphicsObject {
    TARN_CLASS(TFont, TGraphicsObject)
public:
    TFont();

    void Assign(TPersistent* Source) override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    int Size() const;
    void SetSize(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    // Changes the resolution only; Height stays, so Size follows.
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    // The platform's output quality (DEFAULT_QUALITY unless a handle given to the font
    // asked for another, such as ANTIALIASED_QUALITY).
    uint8_t Quality() const { return FQuality; }

    // Created on first use; a changed property makes a new one.
    HFONT Handle();
    // Takes over the description of the given font; the caller keeps its handle.
    void SetHandle(HFONT Value);

protected:
    std::shared_ptr<void> SharedHandle() override;

private:
    void Change();

    std::string FName = "MS Sans Serif";
    int FHeight;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch;
    uint8_t FQuality = DEFAULT_QUALITY;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor,
};

class TPen : public TGraphicsObject {
    TARN_CLASS(TPen, TGraphicsObject)
public:
    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    // The raster operation lines are drawn with; the canvas applies it with the pen.
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);

    HPEN Handle();

protected:
    std::shared_ptr<void> SharedHandle() override;

private:
    void Change();

    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// A solid brush (also one with a pattern bitmap) paints the background of text and of
// monochrome patterns in its colour; the other styles leave the background alone.
class TBrush : public TGraphicsObject {
    TARN_CLASS(TBrush, TGraphicsObject)
public:
    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern bitmap, not owned: the caller keeps it alive while the brush uses it.
    // A monochrome pattern paints its 0 bits in the text colour and its 1 bits in the
    // brush colour.
    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* Value);

    HBRUSH Handle();

protected:
    std::shared_ptr<void> SharedHandle() override;

private:
    void Change();

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
};

class TGraphic;

// Raster operations of CopyRect.
constexpr uint32_t cmBlackness = BLACKNESS;
constexpr uint32_t cmDstInvert = DSTINVERT;
constexpr uint32_t cmMergeCopy = MERGECOPY;
constexpr uint32_t cmMergePaint = MERGEPAINT;
constexpr uint32_t cmNotSrcCopy = NOTSRCCOPY;
constexpr uint32_t cmNotSrcErase = NOTSRCERASE;
constexpr uint32_t cmPatCopy = PATCOPY;
constexpr uint32_t cmPatInvert = PATINVERT;
constexpr uint32_t cmPatPaint = PATPAINT;
constexpr uint32_t cmSrcAnd = SRCAND;
constexpr uint32_t cmSrcCopy = SRCCOPY;
constexpr uint32_t cmSrcErase = SRCERASE;
constexpr uint32_t cmSrcInvert = SRCINVERT;
constexpr uint32_t cmSrcPaint = SRCPAINT;
constexpr uint32_t cmWhiteness = WHITENESS;

// A drawing surface over a device context. The canvas selects its Font, Pen and Brush
// into the context when a drawing call needs them and whenever its Handle is asked for,
// so direct drawing on the handle uses them too. Setting a handle wraps a context that
// the caller owns; a subclass that makes its own context on demand overrides CreateHandle
// (which calls SetHandle) and, when it gives the context back, first calls SetHandle(0).
class TCanvas : public TPersistent {
    TARN_CLASS(TCanvas, TPersistent)
public:
    TCanvas();
    ~TCanvas() override;

    // The context with the current Font, Pen and Brush selected (and their colours and
    // modes set), ready for direct drawing. Raises EInvalidOperation "Canvas does not
    // allow drawing" when there is no context.
    HDC Handle();
    // Wraps Value (0 detaches); the objects this canvas selected are deselected first.
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* Value) { FPen->Assign(Value); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }

    TPoint PenPos();
    void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }
    uint32_t CopyMode() const { return FCopyMode; }
    void SetCopyMode(uint32_t Value) { FCopyMode = Value; }
    TRect ClipRect();
    // clNone for a point outside the surface.
    TColor Pixels(int X, int Y);
    void SetPixels(int X, int Y, TColor Value);

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Polyline(const std::vector<TPoint>& Points);
    void Polygon(const std::vector<TPoint>& Points);
    void Rectangle(const TRect& R);
    void Rectangle(int X1, int Y1, int X2, int Y2) { Rectangle(TRect{X1, Y1, X2, Y2}); }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(const TRect& R);
    void Ellipse(int X1, int Y1, int X2, int Y2) { Ellipse(TRect{X1, Y1, X2, Y2}); }
    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    // The dotted focus outline; drawing it twice removes it.
    void DrawFocusRect(const TRect& R);

    // Text is drawn in the font colour; a solid brush fills the text background. TextOut
    // leaves the pen position at the end of the text.
    void TextOut(int X, int Y, const std::string& Text);
    void TextRect(const TRect& R, int X, int Y, const std::string& Text);
    TSize TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
    // The platform's text layout with its DT_ flags; with DT_CALCRECT, R receives the
    // measured rectangle. Answers the height of the text.
    int DrawText(const std::string& Text, TRect& R, uint32_t Flags);

    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);
    // Copies Source of another canvas to Dest of this one with CopyMode, stretching when
    // the sizes differ.
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    // Copies Source of Bitmap to Dest, painting the pixels of Color with the brush.
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

    // Serialises drawing between threads; Lock and TryLock nest per thread.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount; }
    // Deselects font, pen and brush; the next drawing call selects them again.
    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Called when a drawing call needs a context and there is none.
    virtual void CreateHandle() {}
    virtual void Changing();
    virtual void Changed();

private:
    enum TCanvasState : uint8_t { csHandleValid, csFontValid, csPenValid, csBrushValid };
    using TCanvasStates = TSet<TCanvasState>;

    void RequiredState(TCanvasStates State);
    void SelectFont();
    void SelectPen();
    void SelectBrush();
    void DeselectHandles();

    HDC FHandle = nullptr;
    TCanvasStates FState;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    std::unique_ptr<TPen, TObjectDeleter> FPen;
    std::unique_ptr<TBrush, TObjectDeleter> FBrush;
    std::shared_ptr<void> FSelectedFont;
    // The colour the context writes text in, as the font's colour stood when it was selected.
    TColor FTextColor = clNone;
    std::shared_ptr<void> FSelectedPen;
    std::shared_ptr<void> FSelectedBrush;
    uint32_t FCopyMode = cmSrcCopy;
    std::recursive_mutex FMutex;
    int FLockCount = 0;
};

// An image that can draw itself and travel through streams and files.
class TGraphic : public TPersistent {
    TARN_CLASS(TGraphic, TPersistent)
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) { SetSize(Value, Height()); }
    virtual void SetHeight(int Value) { SetSize(Width(), Value); }
    virtual void SetSize(int AWidth, int AHeight) = 0;
    // A graphic whose own data says where it is transparent answers from that data.
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // Reads one image at the stream's position; bad data raises EInvalidGraphic.
    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    // The platform clipboard's forms of the graphic (CF_ values). Loading copies Data,
    // which stays the clipboard's; saving makes a new handle for SetClipboardData to
    // own. A form the graphic cannot take raises EInvalidGraphic "Unsupported clipboard
    // format".
    virtual void LoadFromClipboardFormat(uint16_t Format, HANDLE Data);
    virtual void SaveToClipboardFormat(uint16_t& Format, HANDLE& Data);

    // Draws the graphic stretched to R; the canvas's Draw and StretchDraw call it.
    virtual void Draw(TCanvas* Canvas, const TRect& R) = 0;

    TNotifyEvent OnChange;

protected:
    // Marks the graphic modified and fires OnChange.
    virtual void Changed();

private:
    bool FTransparent = false;
    bool FModified = false;
};

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

// A device-independent bitmap (a DIB section, rows stored bottom-up) with its own canvas.
// pfDevice bitmaps are 32-bit; 1-, 4- and 8-bit ones carry a fixed colour table
// (black and white; the 16 standard colours; those plus a 6x6x6 cube and greys).
class TBitmap : public TGraphic {
    TARN_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;

    void Assign(TPersistent* Source) override;

    bool Empty() const override { return FHandle == nullptr; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // Keeps the pixels that stay inside; new pixels are zero (black).
    void SetSize(int AWidth, int AHeight) override;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Converts the pixels to the new format.
    void SetPixelFormat(TPixelFormat Value);
    bool Monochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool Value);

    // The canvas draws into the bitmap; it lives as long as the bitmap. Its context is
    // made anew after the bitmap's handle was asked for or replaced, so a caller does
    // not keep Canvas()->Handle() across those calls.
    TCanvas* Canvas();
    // The DIB section (0 when empty). Asking for it takes it out of the canvas's context,
    // so that it can be selected elsewhere.
    HBITMAP Handle();
    // Takes ownership of Value; a device-dependent bitmap is turned into a DIB section.
    void SetHandle(HBITMAP Value);
    // Hands the DIB section to the caller, leaving the bitmap empty.
    HBITMAP ReleaseHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    // Row Row's pixels (0 = top row); EInvalidGraphicOperation "Scan line index out of
    // range" outside the bitmap.
    void* ScanLine(int Row);
    // Bytes from one row to the next in memory.
    int ScanLineStride() const;

    // The colour that transparent drawing leaves out: in tmAuto the bottom-left pixel,
    // in tmFixed the colour set. Setting clDefault returns to tmAuto.
    TColor TransparentColor();
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);
    // Turns the bitmap into a monochrome mask: white where it had Color, black elsewhere.
    void Mask(TColor Color);

    // The logical palette of the colour table of a 1-, 4- or 8-bit bitmap; nullptr for
    // other formats and for an empty bitmap. The bitmap owns it and makes it anew when
    // its colour table changes, so a caller does not keep it across such changes.
    HPALETTE Palette();

    // A bitmap resource (RT_BITMAP); EResNotFound when there is none.
    void LoadFromResourceName(HINSTANCE Instance, const std::string& Name);
    void LoadFromResourceID(HINSTANCE Instance, int Id);
    // BMP files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit fields.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // CF_BITMAP and CF_DIB load; saving gives a CF_DIB.
    void LoadFromClipboardFormat(uint16_t Format, HANDLE Data) override;
    void SaveToClipboardFormat(uint16_t& Format, HANDLE& Data) override;

    void Draw(TCanvas* ACanvas, const TRect& R) override;

protected:
    // The bitmap becomes a copy of Dib: its size, format, palette and pixels; pixels of
    // zero when Dib holds no bits, for a reader that fills them itself.
    void LoadDib(const bmpfile::TDib& Dib);

private:
    friend class TBitmapCanvas;

    void FreeContext();
    void Adopt(HBITMAP Handle, void* Bits, int Width, int Height, TPixelFormat Format);
    bmpfile::TDib SaveDib() const;
    // The pixels as 32-bit colours (0x00RRGGBB), top row first.
    std::vector<uint32_t> ReadColors();

    HBITMAP FHandle = nullptr;
    void* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    std::vector<uint32_t> FPalette;      // the colour table of 1-, 4- and 8-bit bitmaps
    HPALETTE FPaletteHandle = nullptr;   // made from FPaletteHandleTable
    std::vector<uint32_t> FPaletteHandleTable;
    std::unique_ptr<TCanvas, TObjectDeleter> FCanvas;
};

// An icon (always drawn transparent). Before an icon is loaded, SetSize chooses the size
// to load; a loaded icon cannot change its size (EInvalidGraphicOperation "Cannot change
// the size of an icon").
class TIcon : public TGraphic {
    TARN_CLASS(TIcon, TGraphic)
public:
    TIcon();
    ~TIcon() override;

    void Assign(TPersistent* Source) override;

    bool Empty() const override { return FHandle == nullptr; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetSize(int AWidth, int AHeight) override;

    HICON Handle() const { return FHandle; }
    // Takes ownership of Value.
    void SetHandle(HICON Value);
    HICON ReleaseHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    void LoadFromResourceName(HINSTANCE Instance, const std::string& Name);
    void LoadFromResourceID(HINSTANCE Instance, int Id);
    // ICO files; loading picks the image nearest the chosen size (the system's icon
    // size when none was chosen). An icon loaded from a stream saves the same bytes.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

    void Draw(TCanvas* Canvas, const TRect& R) override;

private:
    void Replace(HICON Handle, std::vector<uint8_t> Data);
    void LoadResource(HINSTANCE Instance, LPCSTR Name, const std::string& Shown);

    HICON FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FData;
};

// Holds one graphic of any registered kind and loads files by their extension.
class TPicture : public TPersistent {
    TARN_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;

    void Assign(TPersistent* Source) override;

    TGraphic* Graphic() const { return FGraphic.get(); }
    // Keeps a copy of Value (nil empties the picture).
    void SetGraphic(TGraphic* Value);
    // The graphic as a bitmap (or icon); another kind of graphic is replaced by an empty one.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
    TIcon* Icon();
    void SetIcon(TIcon* Value) { SetGraphic(Value); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // The graphic class comes from the file's extension; an unknown one raises
    // EInvalidGraphic "Unknown picture file extension (.ext)". A failed load keeps the
    // old graphic.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    // Extensions are compared without case and without the dot; the latest registration
    // of an extension wins. "bmp" (TBitmap), "ico" (TIcon), "jpg" and "jpeg" (TJPEGImage)
    // are registered from the start.
    static void RegisterFileFormat(const std::string& Extension, const std::string& Description, TClass GraphicClass);
    static void UnregisterGraphicClass(TClass GraphicClass);
    // The class registered for an extension, nil when there is none.
    static TClass FileFormatClass(const std::string& Extension);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* Dest) override;
    virtual void Changed();

private:
    void Take(TGraphic* Value);

    std::unique_ptr<TGraphic, TObjectDeleter> FGraphic;
};
