/*
 * Puts graphics on the platform clipboard and reads pictures back from it, with a nesting count
 * around the platform's open and close. Open makes a helper window on first use and opens the
 * clipboard only when the count is 0. Close closes it only when the count falls back to 0. Assign
 * and AssignTo hold the clipboard open through a scoped guard, so it is closed even when they
 * raise. A picture is read by trying the formats in table order and building a graphic of the
 * class paired with the first format found.
 */
#include "platform/Clipboard.h"

#include <memory>

#include "platform/Graphics.h"
#include "platform/Metafile.h"
#include "platform/UtilWindow.h"

namespace {

// The picture forms in the order a picture takes them: the metafile first, since the
// platform can make a bitmap of a metafile but not the reverse.
struct TPictureFormat {
    uint16_t Format;
    TClass GraphicClass;
};

const TPictureFormat PictureFormats[] = {
    {CF_ENHMETAFILE, TMetafile::StaticClass()},
    {CF_DIB, TBitmap::StaticClass()},
    {CF_BITMAP, TBitmap::StaticClass()},
};

// Data that SetClipboardData refused stays the caller's.
void FreeClipboardData(uint16_t Format, HANDLE Data)
{
    // Only the enhanced metafile has its own free call; any other format is freed as global
    // memory.
    if (Format == CF_ENHMETAFILE)
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(Data));
    else
        GlobalFree(Data);
}

// Keeps the clipboard open for one scope, also when it raises.
class TOpenClipboard {
public:
    explicit TOpenClipboard(TClipboard* Clipboard) : FClipboard(Clipboard) { FClipboard->Open(); }
    ~TOpenClipboard() { FClipboard->Close(); }
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;

private:
    TClipboard* FClipboard;
};

}  // namespace

TClipboard::~TClipboard()
{
    // A clipboard still open at any nesting depth is closed once, since the platform keeps no
    // count of its own.
    if (FOpenCount > 0)
        CloseClipboard();
    if (FWindow)
        DeallocateHWnd(FWindow);
}

void TClipboard::Open()
{
    if (FOpenCount == 0) {
        // The window is made once and kept until destruction, so every open uses the same owner
        // window.
        if (!FWindow)
            FWindow = AllocateHWnd([this](TMessage& Message) { DefaultUtilWindowProc(FWindow, Message); });
        // A failed open raises before the count grows, so the count stays 0 and no Close is owed.
        if (!OpenClipboard(FWindow))
            throw EOSError("Cannot open clipboard", GetLastError());
    }
    ++FOpenCount;
}

void TClipboard::Close()
{
    // An unmatched Close is ignored, so the count never goes below 0.
    if (FOpenCount == 0)
        return;
    if (--FOpenCount == 0)
        CloseClipboard();
}

void TClipboard::Clear()
{
    // Going through Open and Close lets Clear run inside an outer Open without closing the
    // clipboard early.
    Open();
    EmptyClipboard();
    Close();
}

bool TClipboard::HasFormat(uint16_t Format) const
{
    return IsClipboardFormatAvailable(Format) != 0;
}

void TClipboard::Assign(TPersistent* Source)
{
    // A picture is unwrapped and its graphic assigned by a second call to Assign.
    if (auto* P = dynamic_cast<TPicture*>(Source)) {
        Assign(P->Graphic());
        return;
    }
    auto* G = dynamic_cast<TGraphic*>(Source);
    // A null source is not handed on; it falls through and only empties the clipboard.
    if (!G && Source) {
        inherited::Assign(Source);
        return;
    }
    TOpenClipboard Opened(this);
    // Emptying makes the opening window the owner, and a null or empty graphic leaves the
    // clipboard empty.
    EmptyClipboard();
    if (!G || G->Empty())
        return;
    uint16_t Format = 0;
    HANDLE Data = nullptr;
    G->SaveToClipboardFormat(Format, Data);
    // The error code is read before the data is freed, so the free call cannot overwrite it.
    if (!SetClipboardData(Format, Data)) {
        const DWORD Error = GetLastError();
        FreeClipboardData(Format, Data);
        throw EOSError("Cannot put the picture on the clipboard", Error);
    }
}

void TClipboard::AssignTo(TPersistent* Dest)
{
    if (auto* G = dynamic_cast<TGraphic*>(Dest)) {
        // A graphic is filled through a temporary picture, so the choice of format is made in one
        // place.
        std::unique_ptr<TPicture, TObjectDeleter> Picture(New<TPicture>());
        AssignTo(Picture.get());
        G->Assign(Picture->Graphic());
        return;
    }
    auto* P = dynamic_cast<TPicture*>(Dest);
    if (!P) {
        inherited::AssignTo(Dest);
        return;
    }
    TOpenClipboard Opened(this);
    for (const TPictureFormat& F : PictureFormats) {
        // A format that is not available is skipped without asking for its data.
        HANDLE Data = IsClipboardFormatAvailable(F.Format) ? GetClipboardData(F.Format) : nullptr;
        if (!Data)
            continue;
        std::unique_ptr<TGraphic, TObjectDeleter> Graphic(static_cast<TGraphic*>(F.GraphicClass->NewObject()));
        Graphic->LoadFromClipboardFormat(F.Format, Data);
        P->SetGraphic(Graphic.get());
        return;
    }
    // Reached only when none of the three formats is on the clipboard.
    throw EInvalidGraphic("Unsupported clipboard format");
}
