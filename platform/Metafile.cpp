/*
 * Wraps an enhanced metafile handle that the object owns and deletes. Setting a handle checks its
 * header and derives the size in device pixels from it. Stream loading builds a handle from the
 * stream's remaining bytes, and saving writes the handle's bits. Copies made for assignment and
 * the clipboard leave each owner with its own handle.
 */
#include "platform/Metafile.h"

#include <algorithm>
#include <vector>

#include "platform/core/ImageFiles.h"
#include "platform/core/Streams.h"

namespace {

HENHMETAFILE CopyOf(HENHMETAFILE Handle)
{
    if (!Handle)
        return nullptr;
    // Copying with a null file name gives a memory copy.
    HENHMETAFILE Copy = CopyEnhMetaFileA(Handle, nullptr);
    if (!Copy)
        throw EInvalidGraphic("Metafile is not valid");
    return Copy;
}

}  // namespace

TMetafile::~TMetafile()
{
    if (FHandle)
        DeleteEnhMetaFile(FHandle);
}

void TMetafile::Assign(TPersistent* Source)
{
    if (!Source) {
        SetHandle(nullptr);
        return;
    }
    auto* M = dynamic_cast<TMetafile*>(Source);
    if (!M) {
        inherited::Assign(Source);
        return;
    }
    // Returning on self-assignment keeps SetHandle from replacing the handle with its own copy.
    if (M == this)
        return;
    SetHandle(CopyOf(M->FHandle));
    // The source's size replaces the one SetHandle derived from the copied header.
    SetSize(M->FWidth, M->FHeight);
}

void TMetafile::SetSize(int AWidth, int AHeight)
{
    // Negative sizes are clamped to 0, and Changed fires only when the size really differs.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    Changed();
}

void TMetafile::SetHandle(HENHMETAFILE Value)
{
    if (Value == FHandle)
        return;
    ENHMETAHEADER Header{};
    // The header is checked before the old handle is deleted, so an invalid Value leaves the
    // metafile as it was.
    if (Value && GetEnhMetaFileHeader(Value, sizeof Header, &Header) == 0)
        throw EInvalidGraphic("Metafile is not valid");
    if (FHandle)
        DeleteEnhMetaFile(FHandle);
    FHandle = Value;
    FWidth = 0;
    FHeight = 0;
    if (Value) {
        // The frame is in hundredths of a millimetre of the reference device.
        const RECTL& F = Header.rclFrame;
        // Example: a frame 5080 wide (50.8 mm) on a device 1920 pixels across 508 mm gives 5080 x
        // 1920 / 50800 = 192 pixels.
        FWidth = MulDiv(F.right - F.left, Header.szlDevice.cx, Header.szlMillimeters.cx * 100);
        FHeight = MulDiv(F.bottom - F.top, Header.szlDevice.cy, Header.szlMillimeters.cy * 100);
    }
    Changed();
}

void TMetafile::LoadFromStream(TStream* Stream)
{
    std::vector<uint8_t> Bytes(static_cast<size_t>(std::max<int64_t>(Stream->Size() - Stream->Position(), 0)));
    // An empty rest of the stream clears the metafile.
    if (Bytes.empty()) {
        SetHandle(nullptr);
        return;
    }
    Stream->ReadBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    HENHMETAFILE Handle = SetEnhMetaFileBits(static_cast<UINT>(Bytes.size()), Bytes.data());
    if (!Handle)
        throw EInvalidGraphic("Metafile is not valid");
    SetHandle(Handle);
}

void TMetafile::SaveToStream(TStream* Stream)
{
    if (Empty())
        return;
    // The first call, with no buffer, answers the size that the second call fills.
    std::vector<uint8_t> Bytes(GetEnhMetaFileBits(FHandle, 0, nullptr));
    GetEnhMetaFileBits(FHandle, static_cast<UINT>(Bytes.size()), Bytes.data());
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

void TMetafile::LoadFromClipboardFormat(uint16_t Format, HANDLE Data)
{
    if (Format != CF_ENHMETAFILE)
        inherited::LoadFromClipboardFormat(Format, Data);
    SetHandle(CopyOf(static_cast<HENHMETAFILE>(Data)));
}

void TMetafile::SaveToClipboardFormat(uint16_t& Format, HANDLE& Data)
{
    // The clipboard receives a copy, so this object keeps its own handle.
    Data = CopyOf(FHandle);
    Format = CF_ENHMETAFILE;
}

void TMetafile::Draw(TCanvas* Canvas, const TRect& R)
{
    if (Empty())
        return;
    const RECT Bounds{R.Left, R.Top, R.Right, R.Bottom};
    // PlayEnhMetaFile stretches the picture to fit Bounds.
    PlayEnhMetaFile(Canvas->Handle(), FHandle, &Bounds);
}
