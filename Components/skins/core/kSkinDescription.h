// A skin's description ("Options.dat") held in memory, and the parsing of its image
// descriptors. Window-free: the skin manager fills its arrays from it, and the native
// fuzz build feeds it outside text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Types.h"

// The most parent sections one section's PARENTCLASS chain may pass through; a real skin's
// chains are two or three long.
constexpr size_t MaxParentDepth = 64;
// Raises EIniFileException "Skin section '<Section>' has more than 64 parent sections".
[[noreturn]] void RaiseParentChainTooLong(const std::string& Section);

// Names hashed and compared without ASCII case, without making an upper-cased copy.
struct TkNameHash {
    size_t operator()(const std::string& Name) const;
};
struct TkNameEqual {
    bool operator()(const std::string& A, const std::string& B) const;
};
using TkNameIndex = std::unordered_map<std::string, size_t, TkNameHash, TkNameEqual>;

// Sections in file order, keys in the order written. Section and key names are matched
// without ASCII case; a section written twice is one section, and of a key written twice
// the first value counts. Lines are trimmed; empty lines, lines starting with ";" and
// lines before the first section are skipped; a line without "=" is a key with an empty
// value.
class TkSkinDescription {
public:
    using TKeys = std::vector<std::pair<std::string, std::string>>;

    // Each section's PARENTCLASS chain is followed once here; a chain longer than
    // MaxParentDepth raises (see RaiseParentChainTooLong) and leaves no sections.
    void SetText(const std::string& Text);

    // The section names as first written.
    std::vector<std::string> SectionNames() const;
    // The keys and values of a section; nil when the section is missing.
    const TKeys* Keys(const std::string& Section) const;
    bool SectionExists(const std::string& Section) const { return Keys(Section) != nullptr; }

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
    struct TSection {
        std::string Name;
        TKeys Keys;
        // A key's first entry in Keys.
        TkNameIndex KeyIndex;
        // The section itself, then its parents nearest first; a chain stops before a missing
        // parent and before a section it has passed.
        std::vector<size_t> Chain;
    };
    const TSection* Find(const std::string& Section) const;
    // The first value of Key in Section; nil when it has none.
    static const std::string* ValueOf(const TSection& Section, const std::string& Key);
    void ResolveChains();
    // The first value of Key along Section's chain that Accept takes; nil when none.
    template <class TAccept>
    const std::string* ReadThroughParents(const std::string& Section, const std::string& Key, TAccept Accept) const;

    std::vector<TSection> FSections;
    // A name's section.
    TkNameIndex FIndex;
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
// drive (":") or a UNC path (a leading double backslash) stays as it is, any other one is
// taken under AppPath. No final backslash is added.
std::string ResolveSkinDirectory(const std::string& Dir, const std::string& AppPath);
