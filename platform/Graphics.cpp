/*
 * Implements the drawing objects and images. Fonts, pens and brushes build their platform handles
 * lazily and drop them when a property changes. A canvas selects those handles into its context
 * only when a drawing call needs them, and tracks in its state flags which ones are current.
 * Bitmaps keep their pixels in bottom-up DIB sections and get a memory-context canvas on demand,
 * which is freed whenever the raw handle is handed out. Icons keep a handle and, when loaded from
 * a stream, the file's bytes for saving back. A picture owns one graphic, copies any graphic
 * assigned to it, forwards its change events, and picks a graphic class for a file from a registry
 * of extensions.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/Jpeg.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

namespace {

const char* const OutOfResources = "Out of system resources";

// Wraps a newly created object so that its last shared owner deletes it. A null result from the
// creating call becomes EOutOfResources here, so callers can pass creation calls straight in.
std::shared_ptr<void> OwnedObject(HGDIOBJ Object)
{
    if (!Object)
        throw EOutOfResources(OutOfResources);
    return std::shared_ptr<void>(Object, [](void* P) { DeleteObject(static_cast<HGDIOBJ>(P)); });
}

// Stock objects belong to the system, so the deleter does nothing. They can share the handle slot
// with owned objects and are never deleted.
std::shared_ptr<void> StockObject(int Which)
{
    return std::shared_ptr<void>(GetStockObject(Which), [](void*) {});
}

int ScreenPixelsPerInch()
{
    // Read from the screen context once, on first use. A non-positive answer falls back to 96, so
    // point-to-pixel conversions never divide by zero.
    static const int Ppi = [] {
        HDC DC = GetDC(nullptr);
        const int Value = GetDeviceCaps(DC, LOGPIXELSY);
        ReleaseDC(nullptr, DC);
        return Value > 0 ? Value : 96;
    }();
    return Ppi;
}

// A TColor ($00BBGGRR) as a DIB pixel ($00RRGGBB).
uint32_t ColorToPixel(TColor Color)
{
    // System colours are resolved first, then the red and blue bytes swap places: $000000FF, pure
    // red as a TColor, becomes $00FF0000.
    const uint32_t C = static_cast<uint32_t>(ColorToRGB(Color));
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// Packs a colour as $00RRGGBB, the order used by DIB colour tables and 32-bit pixels.
constexpr uint32_t Quad(uint8_t R, uint8_t G, uint8_t B) { return (uint32_t(R) << 16) | (uint32_t(G) << 8) | B; }

const uint32_t StandardColors[16] = {
    Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
    Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
    Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
    Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255),
};

// Palettes for new DIB sections of a bitmap that has none. Formats above 8 bits get an empty
// table.
std::vector<uint32_t> DefaultPalette(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit:
        return {Quad(0, 0, 0), Quad(255, 255, 255)};
    case pf4bit:
        return std::vector<uint32_t>(std::begin(StandardColors), std::end(StandardColors));
    case pf8bit: {
        std::vector<uint32_t> P(std::begin(StandardColors), std::end(StandardColors));
        // The 16 standard colours plus a 6×6×6 cube in steps of 51 make 232 entries. The grey ramp
        // then fills the last 24, from 8 up to 8+10×23 = 238.
        for (int R = 0; R < 6; ++R)
            for (int G = 0; G < 6; ++G)
                for (int B = 0; B < 6; ++B)
                    P.push_back(Quad(uint8_t(R * 51), uint8_t(G * 51), uint8_t(B * 51)));
        for (int I = 0; P.size() < 256; ++I)
            P.push_back(Quad(uint8_t(8 + 10 * I), uint8_t(8 + 10 * I), uint8_t(8 + 10 * I)));
        return P;
    }
    default:
        return {};
    }
}

// Bits stored per pixel. pf15bit and pf16bit both take 16 bits and differ only in their field
// masks, and pfDevice is stored like pf32bit. Any other value throws EInvalidGraphic.
uint16_t BitCountOf(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pfDevice:
    case pf32bit: return 32;
    default: throw EInvalidGraphic("Invalid pixel format");
    }
}

// Maps a loaded image's bit count back to a format. Rgb565 chooses between the two 16-bit layouts,
// and any count not listed, 32 included, gives pf32bit.
TPixelFormat FormatOf(uint16_t BitCount, bool Rgb565)
{
    switch (BitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return Rgb565 ? pf16bit : pf15bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

// The handle and pixel memory of a DIB section. Nothing here deletes Handle, so whoever keeps it
// must pass it to DeleteObject or hand it to TBitmap::Adopt.
struct TDibSection {
    HBITMAP Handle = nullptr;
    void* Bits = nullptr;
};

TDibSection NewDibSection(int Width, int Height, TPixelFormat Format, const std::vector<uint32_t>& Palette)
{
    // A header followed by room for 256 colour-table entries. For pf16bit the same table holds the
    // three field masks.
    struct {
        BITMAPINFOHEADER Header;
        uint32_t Table[256];
    } Info{};
    Info.Header.biSize = sizeof(BITMAPINFOHEADER);
    Info.Header.biWidth = Width;
    // A positive height makes the section bottom-up: the first row in memory is the image's bottom
    // row.
    Info.Header.biHeight = Height;
    Info.Header.biPlanes = 1;
    Info.Header.biBitCount = BitCountOf(Format);
    Info.Header.biCompression = BI_RGB;
    // The red, green and blue masks of the 5-6-5 layout. pf15bit keeps BI_RGB, which the platform
    // reads as 5-5-5.
    if (Format == pf16bit) {
        Info.Header.biCompression = BI_BITFIELDS;
        Info.Table[0] = 0xF800;
        Info.Table[1] = 0x07E0;
        Info.Table[2] = 0x001F;
    }
    // At most 256 palette entries are copied, and biClrUsed records how many, so an empty palette
    // leaves the count at zero.
    const size_t Colors = std::min<size_t>(Palette.size(), 256);
    std::copy_n(Palette.begin(), Colors, Info.Table);
    Info.Header.biClrUsed = static_cast<DWORD>(Colors);
    TDibSection Dib;
    Dib.Handle = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS, &Dib.Bits, nullptr, 0);
    if (!Dib.Handle)
        throw EOutOfResources(OutOfResources);
    return Dib;
}

// A memory context with one bitmap selected, given back on destruction.
class TMemoryDC {
public:
    // If the bitmap cannot be selected, FOld stays null and Selected() reports false. The
    // destructor still selects FOld back and deletes the context in either case.
    explicit TMemoryDC(HBITMAP Bitmap) : FDC(CreateCompatibleDC(nullptr))
    {
        if (!FDC)
            throw EOutOfResources(OutOfResources);
        FOld = SelectObject(FDC, Bitmap);
    }
    ~TMemoryDC()
    {
        // Puts back the bitmap the new context came with before deleting it, so the caller's
        // bitmap is left unselected.
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC DC() const { return FDC; }
    bool Selected() const { return FOld != nullptr; }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// A 32-bit top-down DIB section for building images pixel by pixel.
struct TPixelBuffer {
    TPixelBuffer(int W, int H) : Width(W), Height(H)
    {
        BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        Info.bmiHeader.biWidth = W;
        // A negative height makes the section top-down, so pixel (X, Y) is Pixels[Y * Width + X]
        // and holds $00RRGGBB.
        Info.bmiHeader.biHeight = -H;
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 32;
        void* P = nullptr;
        Handle = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &P, nullptr, 0);
        if (!Handle)
            throw EOutOfResources(OutOfResources);
        Pixels = static_cast<uint32_t*>(P);
    }
    // Unlike a TDibSection, the buffer owns its section and deletes the handle with itself.
    ~TPixelBuffer() { DeleteObject(Handle); }
    TPixelBuffer(const TPixelBuffer&) = delete;
    TPixelBuffer& operator=(const TPixelBuffer&) = delete;

    int Width;
    int Height;
    HBITMAP Handle;
    uint32_t* Pixels;
};

// A monochrome DIB section, white where Pick(pixel index) holds.
template <class Pick>
TDibSection NewMask(int Width, int Height, Pick IsWhite)
{
    // IsWhite receives top-down indexes (Y * Width + X), but the mask is bottom-up, so row Y goes
    // to memory row Height-1-Y. Bits start cleared, which is black, entry 0 of the two-colour
    // palette. Within a byte the leftmost pixel is the top bit, so X = 10 sets $20 in byte 1.
    TDibSection Mask = NewDibSection(Width, Height, pf1bit, DefaultPalette(pf1bit));
    const size_t Stride = bmpfile::Stride(Width, 1);
    auto* Bits = static_cast<uint8_t*>(Mask.Bits);
    std::memset(Bits, 0, Stride * Height);
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Bits + size_t(Height - 1 - Y) * Stride;
        for (int X = 0; X < Width; ++X)
            if (IsWhite(size_t(Y) * Width + X))
                Row[X / 8] |= uint8_t(0x80 >> (X % 8));
    }
    return Mask;
}

// Reads one image's bytes from a stream: as many as its headers say it occupies.
template <class SizeFn>
std::vector<uint8_t> ReadImageBytes(TStream* Stream, SizeFn SizeNeeded, const char* Invalid)
{
    // Measured once from the starting position. It bounds the size of Data, which counts from the
    // same point.
    const int64_t Available = Stream->Size() - Stream->Position();
    std::vector<uint8_t> Data;
    // SizeNeeded is asked again after each read, with everything read so far, and the loop stops
    // once it asks for no more than Data already holds; bytes past that stay in the stream. A
    // request beyond the stream's end throws Invalid instead of reading.
    for (size_t Wanted = SizeNeeded(Data); Wanted > Data.size(); Wanted = SizeNeeded(Data)) {
        if (Available < 0 || Wanted > static_cast<uint64_t>(Available))
            throw EInvalidGraphic(Invalid);
        const size_t Had = Data.size();
        Data.resize(Wanted);
        Stream->ReadBuffer(Data.data() + Had, static_cast<int32_t>(Wanted - Had));
    }
    return Data;
}

bool AtEnd(TStream* Stream)
{
    return Stream->Position() >= Stream->Size();
}

void WriteBytes(TStream* Stream, const std::vector<uint8_t>& Data)
{
    Stream->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
}

std::span<const uint8_t> ResourceBytes(HINSTANCE Instance, LPCSTR Name, LPCSTR Type, const std::string& Shown)
{
    // If finding, loading or locking fails, the resource is reported as not found under its shown
    // name. The span points at the module's resource data; no copy is made here.
    HRSRC Info = FindResourceA(Instance, Name, Type);
    HGLOBAL Data = Info ? LoadResource(Instance, Info) : nullptr;
    const void* Bytes = Data ? LockResource(Data) : nullptr;
    if (!Bytes)
        throw EResNotFound("Resource " + Shown + " not found");
    return {static_cast<const uint8_t*>(Bytes), SizeofResource(Instance, Info)};
}

std::string LowerExtension(const std::string& Extension)
{
    std::string E = Extension;
    // Strips one leading dot and lowercases, so ".BMP" and "bmp" both give "bmp".
    if (!E.empty() && E[0] == '.')
        E.erase(0, 1);
    return LowerCase(E);
}

struct TFileFormat {
    std::string Extension;
    std::string Description;
    TClass GraphicClass;
};

std::vector<TFileFormat>& FileFormats()
{
    // A function-local static, built with the built-in formats on first use. RegisterFileFormat
    // appends to it and FileFormatClass searches it from the end.
    static std::vector<TFileFormat> Formats{
        {"bmp", "Bitmaps", TBitmap::StaticClass()},
        {"ico", "Icons", TIcon::StaticClass()},
        {"jpg", "JPEG Image File", TJPEGImage::StaticClass()},
        {"jpeg", "JPEG Image File", TJPEGImage::StaticClass()},
    };
    return Formats;
}

void CheckGraphicClass(TClass GraphicClass)
{
    // A class qualifies only if it can make instances through NewObject and descends from
    // TGraphic, which lets NewGraphicOf cast what it makes.
    if (!GraphicClass || !GraphicClass->NewObject || !GraphicClass->InheritsFrom(TGraphic::StaticClass()))
        throw EInvalidGraphic("Invalid graphic class");
}

TGraphic* NewGraphicOf(TClass GraphicClass)
{
    CheckGraphicClass(GraphicClass);
    return static_cast<TGraphic*>(GraphicClass->NewObject());
}

}  // namespace

namespace {

// A pattern of a device-dependent monochrome bitmap: only such a pattern takes its two
// colours from the context's text and background colours.
HBRUSH MonochromePatternBrush(TBitmap* Pattern)
{
    const int W = Pattern->Width();
    const int H = Pattern->Height();
    // Rows of a device-dependent bitmap are padded to 16 bits. A width of 8 gives a 2-byte row, of
    // which (8+7)/8 = 1 byte is copied from each scan line, top row first.
    const size_t Row = ((size_t(W) + 15) / 16) * 2;
    std::vector<uint8_t> Bits(Row * H);
    for (int Y = 0; Y < H; ++Y)
        std::memcpy(&Bits[Row * Y], Pattern->ScanLine(Y), (size_t(W) + 7) / 8);
    // The bitmap is deleted once the brush exists. If either call fails, a null brush is returned
    // for OwnedObject to report.
    HBITMAP Device = CreateBitmap(W, H, 1, 1, Bits.data());
    HBRUSH Brush = Device ? CreatePatternBrush(Device) : nullptr;
    if (Device)
        DeleteObject(Device);
    return Brush;
}

}  // namespace

TColor ColorToRGB(TColor Color)
{
    // System colours are looked up anew on each call, so the result follows changes to the
    // system's colour scheme.
    if (IsSystemColor(Color))
        return static_cast<TColor>(GetSysColor(SystemColorIndex(Color)));
    return Color;
}

// ---- fonts, pens, brushes ----

void TGraphicsObject::Changed()
{
    Fire(OnChange, this);
}

void TGraphicsObject::DropHandleOfOldSystemColour(TColor Color)
{
    // FResolved is the colour the current handle was made with. The handle is dropped only when a
    // system colour now resolves differently, and FResolved is updated in every case.
    const TColor Now = ColorToRGB(Color);
    if (FHandle && IsSystemColor(Color) && Now != FResolved)
        DropHandle();
    FResolved = Now;
}

// The default is an 8-point font: at 96 pixels per inch, -MulDiv(8, 96, 72) = -11. A negative
// height asks for the character height rather than the cell height.
TFont::TFont() : FHeight(-MulDiv(8, ScreenPixelsPerInch(), 72)), FPixelsPerInch(ScreenPixelsPerInch()) {}

void TFont::Change()
{
    // Dropping the handle makes the next SharedHandle rebuild it from the current fields, and
    // Changed tells listeners such as a canvas.
    DropHandle();
    Changed();
}

void TFont::Assign(TPersistent* Source)
{
    auto* F = dynamic_cast<TFont*>(Source);
    if (!F) {
        inherited::Assign(Source);
        return;
    }
    if (F == this)
        return;
    FName = F->FName;
    // The point size travels: a font of another resolution keeps its size, not its pixels.
    FHeight = F->FPixelsPerInch == FPixelsPerInch ? F->FHeight : MulDiv(F->FHeight, FPixelsPerInch, F->FPixelsPerInch);
    FStyle = F->FStyle;
    FColor = F->FColor;
    FCharset = F->FCharset;
    FPitch = F->FPitch;
    FQuality = F->FQuality;
    Change();
}

void TFont::SetName(const std::string& Value)
{
    // An empty name is ignored and the current face is kept.
    if (Value.empty() || Value == FName)
        return;
    FName = Value;
    Change();
}

int TFont::Size() const
{
    // Converts the negative pixel height back to points: -16 at 96 ppi gives -MulDiv(-16, 72, 96)
    // = 12.
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int Value)
{
    // Converts points to pixels at the font's own resolution and negates the result, so 12 points
    // at 96 ppi gives a height of -16.
    SetHeight(-MulDiv(Value, FPixelsPerInch, 72));
}

void TFont::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Change();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Change();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // The colour is not part of the platform font; canvases take it when they select it.
    Changed();
}

void TFont::SetCharset(TFontCharset Value)
{
    if (Value == FCharset)
        return;
    FCharset = Value;
    Change();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == FPitch)
        return;
    FPitch = Value;
    Change();
}

std::shared_ptr<void> TFont::SharedHandle()
{
    // The platform font is built only when first asked for after a change, because Change drops
    // the old one.
    if (!FHandle) {
        LOGFONTA Lf{};
        Lf.lfHeight = FHeight;
        Lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        Lf.lfItalic = FStyle.Contains(fsItalic);
        Lf.lfUnderline = FStyle.Contains(fsUnderline);
        Lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        Lf.lfCharSet = FCharset;
        Lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        Lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        Lf.lfQuality = FQuality;
        Lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        // At most LF_FACESIZE-1 characters are copied into the zeroed structure, so the face name
        // stays terminated even when FName is longer.
        FName.copy(Lf.lfFaceName, LF_FACESIZE - 1);
        FHandle = OwnedObject(CreateFontIndirectA(&Lf));
    }
    return FHandle;
}

HFONT TFont::Handle()
{
    return static_cast<HFONT>(SharedHandle().get());
}

void TFont::SetHandle(HFONT Value)
{
    // Takes the font's description, not the handle. Value is neither kept nor deleted, and Change
    // drops the current handle so the next SharedHandle builds an equal font. FPixelsPerInch is
    // not changed.
    LOGFONTA Lf{};
    if (!Value || GetObjectA(Value, sizeof Lf, &Lf) == 0)
        throw EInvalidGraphicOperation("Invalid font handle");
    // Forces a terminator on the face name before it is copied into FName.
    Lf.lfFaceName[LF_FACESIZE - 1] = 0;
    FName = Lf.lfFaceName;
    FHeight = Lf.lfHeight;
    FStyle = {};
    // Only weights from FW_BOLD up count as bold; every lighter weight reads back as normal.
    if (Lf.lfWeight >= FW_BOLD)
        FStyle.Include(fsBold);
    if (Lf.lfItalic)
        FStyle.Include(fsItalic);
    if (Lf.lfUnderline)
        FStyle.Include(fsUnderline);
    if (Lf.lfStrikeOut)
        FStyle.Include(fsStrikeOut);
    FCharset = Lf.lfCharSet;
    // The low two bits hold the pitch; the family bits above them are dropped.
    const int Pitch = Lf.lfPitchAndFamily & 3;
    FPitch = Pitch == FIXED_PITCH ? fpFixed : Pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
    FQuality = Lf.lfQuality;
    Change();
}

void TPen::Change()
{
    DropHandle();
    Changed();
}

void TPen::Assign(TPersistent* Source)
{
    auto* P = dynamic_cast<TPen*>(Source);
    if (!P) {
        inherited::Assign(Source);
        return;
    }
    if (P == this)
        return;
    FColor = P->FColor;
    FWidth = P->FWidth;
    FStyle = P->FStyle;
    FMode = P->FMode;
    Change();
}

void TPen::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Change();
}

void TPen::SetWidth(int Value)
{
    // Negative widths are ignored, as is setting the same width again.
    if (Value < 0 || Value == FWidth)
        return;
    FWidth = Value;
    Change();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Change();
}

void TPen::SetMode(TPenMode Value)
{
    if (Value == FMode)
        return;
    FMode = Value;
    // The mode is not part of the platform pen; the canvas applies it with SetROP2 when it selects
    // the pen. So the handle is kept, and only listeners hear of the change.
    Changed();
}

std::shared_ptr<void> TPen::SharedHandle()
{
    // Styles is indexed by FStyle. A psClear pen uses the stock null pen and is never created.
    static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    // Runs first, so a pen whose system colour now resolves differently is made again here.
    DropHandleOfOldSystemColour(FColor);
    if (!FHandle)
        FHandle = FStyle == psClear ? StockObject(NULL_PEN)
                                    : OwnedObject(CreatePen(Styles[FStyle], FWidth, ColorToRGB(FColor)));
    return FHandle;
}

HPEN TPen::Handle()
{
    return static_cast<HPEN>(SharedHandle().get());
}

void TBrush::Change()
{
    DropHandle();
    Changed();
}

void TBrush::Assign(TPersistent* Source)
{
    auto* B = dynamic_cast<TBrush*>(Source);
    if (!B) {
        inherited::Assign(Source);
        return;
    }
    if (B == this)
        return;
    FColor = B->FColor;
    FStyle = B->FStyle;
    // The bitmap pointer is shared, not copied, so both brushes take their pattern from the same
    // TBitmap.
    FBitmap = B->FBitmap;
    Change();
}

void TBrush::SetColor(TColor Value)
{
    // A bsClear brush given a colour is solid, its own colour too: setting a colour means
    // wanting to paint, whatever the brush was last used for (a caption written with a clear
    // brush leaves its colour behind).
    if (Value == FColor && FStyle != bsClear)
        return;
    FColor = Value;
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Change();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Change();
}

void TBrush::SetBitmap(TBitmap* Value)
{
    // Always counts as a change, even for the same bitmap, so a brush made from an earlier state
    // of its pixels is dropped.
    FBitmap = Value;
    Change();
}

std::shared_ptr<void> TBrush::SharedHandle()
{
    DropHandleOfOldSystemColour(FColor);
    if (FHandle)
        return FHandle;
    // A non-empty bitmap takes precedence over the style. A monochrome bitmap goes through a
    // device-dependent copy, so the context's text and background colours colour it.
    if (FBitmap && !FBitmap->Empty())
        FHandle = OwnedObject(FBitmap->Monochrome() ? MonochromePatternBrush(FBitmap)
                                                    : CreatePatternBrush(FBitmap->Handle()));
    else if (FStyle == bsSolid)
        FHandle = OwnedObject(CreateSolidBrush(ColorToRGB(FColor)));
    else if (FStyle == bsClear)
        FHandle = StockObject(NULL_BRUSH);
    else
        FHandle = OwnedObject(CreateHatchBrush(FStyle - bsHorizontal + HS_HORIZONTAL, ColorToRGB(FColor)));
    return FHandle;
}

HBRUSH TBrush::Handle()
{
    return static_cast<HBRUSH>(SharedHandle().get());
}

// ---- canvas ----

TCanvas::TCanvas() : FFont(New<TFont>()), FPen(New<TPen>()), FBrush(New<TBrush>())
{
    // A change to the font, pen or brush only clears that object's valid flag. The next drawing
    // call that needs it selects the rebuilt handle.
    FFont->OnChange = [this](TObject*) { FState.Exclude(csFontValid); };
    FPen->OnChange = [this](TObject*) { FState.Exclude(csPenValid); };
    FBrush->OnChange = [this](TObject*) { FState.Exclude(csBrushValid); };
}

TCanvas::~TCanvas()
{
    // Detaching the context puts stock objects back into it before the font, pen and brush handles
    // are released.
    SetHandle(nullptr);
}

HDC TCanvas::Handle()
{
    // Callers draw on the context directly: it carries the canvas's current objects.
    RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
    return FHandle;
}

void TCanvas::SetHandle(HDC Value)
{
    if (Value == FHandle)
        return;
    // The old context gets stock objects back before the canvas lets go of its handles. The new
    // context starts with only csHandleValid, so each object is selected again on first use.
    DeselectHandles();
    FHandle = Value;
    FState = Value ? TCanvasStates{csHandleValid} : TCanvasStates{};
}

void TCanvas::RequiredState(TCanvasStates State)
{
    // A pen or brush of a system colour is made again once the system's colours change (the
    // background of text is set as the brush is selected): the one selected is then stale.
    // Only those are asked, since every drawing passes here. A font's colour is not part of
    // the platform font: its text colour is set as it is selected, and is stale the same way.
    if (FState.Contains(csFontValid) && IsSystemColor(FFont->Color()) && ColorToRGB(FFont->Color()) != FTextColor)
        FState.Exclude(csFontValid);
    // Asking the pen for its handle rebuilds it if its system colour has moved. A handle different
    // from the selected one means the selection is stale.
    if (FState.Contains(csPenValid) && IsSystemColor(FPen->Color()) &&
        static_cast<TGraphicsObject*>(FPen.get())->SharedHandle() != FSelectedPen)
        FState.Exclude(csPenValid);
    if (FState.Contains(csBrushValid) && IsSystemColor(FBrush->Color()) &&
        static_cast<TGraphicsObject*>(FBrush.get())->SharedHandle() != FSelectedBrush)
        FState.Exclude(csBrushValid);
    // Only the missing states are set up, always in the order context, font, pen, brush. For
    // example, a request for handle and brush with only the handle valid selects just the brush.
    const TCanvasStates Needed = State - FState;
    if (Needed.Empty())
        return;
    if (Needed.Contains(csHandleValid)) {
        // CreateHandle may leave the canvas without a context. Drawing then fails with
        // EInvalidOperation instead of going to a null context.
        CreateHandle();
        if (!FHandle)
            throw EInvalidOperation("Canvas does not allow drawing");
    }
    if (Needed.Contains(csFontValid))
        SelectFont();
    if (Needed.Contains(csPenValid))
        SelectPen();
    if (Needed.Contains(csBrushValid))
        SelectBrush();
}

// Each Select keeps the new object before letting go of the old one, which the context
// no longer holds once the new one is in.
void TCanvas::SelectFont()
{
    std::shared_ptr<void> Font = static_cast<TGraphicsObject*>(FFont.get())->SharedHandle();
    SelectObject(FHandle, Font.get());
    // FTextColor keeps the resolved colour so that RequiredState can tell when a system text
    // colour has changed.
    FTextColor = ColorToRGB(FFont->Color());
    SetTextColor(FHandle, FTextColor);
    FSelectedFont = std::move(Font);
    FState.Include(csFontValid);
}

void TCanvas::SelectPen()
{
    static const int Modes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    std::shared_ptr<void> Pen = static_cast<TGraphicsObject*>(FPen.get())->SharedHandle();
    SelectObject(FHandle, Pen.get());
    // The pen's mode indexes Modes, which lists raster operations from R2_BLACK to R2_NOTXORPEN.
    SetROP2(FHandle, Modes[FPen->Mode()]);
    FSelectedPen = std::move(Pen);
    FState.Include(csPenValid);
}

void TCanvas::SelectBrush()
{
    std::shared_ptr<void> Brush = static_cast<TGraphicsObject*>(FBrush.get())->SharedHandle();
    SelectObject(FHandle, Brush.get());
    // Solid and bitmap brushes paint an opaque background in the brush's colour behind text and
    // styled lines, and a monochrome pattern takes that colour for its background. Every other
    // style leaves the background transparent.
    if (FBrush->Style() == bsSolid || FBrush->Bitmap()) {
        SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
        SetBkMode(FHandle, OPAQUE);
    } else {
        SetBkMode(FHandle, TRANSPARENT);
    }
    FSelectedBrush = std::move(Brush);
    FState.Include(csBrushValid);
}

void TCanvas::DeselectHandles()
{
    // Stock objects are selected only when one of the canvas's objects may be in the context, so
    // the handles released below are never still selected.
    if (FHandle && FState.ContainsAny({csFontValid, csPenValid, csBrushValid})) {
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
        SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    }
    FSelectedFont.reset();
    FSelectedPen.reset();
    FSelectedBrush.reset();
    FState.Exclude({csFontValid, csPenValid, csBrushValid});
}

void TCanvas::Refresh()
{
    // Forces every object to be selected again at the next drawing call.
    DeselectHandles();
}

void TCanvas::Changing()
{
    Fire(OnChanging, this);
}

void TCanvas::Changed()
{
    Fire(OnChange, this);
}

TPoint TCanvas::PenPos()
{
    RequiredState({csHandleValid});
    POINT P{};
    GetCurrentPositionEx(FHandle, &P);
    return {P.x, P.y};
}

TRect TCanvas::ClipRect()
{
    RequiredState({csHandleValid});
    RECT R{};
    GetClipBox(FHandle, &R);
    return {R.left, R.top, R.right, R.bottom};
}

TColor TCanvas::Pixels(int X, int Y)
{
    RequiredState({csHandleValid});
    const COLORREF C = GetPixel(FHandle, X, Y);
    // A point outside the clipping region gives CLR_INVALID, which is answered as clNone.
    return C == CLR_INVALID ? clNone : static_cast<TColor>(C);
}

void TCanvas::SetPixels(int X, int Y, TColor Value)
{
    // Drawing calls fire OnChanging before their work and OnChange after it. A bitmap's canvas
    // also passes OnChange on to its bitmap.
    Changing();
    RequiredState({csHandleValid});
    SetPixelV(FHandle, X, Y, ColorToRGB(Value));
    Changed();
}

void TCanvas::MoveTo(int X, int Y)
{
    RequiredState({csHandleValid});
    MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y)
{
    Changing();
    // The brush is required along with the pen because selecting it sets the background mode and
    // colour that styled pens fill their gaps with.
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::LineTo(FHandle, X, Y);
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Polyline(FHandle, reinterpret_cast<const POINT*>(Points.data()), static_cast<int>(Points.size()));
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Polygon(FHandle, reinterpret_cast<const POINT*>(Points.data()), static_cast<int>(Points.size()));
    Changed();
}

void TCanvas::Rectangle(const TRect& R)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Rectangle(FHandle, R.Left, R.Top, R.Right, R.Bottom);
    Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
    Changed();
}

void TCanvas::Ellipse(const TRect& R)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Ellipse(FHandle, R.Left, R.Top, R.Right, R.Bottom);
    Changed();
}

void TCanvas::FillRect(const TRect& R)
{
    Changing();
    // The brush is selected as well as passed to FillRect, so the context's background colour and
    // mode match it.
    RequiredState({csHandleValid, csBrushValid});
    ::FillRect(FHandle, reinterpret_cast<const RECT*>(&R), FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& R)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    ::FrameRect(FHandle, reinterpret_cast<const RECT*>(&R), FBrush->Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& R)
{
    Changing();
    // The focus rectangle is drawn by inverting, so drawing it twice in the same place removes it.
    RequiredState({csHandleValid, csBrushValid});
    ::DrawFocusRect(FHandle, reinterpret_cast<const RECT*>(&R));
    Changed();
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    ExtTextOutA(FHandle, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    // Moves the current position past the text by its width, so a following LineTo or PenPos
    // starts at the end of the text.
    MoveToEx(FHandle, X + TextWidth(Text), Y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // Text is clipped to R. Unless the brush is clear, R is first filled with the background
    // colour that SelectBrush set.
    UINT Options = ETO_CLIPPED;
    if (FBrush->Style() != bsClear)
        Options |= ETO_OPAQUE;
    ExtTextOutA(FHandle, X, Y, Options, reinterpret_cast<const RECT*>(&R), Text.data(),
                static_cast<UINT>(Text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const std::string& Text)
{
    RequiredState({csHandleValid, csFontValid});
    SIZE S{};
    GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &S);
    return {S.cx, S.cy};
}

int TCanvas::DrawText(const std::string& Text, TRect& R, uint32_t Flags)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // The text is the caller's and stays as it is.
    Flags &= ~static_cast<uint32_t>(DT_MODIFYSTRING);
    // Returns the height DrawTextA reports. R is passed writable, so flags such as DT_CALCRECT can
    // change it.
    const int Height = ::DrawTextA(FHandle, Text.data(), static_cast<int>(Text.size()), reinterpret_cast<RECT*>(&R), Flags);
    Changed();
    return Height;
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty())
        return;
    // Draws the graphic at its own size by stretching it to a rectangle of that size.
    StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
    // A null or empty graphic fires no change events.
    if (!Graphic || Graphic->Empty())
        return;
    Changing();
    // Only the context is made ready; each graphic sets up whatever else it needs on the context
    // itself.
    RequiredState({csHandleValid});
    Graphic->Draw(this, R);
    Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    // Canvas->Handle() makes the source ready too. FCopyMode is the raster operation, and
    // rectangles of different sizes stretch the copy.
    StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->Handle(), Source.Left, Source.Top,
               Source.Width(), Source.Height(), FCopyMode);
    Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color)
{
    // When there is no image or either rectangle is empty, nothing is drawn and no events fire.
    if (!Bitmap || Bitmap->Empty() || IsRectEmpty(Dest) || IsRectEmpty(Source))
        return;
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    // The bitmap part, with the pixels of Color black, then the brush where they were.
    TPixelBuffer Image(Dest.Width(), Dest.Height());
    {
        TMemoryDC ImageDC(Image.Handle);
        // COLORONCOLOR drops rows and columns when shrinking instead of blending them, so pixels
        // equal to Color stay exact and still match the key.
        SetStretchBltMode(ImageDC.DC(), COLORONCOLOR);
        StretchBlt(ImageDC.DC(), 0, 0, Image.Width, Image.Height, Bitmap->Canvas()->Handle(), Source.Left, Source.Top,
                   Source.Width(), Source.Height(), SRCCOPY);
    }
    // Pending GDI drawing into the section must be finished before its pixels are read.
    GdiFlush();
    const size_t Count = size_t(Image.Width) * Image.Height;
    const uint32_t Key = ColorToPixel(Color);
    TDibSection Mask = NewMask(Image.Width, Image.Height, [&](size_t I) { return (Image.Pixels[I] & 0xFFFFFF) == Key; });
    // The key pixels are cleared only after the mask is built, because the mask reads their
    // original values.
    for (size_t I = 0; I < Count; ++I)
        if ((Image.Pixels[I] & 0xFFFFFF) == Key)
            Image.Pixels[I] = 0;
    {
        TMemoryDC ImageDC(Image.Handle);
        // The image lands on the canvas with black where the key colour was.
        BitBlt(FHandle, Dest.Left, Dest.Top, Image.Width, Image.Height, ImageDC.DC(), 0, 0, SRCCOPY);
    }
    {
        TMemoryDC MaskDC(Mask.Handle);
        // Black text and a white background make the monochrome mask's 0 bits black and its 1 bits
        // white while it is combined with the canvas's brush. The old colours are restored
        // afterwards.
        const COLORREF OldText = SetTextColor(FHandle, RGB(0, 0, 0));
        const COLORREF OldBack = SetBkColor(FHandle, RGB(255, 255, 255));
        constexpr DWORD PatternAndSourceOrDest = 0x00EA02E9;
        BitBlt(FHandle, Dest.Left, Dest.Top, Image.Width, Image.Height, MaskDC.DC(), 0, 0, PatternAndSourceOrDest);
        SetTextColor(FHandle, OldText);
        SetBkColor(FHandle, OldBack);
    }
    // The mask is a bare TDibSection and must be deleted by hand; the image buffer deletes its own
    // section.
    DeleteObject(Mask.Handle);
    Changed();
}

void TCanvas::Lock()
{
    // Each Lock, and each TryLock that succeeds, must be paired with one Unlock. FLockCount counts
    // the locks currently held.
    FMutex.lock();
    ++FLockCount;
}

void TCanvas::Unlock()
{
    --FLockCount;
    FMutex.unlock();
}

bool TCanvas::TryLock()
{
    // Returns at once, without waiting, when the lock is held, and leaves FLockCount unchanged.
    if (!FMutex.try_lock())
        return false;
    ++FLockCount;
    return true;
}

// ---- graphics ----

void TGraphic::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Changed();
}

void TGraphic::Changed()
{
    // The graphic is marked modified before listeners hear of the change, so they already see it
    // as modified.
    FModified = true;
    Fire(OnChange, this);
}

void TGraphic::LoadFromFile(const std::string& FileName)
{
    // Others may read the file while it loads but not write it. The stream is freed even when
    // loading throws.
    std::unique_ptr<TFileStream, TObjectDeleter> Stream(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
    LoadFromStream(Stream.get());
}

void TGraphic::SaveToFile(const std::string& FileName)
{
    std::unique_ptr<TFileStream, TObjectDeleter> Stream(New<TFileStream>(FileName, fmCreate));
    SaveToStream(Stream.get());
}

void TGraphic::LoadFromClipboardFormat(uint16_t, HANDLE)
{
    // A plain graphic supports no clipboard format; subclasses override both methods.
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(uint16_t&, HANDLE&)
{
    throw EInvalidGraphic("Unsupported clipboard format");
}

// The canvas of a bitmap: a memory context made on demand with the bitmap selected;
// every drawing through it counts as a change of the bitmap.
class TBitmapCanvas : public TCanvas {
    TARN_CLASS(TBitmapCanvas, TCanvas)
public:
    explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    // Gives the bitmap back; the next drawing call makes a new context.
    void FreeContext()
    {
        // Does nothing when no context exists.
        if (!FDC)
            return;
        // The canvas first puts stock objects back and forgets the context. Then the bitmap is
        // swapped out and the context deleted.
        SetHandle(nullptr);
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
        FDC = nullptr;
    }

protected:
    void CreateHandle() override
    {
        HDC DC = CreateCompatibleDC(nullptr);
        if (!DC)
            throw EOutOfResources(OutOfResources);
        // When the bitmap has no handle, the context's current bitmap is recorded so FreeContext
        // restores that same one.
        FOldBitmap = FBitmap->FHandle ? SelectObject(DC, FBitmap->FHandle) : GetCurrentObject(DC, OBJ_BITMAP);
        FDC = DC;
        SetHandle(DC);
    }
    void Changed() override
    {
        inherited::Changed();
        // The bitmap's Changed marks it modified and fires its own OnChange.
        FBitmap->Changed();
    }

private:
    TBitmap* FBitmap;
    HDC FDC = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // The canvas is destroyed first, so its context no longer holds the bitmap when the bitmap is
    // deleted.
    FCanvas.reset();
    if (FHandle)
        DeleteObject(FHandle);
    if (FPaletteHandle)
        DeleteObject(FPaletteHandle);
}

HPALETTE TBitmap::Palette()
{
    // Only images of 8 bits or fewer that have a colour table get a palette handle.
    if (Empty() || BitCountOf(FPixelFormat) > 8 || FPalette.empty())
        return nullptr;
    // The handle is cached together with the table it was made from, and rebuilt once FPalette
    // differs from that table.
    if (FPaletteHandle && FPaletteHandleTable == FPalette)
        return FPaletteHandle;
    if (FPaletteHandle)
        DeleteObject(FPaletteHandle);
    const size_t Count = std::min<size_t>(FPalette.size(), 256);
    std::vector<uint8_t> Storage(sizeof(LOGPALETTE) + Count * sizeof(PALETTEENTRY));
    auto* Log = reinterpret_cast<LOGPALETTE*>(Storage.data());
    Log->palVersion = 0x0300;
    Log->palNumEntries = static_cast<WORD>(Count);
    PALETTEENTRY* Entries = Log->palPalEntry;
    // Each $00RRGGBB entry splits into its red, green and blue bytes, with no flags.
    for (size_t I = 0; I < Count; ++I)
        Entries[I] = {static_cast<BYTE>(FPalette[I] >> 16), static_cast<BYTE>(FPalette[I] >> 8),
                      static_cast<BYTE>(FPalette[I]), 0};
    FPaletteHandle = CreatePalette(Log);
    FPaletteHandleTable = FPalette;
    return FPaletteHandle;
}

TCanvas* TBitmap::Canvas()
{
    // The canvas is made on first use and kept until the bitmap is destroyed.
    if (!FCanvas)
        FCanvas.reset(New<TBitmapCanvas>(this));
    return FCanvas.get();
}

void TBitmap::FreeContext()
{
    if (FCanvas)
        static_cast<TBitmapCanvas*>(FCanvas.get())->FreeContext();
}

// Takes ownership of Handle and points the bitmap at Bits. The context is freed first, so the old
// bitmap is not selected anywhere when it is deleted. A null handle leaves a 0×0 bitmap. The
// palette is left alone and no change fires; callers fire it.
void TBitmap::Adopt(HBITMAP Handle, void* Bits, int Width, int Height, TPixelFormat Format)
{
    FreeContext();
    if (FHandle)
        DeleteObject(FHandle);
    FHandle = Handle;
    FBits = Bits;
    FWidth = Handle ? Width : 0;
    FHeight = Handle ? Height : 0;
    FPixelFormat = Format;
}

void TBitmap::Assign(TPersistent* Source)
{
    if (!Source) {
        // A null source empties the bitmap but keeps its pixel format.
        Adopt(nullptr, nullptr, 0, 0, FPixelFormat);
        Changed();
        return;
    }
    auto* B = dynamic_cast<TBitmap*>(Source);
    if (!B) {
        inherited::Assign(Source);
        return;
    }
    if (B == this)
        return;
    FPalette = B->FPalette;
    if (B->Empty()) {
        Adopt(nullptr, nullptr, 0, 0, B->FPixelFormat);
    } else {
        // A non-empty source is copied into a new section of the same size, format and palette, so
        // the two bitmaps never share pixels.
        TDibSection Dib = NewDibSection(B->FWidth, B->FHeight, B->FPixelFormat, B->FPalette);
        // Finishes pending drawing on the source before its memory is copied.
        GdiFlush();
        std::memcpy(Dib.Bits, B->FBits, bmpfile::Stride(B->FWidth, BitCountOf(B->FPixelFormat)) * B->FHeight);
        Adopt(Dib.Handle, Dib.Bits, B->FWidth, B->FHeight, B->FPixelFormat);
    }
    FTransparentColor = B->FTransparentColor;
    FTransparentMode = B->FTransparentMode;
    // SetTransparent fires its own change only when the flag differs; the Changed below fires in
    // every case.
    SetTransparent(B->Transparent());
    Changed();
}

void TBitmap::SetSize(int AWidth, int AHeight)
{
    // Negative sizes count as zero, and a zero width or height empties the bitmap.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    if (AWidth == 0 || AHeight == 0) {
        Adopt(nullptr, nullptr, 0, 0, FPixelFormat);
        Changed();
        return;
    }
    // A bitmap sized without a palette gets the default palette for its format.
    if (FPalette.empty())
        FPalette = DefaultPalette(FPixelFormat);
    TDibSection Dib = NewDibSection(AWidth, AHeight, FPixelFormat, FPalette);
    const uint16_t Bits = BitCountOf(FPixelFormat);
    const size_t NewStride = bmpfile::Stride(AWidth, Bits);
    std::memset(Dib.Bits, 0, NewStride * AHeight);
    if (FHandle) {
        GdiFlush();
        const size_t OldStride = bmpfile::Stride(FWidth, Bits);
        const size_t Bytes = std::min(NewStride, OldStride);
        // Both sections are bottom-up, so rows are counted from the top and the old top-left part
        // is kept. Resizing 10×10 to 20×5 copies the top five rows, each as many bytes as the
        // narrower row holds; the rest stays zero.
        for (int Y = 0; Y < std::min(AHeight, FHeight); ++Y)
            std::memcpy(static_cast<uint8_t*>(Dib.Bits) + size_t(AHeight - 1 - Y) * NewStride,
                        static_cast<const uint8_t*>(FBits) + size_t(FHeight - 1 - Y) * OldStride, Bytes);
    }
    Adopt(Dib.Handle, Dib.Bits, AWidth, AHeight, FPixelFormat);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    if (Value == FPixelFormat)
        return;
    const std::vector<uint32_t> Palette = DefaultPalette(Value);
    // pfDevice and pf32bit share one layout.
    if (Empty() || (BitCountOf(Value) == 32 && BitCountOf(FPixelFormat) == 32)) {
        // An empty bitmap just takes the new format and its default palette; its next SetSize
        // makes the section.
        FPixelFormat = Value;
        FPalette = Palette;
        Changed();
        return;
    }
    // The old pixels are blitted through the canvas, so GDI converts them into the new format and
    // its default palette.
    TDibSection Dib = NewDibSection(FWidth, FHeight, Value, Palette);
    {
        TMemoryDC Target(Dib.Handle);
        BitBlt(Target.DC(), 0, 0, FWidth, FHeight, Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    GdiFlush();
    const int W = FWidth;
    const int H = FHeight;
    FPalette = Palette;
    Adopt(Dib.Handle, Dib.Bits, W, H, Value);
    Changed();
}

void TBitmap::SetMonochrome(bool Value)
{
    // Leaving monochrome means pfDevice, which is stored as 32 bits.
    if (Value != Monochrome())
        SetPixelFormat(Value ? pf1bit : pfDevice);
}

HBITMAP TBitmap::Handle()
{
    // Handing out the handle frees the canvas's context, so the bitmap is not selected there while
    // the caller uses it. The next drawing makes a new context.
    FreeContext();
    return FHandle;
}

// Takes ownership of Value. Either it is adopted as it is, or its pixels are copied into a new
// section and Value is deleted.
void TBitmap::SetHandle(HBITMAP Value)
{
    if (Value == FHandle)
        return;
    if (!Value) {
        Adopt(nullptr, nullptr, 0, 0, FPixelFormat);
        Changed();
        return;
    }
    DIBSECTION Ds{};
    // Only a DIB section fills the whole DIBSECTION, and a non-null bmBits means its pixel memory
    // can be used directly.
    const bool IsDib = GetObjectA(Value, sizeof Ds, &Ds) == sizeof Ds && Ds.dsBm.bmBits;
    BITMAP Bm{};
    if (!IsDib && GetObjectA(Value, sizeof Bm, &Bm) == 0)
        throw EInvalidGraphic("Invalid bitmap handle");
    // Bottom-up DIB sections of 16, 24 or 32 bits are taken as they are; any other
    // bitmap is copied into a new DIB section and deleted.
    if (IsDib && Ds.dsBmih.biHeight > 0 && Ds.dsBm.bmBitsPixel >= 16) {
        // A green mask of $07E0 marks 5-6-5; every other 16-bit layout is taken as 5-5-5.
        const bool Rgb565 = Ds.dsBmih.biCompression == BI_BITFIELDS && Ds.dsBitfields[1] == 0x07E0;
        FPalette.clear();
        Adopt(Value, Ds.dsBm.bmBits, Ds.dsBm.bmWidth, Ds.dsBm.bmHeight, FormatOf(Ds.dsBm.bmBitsPixel, Rgb565));
        Changed();
        return;
    }
    const BITMAP& B = IsDib ? Ds.dsBm : Bm;
    // Monochrome bitmaps stay 1-bit; everything else is copied as 32-bit.
    const TPixelFormat Format = B.bmBitsPixel == 1 ? pf1bit : pf32bit;
    FPalette = DefaultPalette(Format);
    TDibSection Dib = NewDibSection(B.bmWidth, B.bmHeight, Format, FPalette);
    {
        TMemoryDC Source(Value);
        TMemoryDC Target(Dib.Handle);
        // If Value cannot be selected, the new section is deleted and Value stays with the caller.
        if (!Source.Selected()) {
            DeleteObject(Dib.Handle);
            throw EInvalidGraphic("Invalid bitmap handle");
        }
        BitBlt(Target.DC(), 0, 0, B.bmWidth, B.bmHeight, Source.DC(), 0, 0, SRCCOPY);
    }
    // Value is deleted only after a successful copy.
    DeleteObject(Value);
    Adopt(Dib.Handle, Dib.Bits, B.bmWidth, B.bmHeight, Format);
    Changed();
}

HBITMAP TBitmap::ReleaseHandle()
{
    // The caller owns the returned handle. The bitmap becomes empty but keeps its format and
    // palette.
    FreeContext();
    HBITMAP Handle = FHandle;
    FHandle = nullptr;
    FBits = nullptr;
    FWidth = 0;
    FHeight = 0;
    Changed();
    return Handle;
}

void* TBitmap::ScanLine(int Row)
{
    // Row 0 is the top row; a row outside 0..Height-1 throws.
    if (Row < 0 || Row >= FHeight)
        throw EInvalidGraphicOperation("Scan line index out of range");
    GdiFlush();
    // Sections are bottom-up, so row Row starts Height-1-Row strides after the start of the
    // memory.
    return static_cast<uint8_t*>(FBits) + size_t(FHeight - 1 - Row) * bmpfile::Stride(FWidth, BitCountOf(FPixelFormat));
}

int TBitmap::ScanLineStride() const
{
    // Negative because each following row lies lower in memory: ScanLine(Y + 1) is ScanLine(Y)
    // plus this value.
    return -static_cast<int>(bmpfile::Stride(FWidth, BitCountOf(FPixelFormat)));
}

std::vector<uint32_t> TBitmap::ReadColors()
{
    // The result holds Width × Height values, top row first, each with $00RRGGBB in its low three
    // bytes.
    std::vector<uint32_t> Colors(size_t(FWidth) * FHeight);
    if (Empty())
        return Colors;
    // 32-bit pixels are copied row by row; other formats are converted by blitting into a 32-bit
    // buffer.
    if (BitCountOf(FPixelFormat) == 32) {
        for (int Y = 0; Y < FHeight; ++Y)
            std::memcpy(&Colors[size_t(Y) * FWidth], ScanLine(Y), size_t(FWidth) * 4);
        return Colors;
    }
    TPixelBuffer Buffer(FWidth, FHeight);
    {
        TMemoryDC Target(Buffer.Handle);
        BitBlt(Target.DC(), 0, 0, FWidth, FHeight, Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    GdiFlush();
    std::copy_n(Buffer.Pixels, Colors.size(), Colors.begin());
    return Colors;
}

TColor TBitmap::TransparentColor()
{
    // A fixed colour is returned as set. In tmAuto the bottom-left pixel is the transparent
    // colour, and an empty bitmap answers clDefault.
    if (FTransparentMode == tmFixed)
        return FTransparentColor;
    if (Empty())
        return clDefault;
    return Canvas()->Pixels(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor Value)
{
    // Nothing changes when the value is the same and the mode already matches it: clDefault goes
    // with tmAuto, and any other colour with tmFixed.
    if (Value == FTransparentColor && (FTransparentMode == tmFixed) == (Value != clDefault))
        return;
    FTransparentColor = Value;
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value)
{
    if (Value == FTransparentMode)
        return;
    // Switching to tmFixed freezes the colour tmAuto picks now. It is read before the mode
    // changes.
    if (Value == tmAuto)
        FTransparentColor = clDefault;
    else
        FTransparentColor = TransparentColor();
    FTransparentMode = Value;
    Changed();
}

void TBitmap::Mask(TColor Color)
{
    if (Empty())
        return;
    // The bitmap's pixels are replaced by a new 1-bit section that is white where a pixel equals
    // Color and black elsewhere.
    const std::vector<uint32_t> Colors = ReadColors();
    const uint32_t Key = ColorToPixel(Color);
    TDibSection M = NewMask(FWidth, FHeight, [&](size_t I) { return (Colors[I] & 0xFFFFFF) == Key; });
    FPalette = DefaultPalette(pf1bit);
    Adopt(M.Handle, M.Bits, FWidth, FHeight, pf1bit);
    Changed();
}

void TBitmap::LoadDib(const bmpfile::TDib& Dib)
{
    // The section is made with the DIB's own format and palette, then filled with its bits as
    // read.
    const TPixelFormat Format = FormatOf(Dib.BitCount, Dib.Rgb565);
    TDibSection Section = NewDibSection(Dib.Width, Dib.Height, Format, Dib.Palette);
    if (!Dib.Bits.empty())
        std::memcpy(Section.Bits, Dib.Bits.data(), Dib.Bits.size());
    FPalette = Dib.Palette;
    Adopt(Section.Handle, Section.Bits, Dib.Width, Dib.Height, Format);
    Changed();
}

bmpfile::TDib TBitmap::SaveDib() const
{
    bmpfile::TDib Dib;
    Dib.Width = FWidth;
    Dib.Height = FHeight;
    Dib.BitCount = BitCountOf(FPixelFormat);
    Dib.Rgb565 = FPixelFormat == pf16bit;
    // Only formats of 8 bits or fewer carry a colour table.
    if (Dib.BitCount <= 8)
        Dib.Palette = FPalette;
    // Finishes pending drawing so the copied memory holds every pixel drawn so far.
    GdiFlush();
    const auto* Bits = static_cast<const uint8_t*>(FBits);
    Dib.Bits.assign(Bits, Bits + Dib.Stride() * FHeight);
    return Dib;
}

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& Name)
{
    LoadDib(bmpfile::ReadResource(ResourceBytes(Instance, Name.c_str(), MAKEINTRESOURCEA(2), Name)));
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int Id)
{
    LoadDib(bmpfile::ReadResource(ResourceBytes(Instance, MAKEINTRESOURCEA(Id), MAKEINTRESOURCEA(2), IntToStr(Id))));
}

void TBitmap::LoadFromStream(TStream* Stream)
{
    // An exhausted stream loads an empty bitmap instead of failing.
    if (AtEnd(Stream)) {
        Assign(nullptr);
        return;
    }
    const char* const Invalid = "Bitmap image is not valid";
    // Only the bytes the headers call for are read, leaving the stream just after the image.
    LoadDib(bmpfile::ReadFile(ReadImageBytes(Stream, bmpfile::SizeNeeded, Invalid)));
}

void TBitmap::SaveToStream(TStream* Stream)
{
    // An empty bitmap writes no bytes at all.
    if (!Empty())
        WriteBytes(Stream, bmpfile::WriteFile(SaveDib()));
}

void TBitmap::LoadFromClipboardFormat(uint16_t Format, HANDLE Data)
{
    if (Format == CF_BITMAP) {
        // SetHandle deletes what it converts, and the clipboard keeps its own bitmap.
        auto* Copy = static_cast<HBITMAP>(CopyImage(Data, IMAGE_BITMAP, 0, 0, 0));
        if (!Copy)
            throw EInvalidGraphic("Invalid bitmap handle");
        try {
            SetHandle(Copy);
        } catch (...) {
            // If SetHandle fails, the copy is deleted here.
            DeleteObject(Copy);
            throw;
        }
        return;
    }
    if (Format != CF_DIB)
        inherited::LoadFromClipboardFormat(Format, Data);
    const auto* Packed = static_cast<const uint8_t*>(GlobalLock(Data));
    if (!Packed)
        throw EInvalidGraphic("Bitmap image is not valid");
    // Unlocks the clipboard memory on every way out, including a parse that throws.
    struct TUnlock {
        HANDLE Data;
        ~TUnlock() { GlobalUnlock(Data); }
    } Unlock{Data};
    // The span covers the whole allocation, as GlobalSize reports it.
    LoadDib(bmpfile::ReadResource({Packed, GlobalSize(Data)}));
}

void TBitmap::SaveToClipboardFormat(uint16_t& Format, HANDLE& Data)
{
    // A packed DIB is the file without its file header.
    const std::vector<uint8_t> File = bmpfile::WriteFile(SaveDib());
    const size_t Size = File.size() - bmpfile::FileHeaderSize;
    // The returned block belongs to the caller, for example to hand to the clipboard.
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Size);
    if (!Memory)
        throw EOutOfResources(OutOfResources);
    std::memcpy(GlobalLock(Memory), File.data() + bmpfile::FileHeaderSize, Size);
    GlobalUnlock(Memory);
    Format = CF_DIB;
    Data = Memory;
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R)
{
    if (Empty())
        return;
    HDC Dest = ACanvas->Handle();
    HDC Source = Canvas()->Handle();
    // The target's stretch mode and colours are changed for the blits and restored at the end.
    // Black text and a white background map a 1-bit source's two values to black and white.
    const int OldMode = SetStretchBltMode(Dest, COLORONCOLOR);
    const COLORREF OldText = SetTextColor(Dest, RGB(0, 0, 0));
    const COLORREF OldBack = SetBkColor(Dest, RGB(255, 255, 255));
    if (!Transparent()) {
        // An opaque bitmap is stretched using the target canvas's copy mode.
        StretchBlt(Dest, R.Left, R.Top, R.Width(), R.Height(), Source, 0, 0, FWidth, FHeight, ACanvas->CopyMode());
    } else {
        // The key colour's pixels keep what is below: the mask clears the rest of the
        // target, then the image with black in place of the key colour is added.
        const std::vector<uint32_t> Colors = ReadColors();
        const uint32_t Key = ColorToPixel(TransparentColor());
        auto IsKey = [&](size_t I) { return (Colors[I] & 0xFFFFFF) == Key; };
        TDibSection Mask = NewMask(FWidth, FHeight, IsKey);
        TPixelBuffer Image(FWidth, FHeight);
        for (size_t I = 0; I < Colors.size(); ++I)
            Image.Pixels[I] = IsKey(I) ? 0 : Colors[I];
        {
            TMemoryDC MaskDC(Mask.Handle);
            // SRCAND keeps the target where the mask is white, at key pixels, and clears it to
            // black everywhere else.
            StretchBlt(Dest, R.Left, R.Top, R.Width(), R.Height(), MaskDC.DC(), 0, 0, FWidth, FHeight, SRCAND);
        }
        {
            TMemoryDC ImageDC(Image.Handle);
            // SRCPAINT ORs the image in: black key pixels leave what is below, and every other
            // pixel lands on the cleared black.
            StretchBlt(Dest, R.Left, R.Top, R.Width(), R.Height(), ImageDC.DC(), 0, 0, FWidth, FHeight, SRCPAINT);
        }
        DeleteObject(Mask.Handle);
    }
    SetBkColor(Dest, OldBack);
    SetTextColor(Dest, OldText);
    SetStretchBltMode(Dest, OldMode);
}

// ---- icons ----

TIcon::TIcon()
{
    // Icons are transparent by default. The setter's change is marked unmodified again, so a new
    // icon does not count as changed.
    SetTransparent(true);
    SetModified(false);
}

TIcon::~TIcon()
{
    if (FHandle)
        DestroyIcon(FHandle);
}

void TIcon::Replace(HICON Handle, std::vector<uint8_t> Data)
{
    // Handle is taken over, and the old one is destroyed unless it is the same handle. Data holds
    // the file bytes the icon was read from, and is empty otherwise.
    if (FHandle && FHandle != Handle)
        DestroyIcon(FHandle);
    FHandle = Handle;
    FData = std::move(Data);
    if (FHandle) {
        ICONINFO Info{};
        if (GetIconInfo(FHandle, &Info)) {
            BITMAP Bm{};
            // A colour icon takes its size from its colour bitmap. A monochrome icon has only a
            // mask twice the icon's height, for example 32×64 for a 32×32 icon.
            GetObjectA(Info.hbmColor ? Info.hbmColor : Info.hbmMask, sizeof Bm, &Bm);
            FWidth = Bm.bmWidth;
            FHeight = Info.hbmColor ? Bm.bmHeight : Bm.bmHeight / 2;
            // GetIconInfo hands over copies of the icon's bitmaps, so they are deleted here.
            if (Info.hbmColor)
                DeleteObject(Info.hbmColor);
            DeleteObject(Info.hbmMask);
        }
    }
    Changed();
}

void TIcon::Assign(TPersistent* Source)
{
    if (!Source) {
        Replace(nullptr, {});
        return;
    }
    auto* I = dynamic_cast<TIcon*>(Source);
    if (!I) {
        inherited::Assign(Source);
        return;
    }
    if (I == this)
        return;
    if (I->Empty()) {
        Replace(nullptr, {});
        // An empty source passes on only its requested size, which chooses the image size for
        // later loads.
        FWidth = I->FWidth;
        FHeight = I->FHeight;
        return;
    }
    // Copying the handle keeps the two icons independent; the saved file bytes are copied along
    // with it.
    HICON Copy = CopyIcon(I->FHandle);
    if (!Copy)
        throw EOutOfResources(OutOfResources);
    Replace(Copy, I->FData);
}

void TIcon::SetSize(int AWidth, int AHeight)
{
    // An icon's size can be set only while it is empty, and then it chooses which image later
    // loads pick.
    if (!Empty())
        throw EInvalidGraphicOperation("Cannot change the size of an icon");
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
}

void TIcon::SetHandle(HICON Value)
{
    // The handle is taken over and any saved file bytes are dropped, so saving rebuilds the file
    // from the handle.
    Replace(Value, {});
}

HICON TIcon::ReleaseHandle()
{
    // The caller becomes owner of the handle; the recorded size is kept.
    HICON Handle = FHandle;
    FHandle = nullptr;
    FData.clear();
    Changed();
    return Handle;
}

void TIcon::LoadResource(HINSTANCE Instance, LPCSTR Name, const std::string& Shown)
{
    // With no size set, the system's default icon size is loaded; otherwise the image is loaded at
    // exactly FWidth × FHeight.
    const UINT Flags = FWidth > 0 && FHeight > 0 ? LR_DEFAULTCOLOR : LR_DEFAULTSIZE;
    HANDLE Icon = LoadImageA(Instance, Name, IMAGE_ICON, FWidth, FHeight, Flags);
    if (!Icon)
        throw EResNotFound("Resource " + Shown + " not found");
    Replace(static_cast<HICON>(Icon), {});
}

void TIcon::LoadFromResourceName(HINSTANCE Instance, const std::string& Name)
{
    LoadResource(Instance, Name.c_str(), Name);
}

void TIcon::LoadFromResourceID(HINSTANCE Instance, int Id)
{
    LoadResource(Instance, MAKEINTRESOURCEA(Id), IntToStr(Id));
}

void TIcon::LoadFromStream(TStream* Stream)
{
    if (AtEnd(Stream)) {
        Replace(nullptr, {});
        return;
    }
    const char* const Invalid = "Icon image is not valid";
    // The whole file is kept, so saving writes back every image it holds, not just the one shown.
    std::vector<uint8_t> Data = ReadImageBytes(Stream, icofile::SizeNeeded, Invalid);
    const std::vector<icofile::TEntry> Entries = icofile::ReadDirectory(Data);
    const int Width = FWidth > 0 ? FWidth : GetSystemMetrics(SM_CXICON);
    const int Height = FHeight > 0 ? FHeight : GetSystemMetrics(SM_CYICON);
    // ChooseEntry picks among the entries for the requested size, or for the system's icon size
    // when none is set.
    const icofile::TEntry& Entry = Entries[icofile::ChooseEntry(Entries, Width, Height)];
    std::span<const uint8_t> Image = icofile::EntryBytes(Data, Entry);
    HICON Icon = CreateIconFromResourceEx(const_cast<PBYTE>(Image.data()), static_cast<DWORD>(Image.size()), TRUE,
                                          0x00030000, Entry.Width, Entry.Height, LR_DEFAULTCOLOR);
    if (!Icon)
        throw EInvalidGraphic(Invalid);
    Replace(Icon, std::move(Data));
}

void TIcon::SaveToStream(TStream* Stream)
{
    if (Empty())
        return;
    // Icons read from a file are written back byte for byte.
    if (!FData.empty()) {
        WriteBytes(Stream, FData);
        return;
    }
    ICONINFO Info{};
    if (!GetIconInfo(FHandle, &Info))
        throw EInvalidGraphic("Icon image is not valid");
    // Without file bytes, one 32-bit image of the recorded size is built from the handle's colour
    // and mask bitmaps.
    const int W = FWidth;
    const int H = FHeight;
    std::vector<uint8_t> Colors(size_t(W) * H * 4);
    {
        // Colours with their alpha bytes, bottom row first as the file keeps them.
        TPixelBuffer Buffer(W, H);
        if (Info.hbmColor) {
            TMemoryDC Source(Info.hbmColor);
            TMemoryDC Target(Buffer.Handle);
            BitBlt(Target.DC(), 0, 0, W, H, Source.DC(), 0, 0, SRCCOPY);
        } else {
            TMemoryDC Target(Buffer.Handle);
            // A monochrome icon has no colour bitmap, so it is drawn into the buffer instead.
            DrawIconEx(Target.DC(), 0, 0, FHandle, W, H, 0, nullptr, DI_NORMAL);
        }
        GdiFlush();
        for (int Y = 0; Y < H; ++Y)
            std::memcpy(&Colors[size_t(H - 1 - Y) * W * 4], Buffer.Pixels + size_t(Y) * W, size_t(W) * 4);
    }
    std::vector<uint8_t> Mask(bmpfile::Stride(W, 1) * H);
    {
        TDibSection MaskDib = NewDibSection(W, H, pf1bit, DefaultPalette(pf1bit));
        {
            TMemoryDC Source(Info.hbmMask);
            TMemoryDC Target(MaskDib.Handle);
            BitBlt(Target.DC(), 0, 0, W, H, Source.DC(), 0, 0, SRCCOPY);
        }
        GdiFlush();
        // The mask section is bottom-up like the file's mask, so its bits are copied unchanged.
        std::memcpy(Mask.data(), MaskDib.Bits, Mask.size());
        DeleteObject(MaskDib.Handle);
    }
    if (Info.hbmColor)
        DeleteObject(Info.hbmColor);
    DeleteObject(Info.hbmMask);
    WriteBytes(Stream, icofile::WriteFile(W, H, 32, icofile::BuildImage(W, H, Colors, Mask)));
}

void TIcon::Draw(TCanvas* Canvas, const TRect& R)
{
    if (!Empty())
        DrawIconEx(Canvas->Handle(), R.Left, R.Top, FHandle, R.Width(), R.Height(), 0, nullptr, DI_NORMAL);
}

// ---- pictures ----

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

void TPicture::Take(TGraphic* Value)
{
    // Takes ownership and deletes any previous graphic. The graphic's OnChange is replaced so that
    // its changes reach the picture's listeners.
    FGraphic.reset(Value);
    if (Value)
        Value->OnChange = [this](TObject*) { Changed(); };
}

void TPicture::Changed()
{
    Fire(OnChange, this);
}

void TPicture::Assign(TPersistent* Source)
{
    if (!Source)
        SetGraphic(nullptr);
    else if (auto* P = dynamic_cast<TPicture*>(Source))
        SetGraphic(P->Graphic());
    else if (auto* G = dynamic_cast<TGraphic*>(Source))
        SetGraphic(G);
    else
        inherited::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest)
{
    // A graphic target receives a copy of the picture's graphic; an empty picture hands a null
    // source to its Assign.
    if (auto* G = dynamic_cast<TGraphic*>(Dest))
        G->Assign(FGraphic.get());
    else
        inherited::AssignTo(Dest);
}

void TPicture::SetGraphic(TGraphic* Value)
{
    // Assigning the picture's own graphic does nothing, and null empties the picture.
    if (Value == FGraphic.get())
        return;
    if (!Value) {
        Take(nullptr);
        Changed();
        return;
    }
    // The copy is of Value's own class, so a subclass keeps its type, and Value stays with the
    // caller.
    std::unique_ptr<TGraphic, TObjectDeleter> Copy(NewGraphicOf(Value->ClassType()));
    Copy->Assign(Value);
    Take(Copy.release());
    Changed();
}

TBitmap* TPicture::Bitmap()
{
    // Asking for a bitmap replaces any other graphic with a new empty bitmap, discarding its
    // contents.
    if (!Is<TBitmap>(FGraphic.get())) {
        Take(New<TBitmap>());
        Changed();
    }
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon()
{
    if (!Is<TIcon>(FGraphic.get())) {
        Take(New<TIcon>());
        Changed();
    }
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    // The extension is whatever follows the last dot, unless a path separator or drive colon comes
    // after that dot. So "C:\x.d\file" has none, and "a.BMP" gives "BMP", which is matched without
    // regard to case.
    const size_t Dot = FileName.find_last_of('.');
    const size_t Slash = FileName.find_last_of("\\/:");
    const std::string Extension =
        Dot == std::string::npos || (Slash != std::string::npos && Slash > Dot) ? "" : FileName.substr(Dot + 1);
    TClass GraphicClass = FileFormatClass(Extension);
    if (!GraphicClass)
        throw EInvalidGraphic("Unknown picture file extension (." + Extension + ")");
    // The graphic is loaded before the picture takes it, so a failed load leaves the current
    // picture as it was.
    std::unique_ptr<TGraphic, TObjectDeleter> Graphic(NewGraphicOf(GraphicClass));
    Graphic->LoadFromFile(FileName);
    Take(Graphic.release());
    Changed();
}

void TPicture::SaveToFile(const std::string& FileName)
{
    // An empty picture writes no file.
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description, TClass GraphicClass)
{
    CheckGraphicClass(GraphicClass);
    // Later registrations are searched first, so they win over built-ins for the same extension.
    FileFormats().push_back({LowerExtension(Extension), Description, GraphicClass});
}

void TPicture::UnregisterGraphicClass(TClass GraphicClass)
{
    // Removes every extension registered for the class, built-ins included.
    std::erase_if(FileFormats(), [&](const TFileFormat& F) { return F.GraphicClass == GraphicClass; });
}

TClass TPicture::FileFormatClass(const std::string& Extension)
{
    const std::string Wanted = LowerExtension(Extension);
    const std::vector<TFileFormat>& Formats = FileFormats();
    // Searching from the end makes the latest registration for an extension win; an unknown
    // extension answers nullptr.
    for (auto It = Formats.rbegin(); It != Formats.rend(); ++It)
        if (It->Extension == Wanted)
            return It->GraphicClass;
    return nullptr;
}
