#include "Components/skins/core/kSkinDescription.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

size_t TkNameHash::operator()(const std::string& Name) const
{
    size_t Hash = 14695981039346656037u;
    for (const char C : Name)
        Hash = (Hash ^ uint8_t(C >= 'a' && C <= 'z' ? C - 32 : C)) * 1099511628211u;
    return Hash;
}

bool TkNameEqual::operator()(const std::string& A, const std::string& B) const
{
    return SameText(A, B);
}

void RaiseParentChainTooLong(const std::string& Section)
{
    throw EIniFileException("Skin section '" + Section + "' has more than " + std::to_string(MaxParentDepth) +
                            " parent sections");
}

void TkSkinDescription::SetText(const std::string& Text)
{
    FSections.clear();
    FIndex.clear();
    TSection* Current = nullptr;
    size_t Start = 0;
    while (Start <= Text.size()) {
        size_t End = Text.find_first_of("\r\n", Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Line = Trim(Text.substr(Start, End - Start));
        Start = End + 1;
        if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n')
            ++Start;
        if (Line.empty() || Line[0] == ';')
            continue;
        if (Line.front() == '[' && Line.back() == ']' && Line.size() >= 2) {
            const std::string Name = Trim(Line.substr(1, Line.size() - 2));
            const auto [Found, Added] = FIndex.emplace(Name, FSections.size());
            if (Added)
                FSections.push_back({Name, {}, {}, {}});
            Current = &FSections[Found->second];
            continue;
        }
        if (!Current)
            continue;
        const size_t Equals = Line.find('=');
        if (Equals == std::string::npos)
            Current->Keys.emplace_back(Line, std::string());
        else
            Current->Keys.emplace_back(TrimRight(Line.substr(0, Equals)), TrimLeft(Line.substr(Equals + 1)));
        Current->KeyIndex.emplace(Current->Keys.back().first, Current->Keys.size() - 1);
    }
    try {
        ResolveChains();
    } catch (...) {
        FSections.clear();
        FIndex.clear();
        throw;
    }
}

void TkSkinDescription::ResolveChains()
{
    // Each section's parent is found once; a chain then follows indexes.
    std::vector<size_t> Parents(FSections.size(), SIZE_MAX);
    for (size_t I = 0; I < FSections.size(); ++I) {
        const std::string* Parent = ValueOf(FSections[I], "PARENTCLASS");
        if (!Parent || Parent->empty() || *Parent == "?")
            continue;
        if (const auto Found = FIndex.find(*Parent); Found != FIndex.end())
            Parents[I] = Found->second;
    }
    // PassedBy[S] is the last section whose chain passed section S.
    std::vector<size_t> PassedBy(FSections.size(), SIZE_MAX);
    for (size_t I = 0; I < FSections.size(); ++I) {
        std::vector<size_t>& Chain = FSections[I].Chain;
        Chain.push_back(I);
        PassedBy[I] = I;
        for (size_t Next = Parents[I]; Next != SIZE_MAX; Next = Parents[Next]) {
            if (PassedBy[Next] == I)
                break;
            PassedBy[Next] = I;
            if (Chain.size() > MaxParentDepth)
                RaiseParentChainTooLong(FSections[I].Name);
            Chain.push_back(Next);
        }
    }
}

const std::string* TkSkinDescription::ValueOf(const TSection& Section, const std::string& Key)
{
    const auto Found = Section.KeyIndex.find(Key);
    return Found == Section.KeyIndex.end() ? nullptr : &Section.Keys[Found->second].second;
}

const TkSkinDescription::TSection* TkSkinDescription::Find(const std::string& Section) const
{
    const auto Found = FIndex.find(Section);
    return Found == FIndex.end() ? nullptr : &FSections[Found->second];
}

std::vector<std::string> TkSkinDescription::SectionNames() const
{
    std::vector<std::string> Names;
    Names.reserve(FSections.size());
    for (const TSection& Each : FSections)
        Names.push_back(Each.Name);
    return Names;
}

const TkSkinDescription::TKeys* TkSkinDescription::Keys(const std::string& Section) const
{
    const TSection* Found = Find(Section);
    return Found ? &Found->Keys : nullptr;
}

std::string TkSkinDescription::ReadString(const std::string& Section, const std::string& Key,
                                          const std::string& Default) const
{
    const TSection* Found = Find(Section);
    const std::string* Value = Found ? ValueOf(*Found, Key) : nullptr;
    return Value ? *Value : Default;
}

int32_t TkSkinDescription::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const
{
    return StrToIntDef(ReadString(Section, Key, std::string()), Default);
}

template <class TAccept>
const std::string* TkSkinDescription::ReadThroughParents(const std::string& Section, const std::string& Key,
                                                         TAccept Accept) const
{
    const TSection* Found = Find(Section);
    if (!Found)
        return nullptr;
    for (const size_t Index : Found->Chain)
        if (const std::string* Value = ValueOf(FSections[Index], Key); Value && Accept(*Value))
            return Value;
    return nullptr;
}

std::string TkSkinDescription::ReadInheritedString(const std::string& Section, const std::string& Key,
                                                   const std::string& Default) const
{
    const std::string* Value = ReadThroughParents(Section, Key, [](const std::string& Text) { return Text != "?"; });
    return Value ? *Value : Default;
}

int32_t TkSkinDescription::ReadInheritedInteger(const std::string& Section, const std::string& Key,
                                                int32_t Default) const
{
    const std::string* Value =
        ReadThroughParents(Section, Key, [](const std::string& Text) { return StrToIntDef(Text, -1) != -1; });
    return Value ? StrToIntDef(*Value, -1) : Default;
}

namespace {
// Columns are 1-based character positions; a value too short for them is a conversion error.
int DescriptorColumns(const std::string& Value, size_t First, size_t Last)
{
    if (Value.size() < Last)
        throw EConvertError("'" + Value + "' is too short for an image descriptor");
    return StrToInt(Value.substr(First - 1, Last - First + 1));
}

TRect DescriptorRect(const std::string& Value)
{
    return {DescriptorColumns(Value, 2, 5), DescriptorColumns(Value, 7, 10), DescriptorColumns(Value, 12, 15),
            DescriptorColumns(Value, 17, 20)};
}

std::vector<std::string> SplitDescriptor(const std::string& Text, const std::string& Delimiters)
{
    std::vector<std::string> Words;
    size_t Start = 0;
    while (Start < Text.size()) {
        const size_t End = std::min(Text.find_first_of(Delimiters, Start), Text.size());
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
    if (Upper.find(".BMP") == std::string::npos && Upper.find(".PNG") == std::string::npos)
        return std::nullopt;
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
    const size_t NameEnd = std::min(Value.find_first_of(" ("), Value.size());
    const std::string Rest = Value.substr(NameEnd);
    std::vector<std::string> Lists;
    if (Rest.find('(') == std::string::npos) {
        Lists = SplitDescriptor(Rest, " ");
    } else {
        for (size_t Open = Rest.find('('); Open != std::string::npos; Open = Rest.find('(', Open + 1)) {
            const size_t Close = std::min(Rest.find(')', Open), Rest.size());
            Lists.push_back(Rest.substr(Open + 1, Close - Open - 1));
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
    switch (Value[0]) {
    case '@':
        Image.Form = TkDescriptorForm::Glyph;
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
        Image.ComputeMargins = Image.WL == 0 && Image.WT == 0 && Image.WR == 0 && Image.WB == 0;
        break;
    case '~':
        Image.Form = TkDescriptorForm::Texture;
        Image.R = DescriptorRect(Value);
        Image.DrawMode = DescriptorColumns(Value, 22, 23);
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
    Image.ImageCount = std::max(Image.ImageCount, 1);
    if (Image.MaskType != 0 && Image.MaskType != 1)
        return std::nullopt;
    return Image;
}

bool IsImageKey(const std::string& Section, const std::string& Key)
{
    if (SameText(Key, "AUTHOR") || SameText(Key, "DESCRIPTION"))
        return false;
    return !(SameText(Section, "GLOBALINFO") && SameText(Key, "MASTERBITMAP"));
}

bool DescriptorRectFits(const TRect& R, int Width, int Height)
{
    return R.Left >= 0 && R.Top >= 0 && R.Left < R.Right && R.Top < R.Bottom && R.Right <= Width && R.Bottom <= Height;
}

void CompleteMargins(TkImageDescriptor& Image)
{
    if (!Image.ComputeMargins)
        return;
    if (Image.BorderWidth != 0) {
        Image.WL = Image.WT = Image.WR = Image.WB = Image.BorderWidth;
        return;
    }
    const int64_t Count = std::max(Image.ImageCount, 1);
    const int64_t Rows = std::max(Image.MaskType, 0) + 1;
    Image.WL = Image.WR = static_cast<int>((static_cast<int64_t>(Image.R.Right) - Image.R.Left) / (3 * Count));
    Image.WT = Image.WB = static_cast<int>((static_cast<int64_t>(Image.R.Bottom) - Image.R.Top) / (3 * Rows));
}

std::string ResolveSkinDirectory(const std::string& Dir, const std::string& AppPath)
{
    if (Dir.compare(0, 2, "..") == 0) {
        std::string Base = AppPath;
        if (!Base.empty())
            Base.pop_back();
        const size_t Slash = Base.find_last_of("\\/");
        Base.erase(Slash == std::string::npos ? 0 : Slash + 1);
        return Base + (Dir.size() > 3 ? Dir.substr(3) : std::string());
    }
    if (Dir.compare(0, 2, ".\\") == 0 || Dir.compare(0, 2, "./") == 0)
        return AppPath + Dir.substr(2);
    if (Dir.find(':') != std::string::npos || Dir.compare(0, 2, "\\\\") == 0)
        return Dir;
    return AppPath + Dir;
}
