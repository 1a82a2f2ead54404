// The platform clipboard for pictures: bitmaps travel as CF_DIB (a CF_BITMAP is taken
// too) and metafiles as CF_ENHMETAFILE. Assigning a graphic or picture to the clipboard
// replaces its contents; assigning the clipboard to a picture takes the first of the
// enhanced metafile, the DIB and the bitmap that it holds.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/core/Component.h"

class TClipboard : public TPersistent {
    TARN_CLASS(TClipboard, TPersistent)
public:
    ~TClipboard() override;

    void Assign(TPersistent* Source) override;

    // Open and Close nest; the clipboard is the platform's only between the outermost
    // pair. Raises EOSError "Cannot open clipboard" while another window holds it.
    void Open();
    void Close();
    void Clear();
    bool HasFormat(uint16_t Format) const;

protected:
    // A picture (or a graphic through one) receives the clipboard's picture; a clipboard
    // without one raises EInvalidGraphic "Unsupported clipboard format".
    void AssignTo(TPersistent* Dest) override;

private:
    // The platform hands ownership of set data to the window that opened the clipboard.
    HWND FWindow = nullptr;
    int FOpenCount = 0;
};
