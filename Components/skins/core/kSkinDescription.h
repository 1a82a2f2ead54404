// A skin's description ("Options.dat") held in memory, and the parsing of its image
// descriptors. Window-free: the skin manager fills its arrays from it, and the native
// fuzz build feeds it outside text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

// The most parent sections one section's PARENTCLASS chain may pass through; a real skin's
// chains are two or three long.
constexpr size_t MaxParentDepth = 64;
// Raises EIniFileException "Skin section '<Section>' has more than 64 parent sections".
[[noreturn]] void RaiseParentChainTooLong(const std::string& Section);
// The longest description text read, far above a real skin's few hundred kilobytes: what
// a skin is made of grows with the sections and keys its text names.
constexpr size_t MaxDescriptionSize = size_t(4) << 20;
// Raises EIniFileException "Skin description is larger than 4194304 bytes".
[[noreturn]] void RaiseDescriptionTooLarge();

// Sections in file order, keys in the order written. Section and key names are matched
// without ASCII case; a section written twice is one section, and of a key written twice
// the first value counts. Lines are trimmed; empty lines, lines starting with ";" and
// lines before the first section are skipped; a line without "=" is a key with an empty
// value. The description keeps the text and, beside it, a few small numbers for each line
// that names a section or holds a key.
class TkSkinDescription {
public:
    // A text longer than MaxDescriptionSize raises (see RaiseDescriptionTooLarge). Each
    // section's PARENTCLASS chain is followed once here; a chain longer than MaxParentDepth
    // raises (see RaiseParentChainTooLong). Both leave no sections.
    void SetText(std::string Text);

    // The section names as first written.
    std::vector<std::string> SectionNames() const;
    bool SectionExists(const std::string& Section) const { return Find(Section) != nullptr; }
    // Visit(Key, Value) for each key of the section in the order written, also a key
    // written twice; nothing for a missing section. The views hold while the description
    // keeps its text.
    void ForEachKey(const std::string& Section,
                    const std::function<void(std::string_view Key, std::string_view Value)>& Visit) const;

    std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;
    // Decimal or hexadecimal integers; a missing key or text that is no integer reads as
    // Default.
    int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const;

    // Reads with inheritance: a key missing in the section (an integer of -1 counts as
    // missing) is read in its PARENTCLASS section, and so on; a chain that comes back to a
    // section it has seen stops, and the key then counts as missing. Default when nothing
    // in the chain has it.
    std::string ReadInheritedString(const std::string& Section, const std::string& Key,
                                    const std::string& Default) const;
    int32_t ReadInheritedInteger(const std::string& Section, const std::string& Key, int32_t Default) const;

private:
    static constexpr uint32_t None = UINT32_MAX;
    // A piece of the text.
    struct TSpan {
        uint32_t At = 0;
        uint32_t Size = 0;
    };
    // The key lines under one section line, and the next such run of the same section.
    struct TRun {
        uint32_t FirstKey = 0;
        uint32_t KeyCount = 0;
        uint32_t Next = None;
    };
    struct TSection {
        TSpan Name;
        uint32_t FirstRun = None;
        // Where its keys stand in FKeysByName, and how many there are.
        uint32_t ByNameAt = 0;
        uint32_t KeyCount = 0;
        uint32_t Parent = None;
        // The section itself and the parents its chain passes: a chain stops before a
        // missing parent and before a section it has passed.
        uint8_t ChainLength = 1;
    };

    std::string_view View(TSpan Span) const { return std::string_view(FText).substr(Span.At, Span.Size); }
    std::string_view KeyName(uint32_t Key) const;
    std::string_view KeyValue(uint32_t Key) const;
    void ReadLines();
    void GatherSections(const std::vector<TSpan>& RunNames);
    void SortKeys();
    void ResolveChains();
    const TSection* Find(std::string_view Section) const;
    // The first value of Key in Section; nothing when it has none.
    std::optional<std::string_view> ValueOf(const TSection& Section, std::string_view Key) const;
    // The first value of Key along Section's chain that Accept takes; nothing when none.
    template <class TAccept>
    std::optional<std::string_view> ReadThroughParents(const std::string& Section, const std::string& Key,
                                                       TAccept Accept) const;

    std::string FText;
    // The trimmed key lines, in file order.
    std::vector<TSpan> FKeys;
    std::vector<TRun> FRuns;
    // In the order first written.
    std::vector<TSection> FSections;
    // Section numbers by name, without case.
    std::vector<uint32_t> FSectionsByName;
    // Each section's key numbers together, by name without case, then as written.
    std::vector<uint32_t> FKeysByName;
};

// The forms an image key's value can take.
enum class TkDescriptorForm : uint8_t {
    Glyph,     // "@": a glyph strip in the master bitmap
    Border,    // "^": a nine-part border image in the master bitmap
    Texture,   // "~": a texture in the master bitmap
    File,      // "!": a file of its own with its counts and type
    Rect,      // "...#(L,T,R,B)(count,mask,border,mode)": a rectangle of the master bitmap
    PlainBmp,  // any other value naming a ".BMP": three states and one mask row
};

struct TkImageDescriptor {
    TkDescriptorForm Form = TkDescriptorForm::Glyph;
    TRect R;               // in the master bitmap; the File and PlainBmp forms use the whole bitmap
    std::string FileName;  // File and PlainBmp forms
    int ImageCount = 1;    // never below 1
    int MaskType = 0;
    int BorderWidth = 0;
    int DrawMode = 0;
    int ImgType = 0;  // 0 border, 1 texture, 2 glyph, 3 glow
    int WL = 0;
    int WT = 0;
    int WR = 0;
    int WB = 0;
    // The margins come from the rectangle once it is known (all four given as 0, or the
    // form gives none).
    bool ComputeMargins = false;
    // The section and key of the record are stored upper-cased.
    bool UpperNames = false;
};

// The image a value describes; nothing when it has none of the forms or a MaskType other
// than 0 or 1. An ImageCount below 1 reads as 1. A column that holds no integer, or a
// value too short for its columns (a "#" value with fewer than four bounds or three
// counts, a "!" value without its words), raises EConvertError.
std::optional<TkImageDescriptor> ParseImageDescriptor(const std::string& Value);

// AUTHOR and DESCRIPTION are never images, nor MASTERBITMAP of GLOBALINFO.
bool IsImageKey(const std::string& Section, const std::string& Key);
// The rectangle is neither empty nor reversed and lies inside a bitmap of that size.
bool DescriptorRectFits(const TRect& R, int Width, int Height);

// Margins from a rectangle when the descriptor asks for them: all four take BorderWidth
// when it is not 0, else the width divided by 3 cells per state and the height by 3 per
// row of picture and masks.
void CompleteMargins(TkImageDescriptor& Image);

// The skin folder Dir resolved against the program's folder AppPath (with its final
// backslash): ".." names AppPath's parent, ".\" or "./" AppPath itself; a path with a
// drive (":") or a double backslash anywhere (a UNC path) stays as it is, any other one is
// taken under AppPath. No final backslash is added.
std::string ResolveSkinDirectory(const std::string& Dir, const std::string& AppPath);
