/*
 * Indexes an INI-like skin description in place and parses its image descriptor strings. SetText
 * keeps the text and builds arrays of spans and numbers into it in a fixed order: line runs, then
 * sections merged by name, then each section's keys sorted by name, then measured PARENTCLASS
 * chains. Lookups binary-search those sorted arrays with ASCII case-insensitive comparison, and
 * inherited reads walk a chain no further than its measured length. Descriptor parsing picks a
 * form by the value's first character or its contents and reads fixed columns or word lists;
 * margins and a skin folder path are derived beside it.
 */
#include "Components/skins/core/kSkinDescription.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

namespace {
bool Blank(char C)
{
    // The cast keeps bytes 128 and above, negative as signed char, from counting as blank; tabs,
    // control bytes and spaces all do.
    return static_cast<uint8_t>(C) <= ' ';
}

char Upper(char C)
{
    // Only ASCII letters fold; other bytes compare as they are.
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C;
}

// Names compared without ASCII case, as SameText compares them.
int CompareNames(std::string_view A, std::string_view B)
{
    // Bytes of the common prefix are compared after folding; when the prefix matches, the shorter
    // name sorts first, so "ab" comes before "abc".
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        const auto CA = static_cast<uint8_t>(Upper(A[I]));
        const auto CB = static_cast<uint8_t>(Upper(B[I]));
        if (CA != CB)
            return CA - CB;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

bool SameName(std::string_view A, std::string_view B)
{
    // Unequal sizes are rejected before any byte is compared.
    return A.size() == B.size() && CompareNames(A, B) == 0;
}

// Start and end of Text[Start, End) without blanks at either end.
std::pair<size_t, size_t> Trimmed(std::string_view Text, size_t Start, size_t End)
{
    // An all-blank piece leaves Start at End, giving an empty span at its end.
    while (Start < End && Blank(Text[Start]))
        ++Start;
    while (End > Start && Blank(Text[End - 1]))
        --End;
    return {Start, End};
}
}  // namespace

void RaiseParentChainTooLong(const std::string& Section)
{
    throw EIniFileException("Skin section '" + Section + "' has more than " + std::to_string(MaxParentDepth) +
                            " parent sections");
}

void RaiseDescriptionTooLarge()
{
    throw EIniFileException("Skin description is larger than " + std::to_string(MaxDescriptionSize) + " bytes");
}

void TkSkinDescription::SetText(std::string Text)
{
    *this = TkSkinDescription();
    if (Text.size() > MaxDescriptionSize)
        RaiseDescriptionTooLarge();
    FText = std::move(Text);
    try {
        // The order matters: SortKeys needs the sections GatherSections made, and ResolveChains
        // reads PARENTCLASS through that sorted key index.
        ReadLines();
        SortKeys();
        ResolveChains();
    } catch (...) {
        *this = TkSkinDescription();
        throw;
    }
}

namespace {
// Visit(First, Last) for each trimmed line of Text that is neither empty nor a comment.
template <class TVisit>
void ForEachLine(std::string_view Text, TVisit Visit)
{
    size_t Start = 0;
    // The <= lets a last line with no break after it be visited; a text ending in a break, or an
    // empty text, visits one empty piece that is skipped.
    while (Start <= Text.size()) {
        const size_t End = std::min(Text.find_first_of("\r\n", Start), Text.size());
        const auto [First, Last] = Trimmed(Text, Start, End);
        Start = End + 1;
        // A CR LF pair counts as one break, so its LF is not read as an empty line of its own; a
        // lone CR or LF also ends a line.
        if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n')
            ++Start;
        // Comments are recognised after trimming, so an indented ";" line is skipped too.
        if (First != Last && Text[First] != ';')
            Visit(First, Last);
    }
}

bool IsSectionLine(std::string_view Text, size_t First, size_t Last)
{
    // The length of at least 2 keeps First + 1 no greater than Last - 1 for the name trim in
    // ReadLines; "[]" gives an empty name.
    return Text[First] == '[' && Text[Last - 1] == ']' && Last - First >= 2;
}
}  // namespace

void TkSkinDescription::ReadLines()
{
    const std::string_view Text(FText);
    // Counted first, so that nothing is held twice while it grows.
    size_t Sections = 0;
    size_t Keys = 0;
    // This pass only counts, so each vector is sized once; key lines before the first section are
    // not counted, as the second pass drops them.
    ForEachLine(Text, [&](size_t First, size_t Last) {
        if (IsSectionLine(Text, First, Last))
            ++Sections;
        else if (Sections > 0)
            ++Keys;
    });
    FRuns.reserve(Sections);
    FKeys.reserve(Keys);
    // The name each section line gives, one for each run.
    std::vector<TSpan> RunNames;
    RunNames.reserve(Sections);
    ForEachLine(Text, [&](size_t First, size_t Last) {
        if (IsSectionLine(Text, First, Last)) {
            const auto [NameFirst, NameLast] = Trimmed(Text, First + 1, Last - 1);
            // The name is trimmed inside the brackets, so "[ Edit ]" names "Edit";
            // MaxDescriptionSize keeps every offset within uint32_t.
            RunNames.push_back({uint32_t(NameFirst), uint32_t(NameLast - NameFirst)});
            // Each run starts at the current key count, so the runs cut FKeys into consecutive
            // pieces in file order.
            FRuns.push_back({uint32_t(FKeys.size()), 0, None});
        } else if (!FRuns.empty()) {
            FKeys.push_back({uint32_t(First), uint32_t(Last - First)});
            ++FRuns.back().KeyCount;
        }
    });
    GatherSections(RunNames);
}

// A section is made by its first run; the later runs of the same name follow it.
void TkSkinDescription::GatherSections(const std::vector<TSpan>& RunNames)
{
    std::vector<uint32_t> ByName(FRuns.size());
    for (uint32_t I = 0; I < ByName.size(); ++I)
        ByName[I] = I;
    // The stable sort keeps runs of equal names in file order, so the first-written run of each
    // name leads its group.
    std::stable_sort(ByName.begin(), ByName.end(),
                     [&](uint32_t A, uint32_t B) { return CompareNames(View(RunNames[A]), View(RunNames[B])) < 0; });
    // A run leads when its name differs from the one sorted before it.
    const auto Leads = [&](size_t I) {
        return I == 0 || !SameName(View(RunNames[ByName[I - 1]]), View(RunNames[ByName[I]]));
    };
    // Each run's first run of the same name; a first run's section once it is made.
    std::vector<uint32_t> SectionOf(FRuns.size());
    size_t Sections = 0;
    for (size_t I = 0; I < ByName.size(); ++I) {
        if (Leads(I)) {
            SectionOf[ByName[I]] = ByName[I];
            ++Sections;
            continue;
        }
        // Each later run is linked from the one before it, so a section's runs form a list in file
        // order. Example: runs 0 "EDIT", 2 "edit" and 5 "Edit" sort as 0, 2, 5; run 0 leads, 0
        // links to 2, 2 to 5, and all map to 0.
        SectionOf[ByName[I]] = SectionOf[ByName[I - 1]];
        FRuns[ByName[I - 1]].Next = ByName[I];
    }
    FSections.reserve(Sections);
    // Walking runs in file order numbers sections in the order first written; a leading run's
    // entry is overwritten with its section number, and the other entries are not read again.
    for (uint32_t Run = 0; Run < FRuns.size(); ++Run)
        if (SectionOf[Run] == Run) {
            SectionOf[Run] = uint32_t(FSections.size());
            FSections.push_back({RunNames[Run], Run});
        }
    FSectionsByName.reserve(Sections);
    // One section number per name group, so FSectionsByName is sorted by name for Find.
    for (size_t I = 0; I < ByName.size(); ++I)
        if (Leads(I))
            FSectionsByName.push_back(SectionOf[ByName[I]]);
}

void TkSkinDescription::SortKeys()
{
    // Each key lies in exactly one run of one section, so the total is FKeys.size().
    FKeysByName.reserve(FKeys.size());
    for (TSection& Section : FSections) {
        Section.ByNameAt = uint32_t(FKeysByName.size());
        // The keys of all the section's runs are gathered in file order before sorting.
        for (uint32_t Run = Section.FirstRun; Run != None; Run = FRuns[Run].Next)
            for (uint32_t Key = 0; Key < FRuns[Run].KeyCount; ++Key)
                FKeysByName.push_back(FRuns[Run].FirstKey + Key);
        Section.KeyCount = uint32_t(FKeysByName.size()) - Section.ByNameAt;
        // Only this section's slice is sorted, and stability keeps a duplicate key's first-written
        // line first, where ValueOf's lower_bound lands.
        std::stable_sort(FKeysByName.begin() + Section.ByNameAt, FKeysByName.end(),
                         [this](uint32_t A, uint32_t B) { return CompareNames(KeyName(A), KeyName(B)) < 0; });
    }
}

void TkSkinDescription::ResolveChains()
{
    for (TSection& Section : FSections) {
        // ValueOf reads only the section's own keys; an empty value, "?" or a name that Find does
        // not know leaves the section without a parent.
        const std::optional<std::string_view> Parent = ValueOf(Section, "PARENTCLASS");
        if (!Parent || Parent->empty() || *Parent == "?")
            continue;
        if (const TSection* Found = Find(*Parent))
            Section.Parent = uint32_t(Found - FSections.data());
    }
    // PassedBy[S] is the last section whose chain passed section S.
    std::vector<uint32_t> PassedBy(FSections.size(), None);
    for (uint32_t I = 0; I < FSections.size(); ++I) {
        TSection& Section = FSections[I];
        PassedBy[I] = I;
        // The walk stops at a missing parent or at a section already marked in this walk, which
        // ends a cycle. Example: for A with A to B to A, B is marked and counted (length 2), then
        // A carries its own mark and the walk stops.
        for (uint32_t Next = Section.Parent; Next != None; Next = FSections[Next].Parent) {
            if (PassedBy[Next] == I)
                break;
            PassedBy[Next] = I;
            // Checking before the increment keeps ChainLength at most MaxParentDepth + 1, within
            // uint8_t; passing one parent more raises.
            if (Section.ChainLength > MaxParentDepth)
                RaiseParentChainTooLong(std::string(View(Section.Name)));
            ++Section.ChainLength;
        }
    }
}

std::string_view TkSkinDescription::KeyName(uint32_t Key) const
{
    const std::string_view Line = View(FKeys[Key]);
    // A line without "=" is all name; min turns npos into the line's end.
    const size_t Equals = std::min(Line.find('='), Line.size());
    const auto [First, Last] = Trimmed(Line, 0, Equals);
    return Line.substr(First, Last - First);
}

std::string_view TkSkinDescription::KeyValue(uint32_t Key) const
{
    const std::string_view Line = View(FKeys[Key]);
    const size_t Equals = Line.find('=');
    // No "=" gives an empty value, which still counts as present.
    if (Equals == std::string_view::npos)
        return {};
    const auto [First, Last] = Trimmed(Line, Equals + 1, Line.size());
    return Line.substr(First, Last - First);
}

std::optional<std::string_view> TkSkinDescription::ValueOf(const TSection& Section, std::string_view Key) const
{
    const auto Begin = FKeysByName.begin() + Section.ByNameAt;
    const auto End = Begin + Section.KeyCount;
    // This relies on SortKeys having sorted the slice with the same comparison.
    const auto Found = std::lower_bound(Begin, End, Key, [this](uint32_t Each, std::string_view Name) {
        return CompareNames(KeyName(Each), Name) < 0;
    });
    // lower_bound finds the first name not below Key; SameName confirms it is Key itself.
    if (Found == End || !SameName(KeyName(*Found), Key))
        return std::nullopt;
    return KeyValue(*Found);
}

const TkSkinDescription::TSection* TkSkinDescription::Find(std::string_view Section) const
{
    const auto Found = std::lower_bound(FSectionsByName.begin(), FSectionsByName.end(), Section,
                                        [this](uint32_t Each, std::string_view Name) {
                                            return CompareNames(View(FSections[Each].Name), Name) < 0;
                                        });
    if (Found == FSectionsByName.end() || !SameName(View(FSections[*Found].Name), Section))
        return nullptr;
    return &FSections[*Found];
}

std::vector<std::string> TkSkinDescription::SectionNames() const
{
    std::vector<std::string> Names;
    Names.reserve(FSections.size());
    for (const TSection& Each : FSections)
        Names.emplace_back(View(Each.Name));
    return Names;
}

void TkSkinDescription::ForEachKey(const std::string& Section,
                                   const std::function<void(std::string_view Key, std::string_view Value)>& Visit) const
{
    const TSection* Found = Find(Section);
    if (!Found)
        return;
    // Runs are followed in file order and each run's keys by index, so duplicate keys come out as
    // written, unlike in the name-sorted index.
    for (uint32_t Run = Found->FirstRun; Run != None; Run = FRuns[Run].Next)
        for (uint32_t Key = FRuns[Run].FirstKey; Key < FRuns[Run].FirstKey + FRuns[Run].KeyCount; ++Key)
            Visit(KeyName(Key), KeyValue(Key));
}

std::string TkSkinDescription::ReadString(const std::string& Section, const std::string& Key,
                                          const std::string& Default) const
{
    const TSection* Found = Find(Section);
    // A missing section and a missing key both give Default.
    const std::optional<std::string_view> Value = Found ? ValueOf(*Found, Key) : std::nullopt;
    return Value ? std::string(*Value) : Default;
}

int32_t TkSkinDescription::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const
{
    // A missing key reaches StrToIntDef as an empty string and reads as Default.
    return StrToIntDef(ReadString(Section, Key, std::string()), Default);
}

template <class TAccept>
std::optional<std::string_view> TkSkinDescription::ReadThroughParents(const std::string& Section,
                                                                      const std::string& Key, TAccept Accept) const
{
    const TSection* Found = Find(Section);
    if (!Found)
        return std::nullopt;
    const TSection* Each = Found;
    // At most ChainLength sections are looked at, the count ResolveChains measured, so a cycle
    // ends once each of its sections has been seen.
    for (uint8_t Step = 0; Step < Found->ChainLength; ++Step) {
        if (const std::optional<std::string_view> Value = ValueOf(*Each, Key); Value && Accept(std::string(*Value)))
            return Value;
        if (Each->Parent != None)
            Each = &FSections[Each->Parent];
    }
    return std::nullopt;
}

std::string TkSkinDescription::ReadInheritedString(const std::string& Section, const std::string& Key,
                                                   const std::string& Default) const
{
    // A "?" value counts as missing, so the parent's value shows through.
    const auto Value = ReadThroughParents(Section, Key, [](const std::string& Text) { return Text != "?"; });
    return Value ? std::string(*Value) : Default;
}

int32_t TkSkinDescription::ReadInheritedInteger(const std::string& Section, const std::string& Key,
                                                int32_t Default) const
{
    const auto Value =
        ReadThroughParents(Section, Key, [](const std::string& Text) { return StrToIntDef(Text, -1) != -1; });
    return Value ? StrToIntDef(std::string(*Value), -1) : Default;
}

namespace {
// Columns are 1-based character positions; a value too short for them is a conversion error.
int DescriptorColumns(const std::string& Value, size_t First, size_t Last)
{
    // The value must reach column Last; the "@" form, for example, needs at least 24 characters.
    if (Value.size() < Last)
        throw EConvertError("'" + Value + "' is too short for an image descriptor");
    // Column First is index First - 1, so columns 2 to 5 take Value[1..4].
    return StrToInt(Value.substr(First - 1, Last - First + 1));
}

TRect DescriptorRect(const std::string& Value)
{
    // Four 4-character columns with one separating character between each.
    return {DescriptorColumns(Value, 2, 5), DescriptorColumns(Value, 7, 10), DescriptorColumns(Value, 12, 15),
            DescriptorColumns(Value, 17, 20)};
}

std::vector<std::string> SplitDescriptor(const std::string& Text, const std::string& Delimiters)
{
    std::vector<std::string> Words;
    size_t Start = 0;
    while (Start < Text.size()) {
        const size_t End = std::min(Text.find_first_of(Delimiters, Start), Text.size());
        // Runs of delimiters give no empty words: "a!!b" splits into "a" and "b", and a leading
        // "!" none.
        if (End > Start)
            Words.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Words;
}

std::optional<TkImageDescriptor> ParseFileDescriptor(const std::string& Value)
{
    const std::vector<std::string> Words = SplitDescriptor(Value, "!");
    if (Words.empty())
        return std::nullopt;
    const std::string Upper = UpperCase(Words[0]);
    // The first word must name ".BMP" or ".PNG" anywhere in it, without case.
    if (Upper.find(".BMP") == std::string::npos && Upper.find(".PNG") == std::string::npos)
        return std::nullopt;
    // A missing word is read as an empty string, which StrToInt does not take.
    auto Word = [&](size_t Index) { return StrToInt(Index < Words.size() ? Words[Index] : std::string()); };
    TkImageDescriptor Image;
    Image.Form = TkDescriptorForm::File;
    Image.FileName = Words[0];
    Image.ImageCount = Word(1);
    Image.MaskType = Word(2);
    Image.ImgType = Word(3);
    // No painter knows another type: such a value gives no image, as one of no form.
    if (Image.ImgType < 0 || Image.ImgType > 3)
        return std::nullopt;
    Image.DrawMode = 4;
    // A fifth word means margins are given; then words 5 to 7 must be present too.
    if (Words.size() > 4) {
        Image.WL = Word(4);
        Image.WT = Word(5);
        Image.WR = Word(6);
        Image.WB = Word(7);
    } else {
        Image.ComputeMargins = true;
    }
    return Image;
}

// "NAME#(Left,Top,Right,Bottom)(ImageCount,MaskType,BorderWidth[,DrawMode])": the lists
// are the parenthesised groups, or without parentheses the words after the name.
std::optional<TkImageDescriptor> ParseRectDescriptor(const std::string& Value)
{
    // The name ends at the first space or "(".
    const size_t NameEnd = std::min(Value.find_first_of(" ("), Value.size());
    const std::string Rest = Value.substr(NameEnd);
    std::vector<std::string> Lists;
    if (Rest.find('(') == std::string::npos) {
        Lists = SplitDescriptor(Rest, " ");
    } else {
        // A group with no ")" takes the rest of the value and ends the loop.
        for (size_t Open = Rest.find('('); Open != std::string::npos; Open = Rest.find('(', Open + 1)) {
            const size_t Close = std::min(Rest.find(')', Open), Rest.size());
            Lists.push_back(Rest.substr(Open + 1, Close - Open - 1));
            // Searching on from the ")" keeps a "(" inside a group from starting another.
            Open = Close;
            if (Open == Rest.size())
                break;
        }
    }
    if (Lists.empty())
        return std::nullopt;
    // Cut short like a value of the other forms too short for its columns.
    const std::vector<std::string> Bounds = SplitDescriptor(Lists[0], ", ");
    const std::vector<std::string> Counts =
        Lists.size() < 2 ? std::vector<std::string>() : SplitDescriptor(Lists[1], ", ");
    if (Bounds.size() < 4 || Counts.size() < 3)
        throw EConvertError("'" + Value + "' is too short for an image descriptor");
    TkImageDescriptor Image;
    Image.Form = TkDescriptorForm::Rect;
    Image.R = {StrToInt(Bounds[0]), StrToInt(Bounds[1]), StrToInt(Bounds[2]), StrToInt(Bounds[3])};
    Image.ImageCount = std::max(StrToInt(Counts[0]), 1);
    Image.MaskType = std::max(StrToInt(Counts[1]), 0);
    Image.BorderWidth = std::max(StrToInt(Counts[2]), 0);
    Image.DrawMode = Counts.size() > 3 ? StrToInt(Counts[3]) : 1;
    Image.ComputeMargins = true;
    Image.UpperNames = true;
    return Image;
}
}  // namespace

std::optional<TkImageDescriptor> ParseImageDescriptor(const std::string& Value)
{
    if (Value.empty())
        return std::nullopt;
    TkImageDescriptor Image;
    std::optional<TkImageDescriptor> Parsed;
    // The first character picks the form; other values are told apart by "#" or a ".BMP" name.
    switch (Value[0]) {
    case '@':
        Image.Form = TkDescriptorForm::Glyph;
        // Example: "@0000 0000 0048 0016 3 1" gives rectangle columns 0, 0, 48, 16, three images
        // and one mask row.
        Image.R = DescriptorRect(Value);
        Image.ImageCount = DescriptorColumns(Value, 22, 22);
        Image.MaskType = DescriptorColumns(Value, 24, 24);
        Image.ImgType = 2;
        break;
    case '^':
        Image.Form = TkDescriptorForm::Border;
        Image.R = DescriptorRect(Value);
        Image.WL = DescriptorColumns(Value, 22, 25);
        Image.WT = DescriptorColumns(Value, 27, 30);
        Image.WR = DescriptorColumns(Value, 32, 35);
        Image.WB = DescriptorColumns(Value, 37, 40);
        Image.ImageCount = DescriptorColumns(Value, 42, 42);
        Image.MaskType = DescriptorColumns(Value, 44, 44);
        Image.DrawMode = DescriptorColumns(Value, 46, 46);
        Image.BorderWidth = DescriptorColumns(Value, 48, 48);
        // Margins are derived only when all four given margins are 0.
        Image.ComputeMargins = Image.WL == 0 && Image.WT == 0 && Image.WR == 0 && Image.WB == 0;
        break;
    case '~':
        Image.Form = TkDescriptorForm::Texture;
        Image.R = DescriptorRect(Value);
        Image.DrawMode = DescriptorColumns(Value, 22, 23);
        // The mask column is optional: a value shorter than 25 characters takes 0.
        Image.MaskType = Value.size() >= 25 ? DescriptorColumns(Value, 25, 25) : 0;
        Image.ImgType = 1;
        break;
    case '!':
        Parsed = ParseFileDescriptor(Value);
        if (!Parsed)
            return std::nullopt;
        Image = *Parsed;
        break;
    default:
        if (Value.find('#') != std::string::npos) {
            // A lone "#" gives no image.
            Parsed = Value == "#" ? std::nullopt : ParseRectDescriptor(Value);
            if (!Parsed)
                return std::nullopt;
            Image = *Parsed;
            break;
        }
        if (UpperCase(Value).find(".BMP") == std::string::npos)
            return std::nullopt;
        Image.Form = TkDescriptorForm::PlainBmp;
        Image.FileName = Value;
        Image.ImageCount = 3;
        Image.MaskType = 1;
        Image.ComputeMargins = true;
        Image.UpperNames = true;
        break;
    }
    // This applies to every form; the "#" form has already clamped its count.
    Image.ImageCount = std::max(Image.ImageCount, 1);
    // The painters know a picture with no mask row or with one; another count would send
    // them past the image, so it gives no image, as a value of no form does.
    if (Image.MaskType != 0 && Image.MaskType != 1)
        return std::nullopt;
    return Image;
}

bool IsImageKey(const std::string& Section, const std::string& Key)
{
    // Free texts: an author's "#" or ".bmp" would otherwise be read as an image and a
    // text like "Skin #2" would end the load with the conversion error.
    if (SameText(Key, "AUTHOR") || SameText(Key, "DESCRIPTION"))
        return false;
    return !(SameText(Section, "GLOBALINFO") && SameText(Key, "MASTERBITMAP"));
}

bool DescriptorRectFits(const TRect& R, int Width, int Height)
{
    // Right and Bottom may equal Width and Height, so a rectangle reaching the bitmap's edge fits.
    return R.Left >= 0 && R.Top >= 0 && R.Left < R.Right && R.Top < R.Bottom && R.Right <= Width && R.Bottom <= Height;
}

void CompleteMargins(TkImageDescriptor& Image)
{
    if (!Image.ComputeMargins)
        return;
    if (Image.BorderWidth != 0) {
        // A nonzero BorderWidth overrides the derived margins on all four sides.
        Image.WL = Image.WT = Image.WR = Image.WB = Image.BorderWidth;
        return;
    }
    const int64_t Count = std::max(Image.ImageCount, 1);
    const int64_t Rows = std::max(Image.MaskType, 0) + 1;
    // Example: a 90 by 40 rectangle with ImageCount 3 and MaskType 1 gives WL = WR = 90 / 9 = 10
    // and WT = WB = 40 / 6 = 6; 64-bit arithmetic keeps the difference and 3 * Count from
    // overflowing int.
    Image.WL = Image.WR = static_cast<int>((static_cast<int64_t>(Image.R.Right) - Image.R.Left) / (3 * Count));
    Image.WT = Image.WB = static_cast<int>((static_cast<int64_t>(Image.R.Bottom) - Image.R.Top) / (3 * Rows));
}

std::string ResolveSkinDirectory(const std::string& Dir, const std::string& AppPath)
{
    if (Dir.compare(0, 2, "..") == 0) {
        // Dropping AppPath's final separator and cutting after the previous one leaves its parent.
        // Example: "C:\App\Bin\" with "..\Skins" gives "C:\App\Skins".
        std::string Base = AppPath;
        if (!Base.empty())
            Base.pop_back();
        const size_t Slash = Base.find_last_of("\\/");
        Base.erase(Slash == std::string::npos ? 0 : Slash + 1);
        return Base + (Dir.size() > 3 ? Dir.substr(3) : std::string());
    }
    if (Dir.compare(0, 2, ".\\") == 0 || Dir.compare(0, 2, "./") == 0)
        return AppPath + Dir.substr(2);
    if (Dir.find(':') != std::string::npos || Dir.find("\\\\") != std::string::npos)
        return Dir;
    // AppPath already ends in its separator, so nothing is inserted between.
    return AppPath + Dir;
}
