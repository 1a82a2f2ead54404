// TXcCaret: the system caret of an own-drawn edit: its shape, size and blink time. The
// blink time is system-wide, so the caret puts back the one it found at creation whenever
// it hides or destroys its caret. The platform's caret calls go through TXcCaretService,
// which tests replace.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "Components/xc/core/XcObject.h"

class TBitmap;
class TWinControl;
class TXcCustomImageList;

class TXcCaretService {
public:
    virtual ~TXcCaretService() = default;
    virtual void CreateCaret(HWND Window, HBITMAP Bitmap, int Width, int Height);
    virtual void ShowCaret(HWND Window);
    virtual void HideCaret(HWND Window);
    virtual void DestroyCaret();
    virtual void SetCaretBlinkTime(unsigned Milliseconds);
    virtual unsigned GetCaretBlinkTime();
};

TXcCaretService& XcCaretService();
// Installs Service (not owned); nullptr restores the platform's.
void SetXcCaretService(TXcCaretService* Service);

enum TXcCaretStyles : uint8_t { csDefault, csBlock, csUnder, csOver, csBitmap, csUnderBlock };
enum TXcCaretBitmap : uint8_t { cbBmpSize, cbTile, cbStretch };

class TXcCaret : public TXcObject {
    TARN_CLASS(TXcCaret, TXcObject)
public:
    // Reads the system blink time once, as the one to restore and as BlinkRate; while
    // another edit's caret blinks at a rate of its own, the time that caret found is the
    // system's, or the system would be left at that edit's rate for good.
    explicit TXcCaret(TWinControl* AOwner);
    ~TXcCaret() override;

    // From another caret: blink rate, width, height and style; anything else is ignored.
    void Assign(TPersistent* Source) override;

    // Makes the owner window's caret in the current shape, then sets BlinkRate. Destroying
    // the shape, or the caret, touches the thread's caret only while it is this one's.
    void CreateShape();
    // Nothing while the owner is being designed; the shape is made by the first call only.
    void Show();
    void Hide();
    void DestroyShape();

    // Property changes take effect when the owner next makes the shape.
    uint16_t BlinkRate() const { return FBlinkRate; }
    void SetBlinkRate(uint16_t Value) { FBlinkRate = Value; }
    TXcCaretStyles Style() const { return FStyle; }
    void SetStyle(TXcCaretStyles Value) { FStyle = Value; }
    uint16_t Width() const { return FWidth; }
    void SetWidth(uint16_t Value) { FWidth = Value; }
    uint16_t Height() const { return FHeight; }
    void SetHeight(uint16_t Value) { FHeight = Value; }
    // Kept for the owner; the shape does not use them.
    TXcCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TXcCustomImageList* Value) { FImageList = Value; }
    uint16_t ImageIndex() const { return FImageIndex; }
    void SetImageIndex(uint16_t Value) { FImageIndex = Value; }
    uint16_t ListIndex() const { return FListIndex; }
    void SetListIndex(uint16_t Value) { FListIndex = Value; }
    TXcCaretBitmap CaretBmpMode() const { return FCaretBmpMode; }
    void SetCaretBmpMode(TXcCaretBitmap Value) { FCaretBmpMode = Value; }
    TBitmap* Bitmap() const { return FBitmap.get(); }
    // Copies Value into the caret's own bitmap.
    void SetBitmap(TBitmap* Value);
    // The height of the csDefault caret; the owner sets it to its line height.
    uint16_t LineHeight() const { return FLineHeight; }
    void SetLineHeight(uint16_t Value) { FLineHeight = Value; }
    // The system's time as it was read, whole: INFINITE (no blinking) does not fit 16 bits.
    unsigned SystemBlinkRate() const { return FSystemBlinkRate; }
    bool Shown() const { return FShown; }

private:
    HBITMAP MadeBitmapHandle();
    // DestroyShape without marking the caret not shown.
    void DestroyLiveCaret();
    // The time the system blinks at while this caret lives: BlinkRate, or the system's own
    // while BlinkRate is the 16-bit stand-in for it (a caret that never blinks stays still).
    unsigned BlinkTimeToSet() const;

    TWinControl* FOwner;
    std::unique_ptr<TBitmap, TObjectDeleter> FBitmap;
    // The tiled or stretched picture of cbTile and cbStretch.
    std::unique_ptr<TBitmap, TObjectDeleter> FMadeBitmap;
    TXcCustomImageList* FImageList = nullptr;
    uint16_t FLineHeight = 0;
    unsigned FSystemBlinkRate;
    uint16_t FWidth = 2;
    uint16_t FHeight = 10;
    uint16_t FImageIndex = 0;
    uint16_t FListIndex = 0;
    uint16_t FBlinkRate;
    TXcCaretStyles FStyle = csDefault;
    bool FShown = false;
    bool FMade = false;
    TXcCaretBitmap FCaretBmpMode = cbBmpSize;
};
