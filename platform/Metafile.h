// An enhanced metafile as a graphic: a recorded drawing that plays itself stretched to
// any rectangle. The metafile owns its handle.
#pragma once

#include <windows.h>

#include "platform/Graphics.h"

class TMetafile : public TGraphic {
    TARN_CLASS(TMetafile, TGraphic)
public:
    ~TMetafile() override;

    void Assign(TPersistent* Source) override;

    bool Empty() const override { return FHandle == nullptr; }
    // The picture frame of the metafile in pixels of the device it was recorded for,
    // until SetSize chooses another size to draw at.
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetSize(int AWidth, int AHeight) override;

    HENHMETAFILE Handle() const { return FHandle; }
    // Takes ownership of Value.
    void SetHandle(HENHMETAFILE Value);

    // EMF files.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // CF_ENHMETAFILE only.
    void LoadFromClipboardFormat(uint16_t Format, HANDLE Data) override;
    void SaveToClipboardFormat(uint16_t& Format, HANDLE& Data) override;

    void Draw(TCanvas* Canvas, const TRect& R) override;

private:
    HENHMETAFILE FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
};
