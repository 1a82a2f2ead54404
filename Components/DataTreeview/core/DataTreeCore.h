// The window-free routines of the tree library: its exception, growing text buffers for
// the text exports, the line breaking and ellipsis shortening behind the wide text
// routines (measuring is left to the caller), small geometry and array helpers, and work
// inside an update lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Types.h"

// The tree library's exception; its help context tells the kind of failure.
TARN_DECLARE_EXCEPTION(EDataTreeError, Exception);

// Raises EDataTreeError with Message (in the ANSI code page) and HelpContext.
[[noreturn]] void RaiseTreeError(std::wstring_view Message, int HelpContext);

// Wide text in the ANSI code page (1252); a character the code page lacks becomes '?'.
std::string WideToAnsi(std::wstring_view Text);
// ANSI text as wide text.
std::wstring AnsiToWide(std::string_view Text);

// A text buffer that grows in fixed steps, for exports that append many small pieces.
// Append grows the block while the text is not shorter than the free space, so the
// first Append to an empty buffer always allocates.
template <class CharT>
class TBasicBufferedString : public TObject {
public:
    static constexpr size_t GrowStep = 4096;  // characters

    void Append(std::basic_string_view<CharT> Text)
    {
        while (Text.size() >= Free())
            Grow();
        std::copy(Text.begin(), Text.end(), FBlock.get() + FPosition);
        FPosition += Text.size();
    }
    void AppendNewLine()
    {
        if (Free() <= NewLineReserve)
            Grow();
        FBlock[FPosition++] = CharT('\r');
        FBlock[FPosition++] = CharT('\n');
    }
    std::basic_string<CharT> AsText() const { return std::basic_string<CharT>(FBlock.get(), FPosition); }

    size_t Length() const { return FPosition; }
    size_t Capacity() const { return FCapacity; }

private:
    // Free characters at or below which a line break grows the block first.
    static constexpr size_t NewLineReserve = sizeof(CharT) == 1 ? 2 : 4;

    size_t Free() const { return FCapacity - FPosition; }
    void Grow()
    {
        auto Block = std::make_unique<CharT[]>(FCapacity + GrowStep);
        std::copy(FBlock.get(), FBlock.get() + FPosition, Block.get());
        FBlock = std::move(Block);
        FCapacity += GrowStep;
    }

    std::unique_ptr<CharT[]> FBlock;
    size_t FPosition = 0;
    size_t FCapacity = 0;
};

class TBufferedString : public TBasicBufferedString<char> {
    TARN_CLASS(TBufferedString, TObject)
};

class TWideBufferedString : public TBasicBufferedString<wchar_t> {
    TARN_CLASS(TWideBufferedString, TObject)
};

// The lines of a multi-line text as the wide text drawing breaks it: a line ends at NUL,
// LF, CR, U+07EC or the line separator U+2028; an LF right after one of the others
// belongs to the same break; a NUL ends the text.
std::vector<std::wstring_view> WideTextLines(std::wstring_view Text);

// The pixel width of a text, as the caller measures it.
using TTextWidth = std::function<int(std::wstring_view Text)>;

// Text cut to fit Width pixels with "...": the longest head followed by "..." (left to
// right) or "..." followed by the longest tail (right to left). EllipsisWidth 0 measures
// "..." with TextWidth. Empty when Text is empty or nothing but the ellipsis would fit.
std::wstring ShortenText(std::wstring_view Text, int Width, bool RightToLeft, int EllipsisWidth,
                         const TTextWidth& TextWidth);

// R with Left <= Right and Top <= Bottom.
TRect NormalizeRect(const TRect& R);

// Runs Work between Target's BeginUpdate and EndUpdate; the lock is released also when
// Work fails.
template <class TTarget, class TWork>
void Updating(TTarget* Target, TWork&& Work)
{
    Target->BeginUpdate();
    try {
        Work();
    } catch (...) {
        Target->EndUpdate();
        throw;
    }
    Target->EndUpdate();
}

// Sorts the slice L..R of an array of node references ascending by address.
template <class T>
void SortNodeArray(std::vector<T*>& Nodes, int L, int R)
{
    auto Key = [](T* Node) { return reinterpret_cast<uintptr_t>(Node); };
    while (L < R) {
        int I = L;
        int J = R;
        const uintptr_t Pivot = Key(Nodes[(L + R) / 2]);
        while (I <= J) {
            while (Key(Nodes[I]) < Pivot)
                ++I;
            while (Key(Nodes[J]) > Pivot)
                --J;
            if (I <= J) {
                std::swap(Nodes[I], Nodes[J]);
                ++I;
                --J;
            }
        }
        if (L < J)
            SortNodeArray(Nodes, L, J);
        L = I;
    }
}
