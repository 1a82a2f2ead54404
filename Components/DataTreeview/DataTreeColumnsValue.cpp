// The tree's form-stream property "Columns": the header's columns as a collection value in
// the kinds of value a form stream holds (platform/core/FormValues.h):
//
//   vaCollection; per column vaList, a name and a value for each stored property, then an
//   empty name; after the last column vaNull
//
// Names are short texts (a length byte, then the characters); enumerations are vaIdent
// with the value's name, sets vaSet with the element names, colours their name when they
// have one and otherwise an integer. A reader takes, before a column's list, the order
// number an item may carry.
#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "platform/core/Colors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormValues.h"
#include "platform/core/Streams.h"

namespace {

[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

// --- the table of the published properties ---

using TValue = std::variant<int32_t, std::wstring>;

enum class TKind : uint8_t { Integer, Ident, Set, Colour, Text };

constexpr const char* AlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* BiDiModeNames[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                         "bdRightToLeftReadingOnly"};
constexpr const char* LayoutNames[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"};
constexpr const char* StyleNames[] = {"nsText", "nsOwnerDraw"};
constexpr const char* OptionNames[] = {"coAllowClick",     "coDraggable",   "coEnabled",
                                       "coParentBidiMode", "coParentColor", "coResizable",
                                       "coShowDropMark",   "coVisible",     "coAutoSpring"};

int32_t Int(const TValue& Value)
{
    return std::get<int32_t>(Value);
}

struct TColumnProperty {
    const char* Name;
    TKind Kind;
    std::span<const char* const> Names;  // an enumeration's values or a set's elements, by ordinal
    bool (*Stored)(const TDataTreeColumn& Column);
    TValue (*Get)(const TDataTreeColumn& Column);
    // Nil for the position, which the reader gives once every column exists.
    void (*Set)(TDataTreeColumn& Column, const TValue& Value);
};

// An integer property read and set through the column's own getter and setter, stored
// when it is not Default.
template <auto Getter, auto Setter, int32_t Default>
constexpr TColumnProperty IntegerProperty(const char* Name)
{
    return {Name,
            TKind::Integer,
            {},
            [](const TDataTreeColumn& C) { return (C.*Getter)() != Default; },
            [](const TDataTreeColumn& C) -> TValue { return static_cast<int32_t>((C.*Getter)()); },
            [](TDataTreeColumn& C, const TValue& V) { (C.*Setter)(Int(V)); }};
}

// Written in this order and applied in it, whatever the order of a value read: the options
// before the settings that take their parent flags off, the limits before the width.
const TColumnProperty Properties[] = {
    {"Options", TKind::Set, OptionNames, [](const TDataTreeColumn& C) { return C.Options() != DefaultColumnOptions; },
     [](const TDataTreeColumn& C) -> TValue { return static_cast<int32_t>(C.Options().Bits()); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetOptions(TDTColumnOptions::FromBits(Int(V))); }},
    {"MinWidth",
     TKind::Integer,
     {},
     [](const TDataTreeColumn& C) { return C.MinWidth() != 10; },
     [](const TDataTreeColumn& C) -> TValue { return C.MinWidth(); },
     [](TDataTreeColumn& C, const TValue& V) {
         // A minimum above the present maximum raises it first; the maximum read follows.
         if (Int(V) > C.MaxWidth())
             C.SetMaxWidth(Int(V));
         C.SetMinWidth(Int(V));
     }},
    IntegerProperty<&TDataTreeColumn::MaxWidth, &TDataTreeColumn::SetMaxWidth, 10000>("MaxWidth"),
    IntegerProperty<&TDataTreeColumn::Width, &TDataTreeColumn::SetWidth, 50>("Width"),
    {"Position",
     TKind::Integer,
     {},
     [](const TDataTreeColumn&) { return true; },
     [](const TDataTreeColumn& C) -> TValue { return static_cast<int32_t>(C.Position()); },
     nullptr},
    {"Style", TKind::Ident, StyleNames, [](const TDataTreeColumn& C) { return C.Style() != nsText; },
     [](const TDataTreeColumn& C) -> TValue { return C.Style(); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetStyle(static_cast<TDataTreeColumnStyle>(Int(V))); }},
    IntegerProperty<&TDataTreeColumn::ImageIndex, &TDataTreeColumn::SetImageIndex, -1>("ImageIndex"),
    {"BiDiMode", TKind::Ident, BiDiModeNames,
     [](const TDataTreeColumn& C) { return !C.Options().Contains(coParentBidiMode); },
     [](const TDataTreeColumn& C) -> TValue { return C.BiDiMode(); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetBiDiMode(static_cast<TBiDiMode>(Int(V))); }},
    {"Layout", TKind::Ident, LayoutNames,
     [](const TDataTreeColumn& C) { return C.Layout() != TDTHeaderColumnLayout::blGlyphLeft; },
     [](const TDataTreeColumn& C) -> TValue { return static_cast<int32_t>(C.Layout()); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetLayout(static_cast<TDTHeaderColumnLayout>(Int(V))); }},
    IntegerProperty<&TDataTreeColumn::Margin, &TDataTreeColumn::SetMargin, 4>("Margin"),
    IntegerProperty<&TDataTreeColumn::Spacing, &TDataTreeColumn::SetSpacing, 4>("Spacing"),
    IntegerProperty<&TDataTreeColumn::Tag, &TDataTreeColumn::SetTag, 0>("Tag"),
    {"Alignment", TKind::Ident, AlignmentNames, [](const TDataTreeColumn& C) { return C.Alignment() != taLeftJustify; },
     [](const TDataTreeColumn& C) -> TValue { return C.Alignment(); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetAlignment(static_cast<TAlignment>(Int(V))); }},
    {"Color",
     TKind::Colour,
     {},
     [](const TDataTreeColumn& C) { return !C.Options().Contains(coParentColor); },
     [](const TDataTreeColumn& C) -> TValue { return C.Color(); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetColor(Int(V)); }},
    {"WideText",
     TKind::Text,
     {},
     [](const TDataTreeColumn& C) { return C.StoresWideText(); },
     [](const TDataTreeColumn& C) -> TValue { return C.Text(); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetText(std::get<std::wstring>(V)); }},
    {"WideHint",
     TKind::Text,
     {},
     [](const TDataTreeColumn& C) { return C.StoresWideHint(); },
     [](const TDataTreeColumn& C) -> TValue { return C.Hint(); },
     [](TDataTreeColumn& C, const TValue& V) { C.SetHint(std::get<std::wstring>(V)); }},
};
constexpr size_t PropertyCount = std::size(Properties);

// The place of a property in the table; PropertyCount for a name of none.
size_t PropertyIndex(std::string_view Name)
{
    const auto* Found = std::find_if(std::begin(Properties), std::end(Properties),
                                     [&](const TColumnProperty& P) { return Name == P.Name; });
    return static_cast<size_t>(Found - std::begin(Properties));
}

void WriteValue(TStream* Stream, const TColumnProperty& Property, const TValue& Value)
{
    switch (Property.Kind) {
    case TKind::Integer: WriteIntegerValue(Stream, Int(Value)); return;
    case TKind::Ident: WriteIdentValue(Stream, Property.Names[static_cast<size_t>(Int(Value))]); return;
    case TKind::Set: {
        std::vector<std::string> Names;
        for (size_t Bit = 0; Bit < Property.Names.size(); ++Bit)
            if (static_cast<uint32_t>(Int(Value)) & (1u << Bit))
                Names.push_back(Property.Names[Bit]);
        WriteSetValue(Stream, Names);
        return;
    }
    case TKind::Colour:
        if (const std::optional<std::string> Name = ColorToIdent(Int(Value)))
            WriteIdentValue(Stream, *Name);
        else
            WriteIntegerValue(Stream, Int(Value));
        return;
    case TKind::Text: WriteWideStringValue(Stream, std::get<std::wstring>(Value)); return;
    }
}

int32_t OrdinalOf(const TColumnProperty& Property, const std::string& Name)
{
    const auto Found = std::find(Property.Names.begin(), Property.Names.end(), Name);
    return static_cast<int32_t>(Found - Property.Names.begin());
}

TValue ReadValue(TStream* Stream, const TColumnProperty& Property)
{
    switch (Property.Kind) {
    case TKind::Integer: return ReadIntegerValue(Stream);
    case TKind::Ident: {
        const int32_t Ordinal = OrdinalOf(Property, ReadIdentValue(Stream));
        if (static_cast<size_t>(Ordinal) == Property.Names.size())
            InvalidValue();
        return Ordinal;
    }
    case TKind::Set: {
        const std::optional<std::vector<std::string>> Names = ReadSetValue(Stream);
        if (!Names)
            InvalidValue();
        // An element of no option is passed over; the others keep their meaning.
        uint32_t Bits = 0;
        for (const std::string& Name : *Names)
            if (const size_t Bit = static_cast<size_t>(OrdinalOf(Property, Name)); Bit < Property.Names.size())
                Bits |= 1u << Bit;
        return static_cast<int32_t>(Bits);
    }
    case TKind::Colour: {
        if (PeekFormValueKind(Stream) != vaIdent)
            return ReadIntegerValue(Stream);
        const std::optional<TColor> Color = IdentToColor(ReadIdentValue(Stream));
        if (!Color)
            InvalidValue();
        return *Color;
    }
    case TKind::Text: return ReadWideStringValue(Stream);
    }
    InvalidValue();
}

// One column as read: the properties the value gives, by their index in the table. Only
// what the value holds is kept, so that what a value makes grows with its bytes: an item
// of no property is two bytes.
using TColumnValues = std::vector<std::pair<size_t, TValue>>;

const TValue* ValueOf(const TColumnValues& Values, size_t Index)
{
    const auto Found =
        std::find_if(Values.begin(), Values.end(), [&](const auto& Entry) { return Entry.first == Index; });
    return Found == Values.end() ? nullptr : &Found->second;
}

TColumnValues ReadColumnValues(TStream* Stream)
{
    TColumnValues Values;
    for (std::string Name = ReadShortName(Stream); !Name.empty(); Name = ReadShortName(Stream)) {
        // A property the column has not is passed over, as a set's unknown element is.
        const size_t Index = PropertyIndex(Name);
        if (Index == PropertyCount) {
            SkipFormValue(Stream);
            continue;
        }
        // A property given twice takes the later value.
        std::erase_if(Values, [&](const auto& Entry) { return Entry.first == Index; });
        Values.emplace_back(Index, ReadValue(Stream, Properties[Index]));
    }
    return Values;
}

std::vector<TColumnValues> ReadCollection(TStream* Stream)
{
    ReadCollectionStart(Stream);
    std::vector<TColumnValues> Columns;
    while (!ReadListEnd(Stream)) {
        if (Columns.size() == static_cast<size_t>(TDTHeader::MaxValueColumns))
            throw EReadError("Too many columns");
        if (const TFormValueKind Next = PeekFormValueKind(Stream); Next == vaInt8 || Next == vaInt16 || Next == vaInt32)
            ReadIntegerValue(Stream);
        ReadListStart(Stream);
        Columns.push_back(ReadColumnValues(Stream));
    }
    return Columns;
}

}  // namespace

void TDTHeader::WriteColumns(TStream* Stream)
{
    WriteCollectionStart(Stream);
    for (int Index = 0; Index < FColumns->Count(); ++Index) {
        const TDataTreeColumn& Column = *FColumns->Items(Index);
        WriteListStart(Stream);
        for (const TColumnProperty& Property : Properties) {
            if (!Property.Stored(Column))
                continue;
            WriteShortName(Stream, Property.Name);
            WriteValue(Stream, Property, Property.Get(Column));
        }
        WriteListEnd(Stream);
    }
    WriteListEnd(Stream);
}

void TDTHeader::ReadColumns(TStream* Stream)
{
    // Read whole before anything changes: a value that does not read leaves the columns.
    const std::vector<TColumnValues> Read = ReadCollection(Stream);
    FStates.Include(hsLoading);
    try {
        Updating(FColumns.get(), [&] {
            FColumns->Clear();
            for (const TColumnValues& Values : Read) {
                TDataTreeColumn* Column = FColumns->Add();
                for (size_t I = 0; I < PropertyCount; ++I)
                    if (const TValue* Value = ValueOf(Values, I); Value && Properties[I].Set)
                        Properties[I].Set(*Column, *Value);
            }
        });
        // The positions read, as loading stores them: they may repeat or run past the
        // last column until Loaded orders the columns by them.
        const size_t PositionIndex = PropertyIndex("Position");
        for (size_t Index = 0; Index < Read.size(); ++Index)
            if (const TValue* Position = ValueOf(Read[Index], PositionIndex))
                FColumns->Items(static_cast<int>(Index))->FPosition = static_cast<TColumnPosition>(Int(*Position));
        Loaded();
    } catch (...) {
        FStates.Exclude(hsLoading);
        throw;
    }
    FStates.Exclude(hsLoading);
}
