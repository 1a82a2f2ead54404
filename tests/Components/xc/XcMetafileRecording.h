// What a drawing leaves in an enhanced metafile: the records it made, in order, and that
// the palette selected before it is selected again after it.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

inline std::vector<DWORD> RecordedTypes(const std::function<void(TCanvas*)>& Draw)
{
    HDC DC = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    {
        std::unique_ptr<TCanvas, TObjectDeleter> Canvas(New<TCanvas>());
        Canvas->SetHandle(DC);
        const HGDIOBJ Before = GetCurrentObject(DC, OBJ_PAL);
        Draw(Canvas.get());
        EXPECT_EQ(GetCurrentObject(DC, OBJ_PAL), Before);
        Canvas->SetHandle(nullptr);
    }
    HENHMETAFILE Emf = CloseEnhMetaFile(DC);
    std::vector<DWORD> Types;
    EnumEnhMetaFile(
        nullptr, Emf,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, LPARAM Data) -> int {
            reinterpret_cast<std::vector<DWORD>*>(Data)->push_back(Record->iType);
            return 1;
        },
        &Types, nullptr);
    DeleteEnhMetaFile(Emf);
    return Types;
}

// Whether the drawing selected a palette (RecordedTypes checks that it was given back).
inline bool SelectsAPalette(const std::vector<DWORD>& Types)
{
    return std::find(Types.begin(), Types.end(), DWORD(EMR_SELECTPALETTE)) != Types.end();
}
