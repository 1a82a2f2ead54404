/*
 * Defines the colour and control-switch settings objects and the pool that names settings objects
 * and streams them. The pool keeps a string list whose lines pair a name with an owned object.
 * AddSetting names and appends a line. RemoveSetting tells OnSettingRemoving, then deletes the
 * line and frees the object; ClearSettings and the destructor both go through it. Streaming uses a
 * per-class table of text properties built from getter/setter pairs. WriteSettings writes a count
 * and then one record per line, holding the class name, the line name and name/value pairs closed
 * by an empty name; ReadSettings rebuilds objects of the eight known classes from such records.
 */
#include "Components/xc/XcCFCSettingObject.h"

#include <array>
#include <charconv>
#include <functional>
#include <vector>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcFillObject.h"
#include "Components/xc/XcGradient.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/Graphics.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

void TXcColorObject::Assign(TPersistent* Source)
{
    // Only another colour object is copied. Any other source goes to TXcObject::Assign. Changed is
    // called even when the colour is already equal, unlike SetColor.
    auto* Other = dynamic_cast<TXcColorObject*>(Source);
    if (!Other) {
        TXcObject::Assign(Source);
        return;
    }
    FColor = Other->FColor;
    Changed();
}

std::string TXcColorObject::GetSummaryText() const
{
    return ColorToString(FColor);
}

void TXcColorObject::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Changed();
}

void TXcCtlSettings::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCtlSettings*>(Source);
    if (!Other) {
        TXcObject::Assign(Source);
        return;
    }
    // Both switches are copied before a single Changed call, where going through the two setters
    // could notify twice.
    FTransparent = Other->FTransparent;
    FCtlXP = Other->FCtlXP;
    Changed();
}

std::string TXcCtlSettings::GetSummaryText() const
{
    auto Text = [](bool Value) { return std::string(Value ? "True" : "False"); };
    return "Transp.: " + Text(FTransparent) + ", CtlXP: " + Text(FCtlXP);
}

void TXcCtlSettings::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Changed();
}

void TXcCtlSettings::SetCtlXP(bool Value)
{
    if (FCtlXP == Value)
        return;
    FCtlXP = Value;
    Changed();
}

namespace {

// Built once on first call. FindSettingClass, CreateSettingObject and RegisterSettingClasses all
// walk this array in this order.
const std::array<TClass, 8>& SettingClasses()
{
    static const std::array<TClass, 8> Classes{
        TXcBevel::StaticClass(),       TXc3DCaption::StaticClass(),   TXcFxCaption::StaticClass(),
        TXcFillObject::StaticClass(),  TFont::StaticClass(),          TXcBitmapEffectObject::StaticClass(),
        TXcColorObject::StaticClass(), TXcCtlSettings::StaticClass(),
    };
    return Classes;
}

// One stored property of a settings class, carried as text so that a reader can pass
// over names it does not know. Set raises EReadError for a text its value cannot take.
struct TSettingProperty {
    // The key written to the stream; entries for nested objects carry a dotted path.
    std::string Name;
    // Get and Set receive a TObject* and static_cast it to the class the entry was built for, so
    // an entry may only be used on an object of exactly that class, which StoredProperties
    // guarantees by choosing the table from the object's exact class.
    std::function<std::string(TObject* Object)> Get;
    std::function<void(TObject* Object, const std::string& Text)> Set;
};
using TSettingProperties = std::vector<TSettingProperty>;

// Accepts a whole decimal text with an optional leading minus. A leading plus, spaces, an empty
// text, trailing characters or a value outside int64_t all throw EReadError. Example: "12" gives
// 12, "-3" gives -3, "12x" throws.
int64_t TextToNumber(const std::string& Text)
{
    int64_t Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size())
        throw EReadError("Invalid property value");
    return Value;
}

// The getter's result is widened to int64_t and written as decimal text; reading parses it and
// static_casts it to the getter's return type. Enums, colours and bools therefore all travel as
// numbers: true is written as "1", and any nonzero number read back gives true.
template <class T, auto Getter, auto Setter>
TSettingProperty NumberProperty(const char* Name)
{
    return {Name,
            [](TObject* Object) { return std::to_string(static_cast<int64_t>((static_cast<T*>(Object)->*Getter)())); },
            [](TObject* Object, const std::string& Text) {
                using TValue = std::invoke_result_t<decltype(Getter), T*>;
                (static_cast<T*>(Object)->*Setter)(static_cast<TValue>(TextToNumber(Text)));
            }};
}

// For set types that expose Bits and FromBits: the bits are written as an unsigned decimal number.
// Reading parses through TextToNumber and reinterprets the result as uint64_t before FromBits
// rebuilds the set.
template <class T, auto Getter, auto Setter>
TSettingProperty SetProperty(const char* Name)
{
    return {Name, [](TObject* Object) { return std::to_string((static_cast<T*>(Object)->*Getter)().Bits()); },
            [](TObject* Object, const std::string& Text) {
                using TValue = std::invoke_result_t<decltype(Getter), T*>;
                (static_cast<T*>(Object)->*Setter)(TValue::FromBits(static_cast<uint64_t>(TextToNumber(Text))));
            }};
}

// The text goes out and in unchanged, with no parsing, so this Set never throws EReadError itself.
template <class T, auto Getter, auto Setter>
TSettingProperty TextProperty(const char* Name)
{
    return {Name, [](TObject* Object) { return std::string((static_cast<T*>(Object)->*Getter)()); },
            [](TObject* Object, const std::string& Text) { (static_cast<T*>(Object)->*Setter)(Text); }};
}

// A single-precision fraction, written in the shortest text that reads back the same value
// (with a point, whatever the locale's separator).
template <class T, auto Getter, auto Setter>
TSettingProperty FractionProperty(const char* Name)
{
    return {Name,
            [](TObject* Object) {
                // 32 characters is more than the shortest text of any float needs, so to_chars
                // always fits here. The getter's value is narrowed to float first.
                char Text[32];
                const float Value = static_cast<float>((static_cast<T*>(Object)->*Getter)());
                return std::string(Text, std::to_chars(Text, Text + sizeof(Text), Value).ptr);
            },
            [](TObject* Object, const std::string& Text) {
                // Parses with from_chars' general format, so both "0.5" and "5e-1" read as the
                // same value. An empty or only partly consumed text throws EReadError, like
                // TextToNumber.
                float Value = 0;
                auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
                if (Error != std::errc() || End != Text.data() + Text.size())
                    throw EReadError("Invalid property value");
                (static_cast<T*>(Object)->*Setter)(Value);
            }};
}

// The properties of an object nested in another, named "<Prefix>.<name>".
template <class T, auto Nested>
void AddNestedProperties(TSettingProperties& To, const std::string& Prefix, const TSettingProperties& Inner)
{
    // Each inner entry is wrapped so that its Get and Set act on the nested object reached through
    // Of. The lambdas hold copies of the inner std::function objects, so the result does not
    // depend on Inner staying alive. Nesting applies twice for the effect table: Fill's
    // "Brush.Color" becomes "FillObject.Brush.Color" and then "AlphaBlend.FillObject.Brush.Color".
    auto Of = [](TObject* Object) -> TObject* { return (static_cast<T*>(Object)->*Nested)(); };
    for (const TSettingProperty& Property : Inner)
        To.push_back({Prefix + "." + Property.Name,
                      [Of, Get = Property.Get](TObject* Object) { return Get(Of(Object)); },
                      [Of, Set = Property.Set](TObject* Object, const std::string& Text) { Set(Of(Object), Text); }});
}

const TSettingProperties& FillProperties()
{
    // Built by a lambda because the nested entries must be appended after the list exists. The
    // Brush and Gradient tables live only inside it, as sources for the copies. The order is also
    // the write order: six fill entries, then two Brush entries, then six Gradient entries.
    static const TSettingProperties Properties = [] {
        const TSettingProperties Brush{
            NumberProperty<TBrush, &TBrush::Color, &TBrush::SetColor>("Color"),
            NumberProperty<TBrush, &TBrush::Style, &TBrush::SetStyle>("Style"),
        };
        const TSettingProperties Gradient{
            NumberProperty<TXcGradient, &TXcGradient::Color, &TXcGradient::SetColor>("Color"),
            NumberProperty<TXcGradient, &TXcGradient::EndColor, &TXcGradient::SetEndColor>("EndColor"),
            NumberProperty<TXcGradient, &TXcGradient::Style, &TXcGradient::SetStyle>("Style"),
            NumberProperty<TXcGradient, &TXcGradient::ColorCount, &TXcGradient::SetColorCount>("ColorCount"),
            NumberProperty<TXcGradient, &TXcGradient::PaletteRealize, &TXcGradient::SetPaletteRealize>(
                "PaletteRealize"),
            NumberProperty<TXcGradient, &TXcGradient::TwoColors, &TXcGradient::SetTwoColors>("TwoColors"),
        };
        TSettingProperties Fill{
            NumberProperty<TXcFillObject, &TXcFillObject::Style, &TXcFillObject::SetStyle>("Style"),
            NumberProperty<TXcFillObject, &TXcFillObject::TileMode, &TXcFillObject::SetTileMode>("TileMode"),
            NumberProperty<TXcFillObject, &TXcFillObject::Alignment, &TXcFillObject::SetAlignment>("Alignment"),
            NumberProperty<TXcFillObject, &TXcFillObject::OffsetX, &TXcFillObject::SetOffsetX>("OffsetX"),
            NumberProperty<TXcFillObject, &TXcFillObject::OffsetY, &TXcFillObject::SetOffsetY>("OffsetY"),
            SetProperty<TXcFillObject, &TXcFillObject::Options, &TXcFillObject::SetOptions>("Options"),
        };
        AddNestedProperties<TXcFillObject, &TXcFillObject::Brush>(Fill, "Brush", Brush);
        AddNestedProperties<TXcFillObject, &TXcFillObject::Gradient>(Fill, "Gradient", Gradient);
        // Returning the local list initialises the static once; later calls reuse the same table,
        // which EffectProperties also copies from.
        return Fill;
    }();
    return Properties;
}

const TSettingProperties& CaptionProperties()
{
    // A separate function because the FX caption's table starts with a copy of these eight
    // entries.
    static const TSettingProperties Properties{
        NumberProperty<TXc3DCaption, &TXc3DCaption::Style, &TXc3DCaption::SetStyle>("Style"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::DisabledStyle, &TXc3DCaption::SetDisabledStyle>("DisabledStyle"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::LightDepth, &TXc3DCaption::SetLightDepth>("LightDepth"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::ShadowDepth, &TXc3DCaption::SetShadowDepth>("ShadowDepth"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::LightColor, &TXc3DCaption::SetLightColor>("LightColor"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::ShadowColor, &TXc3DCaption::SetShadowColor>("ShadowColor"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::Orientation, &TXc3DCaption::SetOrientation>("Orientation"),
        NumberProperty<TXc3DCaption, &TXc3DCaption::Tracing, &TXc3DCaption::SetTracing>("Tracing"),
    };
    return Properties;
}

// The stored properties of each class, nested objects by their path ("Brush.Color",
// "AlphaBlend.FillObject.Style"). Pictures (a fill's bitmaps), a gradient's colour list and
// the alpha blend's image list (a reference to another component) are no settings of one
// short text: a setting of the pool keeps them only while the program runs, and takes its
// defaults when read.
const TSettingProperties& StoredProperties(TClass Class)
{
    // Returned for a class outside the list below. An object of such a class then writes no
    // properties, and a read reads and drops each of its pairs.
    static const TSettingProperties None;
    static const TSettingProperties ColorProperties{
        NumberProperty<TXcColorObject, &TXcColorObject::Color, &TXcColorObject::SetColor>("Color"),
    };
    static const TSettingProperties CtlProperties{
        NumberProperty<TXcCtlSettings, &TXcCtlSettings::Transparent, &TXcCtlSettings::SetTransparent>("Transparent"),
        NumberProperty<TXcCtlSettings, &TXcCtlSettings::CtlXP, &TXcCtlSettings::SetCtlXP>("CtlXP"),
    };
    static const TSettingProperties FontProperties{
        NumberProperty<TFont, &TFont::Charset, &TFont::SetCharset>("Charset"),
        NumberProperty<TFont, &TFont::Color, &TFont::SetColor>("Color"),
        NumberProperty<TFont, &TFont::Height, &TFont::SetHeight>("Height"),
        TextProperty<TFont, &TFont::Name, &TFont::SetName>("Name"),
        NumberProperty<TFont, &TFont::Pitch, &TFont::SetPitch>("Pitch"),
        SetProperty<TFont, &TFont::Style, &TFont::SetStyle>("Style"),
    };
    static const TSettingProperties BevelProperties{
        NumberProperty<TXcBevel, &TXcBevel::StyleInner, &TXcBevel::SetStyleInner>("StyleInner"),
        NumberProperty<TXcBevel, &TXcBevel::StyleOuter, &TXcBevel::SetStyleOuter>("StyleOuter"),
        NumberProperty<TXcBevel, &TXcBevel::WidthInner, &TXcBevel::SetWidthInner>("WidthInner"),
        NumberProperty<TXcBevel, &TXcBevel::WidthOuter, &TXcBevel::SetWidthOuter>("WidthOuter"),
        NumberProperty<TXcBevel, &TXcBevel::BorderColor, &TXcBevel::SetBorderColor>("BorderColor"),
        NumberProperty<TXcBevel, &TXcBevel::BorderInnerWidth, &TXcBevel::SetBorderInnerWidth>("BorderInnerWidth"),
        NumberProperty<TXcBevel, &TXcBevel::BorderWidth, &TXcBevel::SetBorderWidth>("BorderWidth"),
        SetProperty<TXcBevel, &TXcBevel::BorderSides, &TXcBevel::SetBorderSides>("BorderSides"),
        NumberProperty<TXcBevel, &TXcBevel::EdgeStyle, &TXcBevel::SetEdgeStyle>("EdgeStyle"),
        NumberProperty<TXcBevel, &TXcBevel::LightColor, &TXcBevel::SetLightColor>("LightColor"),
        NumberProperty<TXcBevel, &TXcBevel::Mode, &TXcBevel::SetMode>("Mode"),
        NumberProperty<TXcBevel, &TXcBevel::ShadowColor, &TXcBevel::SetShadowColor>("ShadowColor"),
        NumberProperty<TXcBevel, &TXcBevel::StandardStyle, &TXcBevel::SetStandardStyle>("StandardStyle"),
    };
    static const TSettingProperties FxCaptionProperties = [] {
        // The eight caption entries come first, then Angle, PosX and PosY, and this order is the
        // write order.
        TSettingProperties Fx = CaptionProperties();
        Fx.push_back(NumberProperty<TXcFxCaption, &TXcFxCaption::Angle, &TXcFxCaption::SetAngle>("Angle"));
        Fx.push_back(NumberProperty<TXcFxCaption, &TXcFxCaption::PosX, &TXcFxCaption::SetPosX>("PosX"));
        Fx.push_back(NumberProperty<TXcFxCaption, &TXcFxCaption::PosY, &TXcFxCaption::SetPosY>("PosY"));
        return Fx;
    }();
    static const TSettingProperties EffectProperties = [] {
        TSettingProperties Alpha{
            FractionProperty<TXcAlphaObject, &TXcAlphaObject::Strength, &TXcAlphaObject::SetStrength>("Strength"),
            NumberProperty<TXcAlphaObject, &TXcAlphaObject::ImageIndex, &TXcAlphaObject::SetImageIndex>("ImageIndex"),
            NumberProperty<TXcAlphaObject, &TXcAlphaObject::ListIndex, &TXcAlphaObject::SetListIndex>("ListIndex"),
        };
        // Alpha ends up with three entries of its own and then every fill entry under the
        // "FillObject." prefix.
        AddNestedProperties<TXcAlphaObject, &TXcAlphaObject::FillObject>(Alpha, "FillObject", FillProperties());
        TSettingProperties Effect{
            NumberProperty<TXcBitmapEffectObject, &TXcBitmapEffectObject::FlipVertical,
                           &TXcBitmapEffectObject::SetFlipVertical>("FlipVertical"),
            NumberProperty<TXcBitmapEffectObject, &TXcBitmapEffectObject::FlipHorizontal,
                           &TXcBitmapEffectObject::SetFlipHorizontal>("FlipHorizontal"),
            NumberProperty<TXcBitmapEffectObject, &TXcBitmapEffectObject::GrayScale,
                           &TXcBitmapEffectObject::SetGrayScale>("GrayScale"),
            NumberProperty<TXcBitmapEffectObject, &TXcBitmapEffectObject::Invert, &TXcBitmapEffectObject::SetInvert>(
                "Invert"),
            NumberProperty<TXcBitmapEffectObject, &TXcBitmapEffectObject::Buffered,
                           &TXcBitmapEffectObject::SetBuffered>("Buffered"),
            NumberProperty<TXcBitmapEffectObject, &TXcBitmapEffectObject::Brightness,
                           &TXcBitmapEffectObject::SetBrightness>("Brightness"),
        };
        AddNestedProperties<TXcBitmapEffectObject, &TXcBitmapEffectObject::AlphaBlend>(Effect, "AlphaBlend", Alpha);
        return Effect;
    }();
    // Comparison is by exact class, so a descendant of any of these classes falls through to None.
    // TXcFxCaption has its own branch and table, tested before TXc3DCaption.
    if (Class == TXcBitmapEffectObject::StaticClass())
        return EffectProperties;
    if (Class == TXcFillObject::StaticClass())
        return FillProperties();
    if (Class == TXcFxCaption::StaticClass())
        return FxCaptionProperties;
    if (Class == TXc3DCaption::StaticClass())
        return CaptionProperties();
    if (Class == TXcColorObject::StaticClass())
        return ColorProperties;
    if (Class == TXcCtlSettings::StaticClass())
        return CtlProperties;
    if (Class == TFont::StaticClass())
        return FontProperties;
    if (Class == TXcBevel::StaticClass())
        return BevelProperties;
    return None;
}

void WriteSettingEntry(TStream* Stream, const std::string& Name, TObject* Object)
{
    // The whole record body goes through WriteObjectRecord; ReadSettings reads it back with
    // ReadObjectRecord into a memory stream, so each record can be parsed on its own.
    WriteObjectRecord(Stream, false, [&](TStream* Out) {
        WriteShortText(Out, Object->ClassName());
        WriteShortText(Out, Name);
        for (const TSettingProperty& Property : StoredProperties(Object->ClassType())) {
            WriteShortText(Out, Property.Name);
            WriteShortText(Out, Property.Get(Object));
        }
        // The empty text closes the property list; ReadSettingProperties stops at the first empty
        // name, so no property name may be empty.
        WriteShortText(Out, {});
    });
}

void ReadSettingProperties(TStream* Stream, TObject* Object)
{
    // Pairs are applied in stream order. A name with no table entry has its value read and
    // dropped, so records carrying unknown properties still read. A known name whose text is
    // invalid makes Set throw EReadError, which ends the whole ReadSettings. A repeated name is
    // set again, so the last value wins.
    const auto& Properties = StoredProperties(Object->ClassType());
    for (std::string Name = ReadShortText(Stream); !Name.empty(); Name = ReadShortText(Stream)) {
        const std::string Text = ReadShortText(Stream);
        for (const TSettingProperty& Property : Properties)
            if (Name == Property.Name)
                Property.Set(Object, Text);
    }
}

}  // namespace

TClass FindSettingClass(const std::string& Name)
{
    // Compared as std::string, so the match is exact and case-sensitive.
    for (TClass Class : SettingClasses())
        if (Name == Class->Name)
            return Class;
    return nullptr;
}

TObject* CreateSettingObject(TClass Class)
{
    // Only an exact match with one of the eight classes creates an object; the caller owns it
    // until it is passed to AddSetting.
    for (TClass Known : SettingClasses())
        if (Class == Known)
            return Class->NewObject();
    return nullptr;
}

void RegisterSettingClasses()
{
    for (TClass Class : SettingClasses())
        RegisterClassByName(Class);
}

// FItems is owned through the unique_ptr, while the objects on its lines are freed through
// ClearSettings.
TXcCFCSettingObjects::TXcCFCSettingObjects(TComponent* AOwner) : TComponent(AOwner), FItems(New<TStringList>()) {}

TXcCFCSettingObjects::~TXcCFCSettingObjects()
{
    // Runs before FItems is destroyed, so each object is freed and OnSettingRemoving hears each
    // line name.
    ClearSettings();
}

void TXcCFCSettingObjects::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCFCSettingObjects*>(Source);
    if (!Other) {
        TComponent::Assign(Source);
        return;
    }
    // Existing lines are removed first, and OnSettingRemoving is raised for each of them.
    ClearSettings();
    for (int I = 0; I < Other->FItems->Count(); ++I) {
        // A line whose object is not a TPersistent, or whose class CreateSettingObject rejects, is
        // skipped, so the copy can have fewer lines than the source.
        auto* From = dynamic_cast<TPersistent*>(Other->FItems->Objects(I));
        if (!From)
            continue;
        auto* Copy = static_cast<TPersistent*>(CreateSettingObject(From->ClassType()));
        if (!Copy)
            continue;
        Copy->Assign(From);
        // The source's line name is kept; a blank name is replaced by a new unique one.
        AddSetting(Copy, Other->FItems->Strings(I));
    }
}

int TXcCFCSettingObjects::AddSetting(TObject* Object, const std::string& Name)
{
    if (!Object)
        return -1;
    // A given name is not checked against existing lines; only a blank name is generated. Example:
    // with "TFont0" present, a blank name for a font becomes "TFont1".
    std::string LineName = Name.empty() ? UniqueSettingName(Object->ClassName()) : Name;
    return FItems->AddObject(LineName, Object);
}

int TXcCFCSettingObjects::RemoveSetting(TObject* Object)
{
    // The lookup is by object pointer, so the first line holding that object is the one removed.
    int Index = FItems->IndexOfObject(Object);
    if (Index < 0)
        return -1;
    // The callback runs while the line still exists and before the object is freed, so handlers
    // can still read both.
    if (OnSettingRemoving)
        OnSettingRemoving(FItems->Strings(Index));
    FItems->Delete(Index);
    FreeObject(Object);
    return Index;
}

void TXcCFCSettingObjects::ClearSettings()
{
    // Works from the last line. If RemoveSetting reports the object not found, the line is deleted
    // directly, so every pass shrinks the list by one and the loop ends.
    while (FItems->Count() > 0) {
        int Last = FItems->Count() - 1;
        if (RemoveSetting(FItems->Objects(Last)) < 0)
            FItems->Delete(Last);
    }
    FItems->Clear();
}

std::string TXcCFCSettingObjects::UniqueSettingName(const std::string& ClassName) const
{
    // Counts up from 0 and returns the first name not in the list. Example: with "TXcBevel0" and
    // "TXcBevel2" taken, the result is "TXcBevel1".
    for (int N = 0;; ++N) {
        std::string Candidate = ClassName + std::to_string(N);
        if (FItems->IndexOf(Candidate) < 0)
            return Candidate;
    }
}

TObject* TXcCFCSettingObjects::FindSettingObject(const std::string& Name) const
{
    int Index = FItems->IndexOf(Name);
    return Index < 0 ? nullptr : FItems->Objects(Index);
}

void TXcCFCSettingObjects::WriteSettings(TStream* Stream) const
{
    // Lines with a nil object are left out of both passes, so the count written first equals the
    // number of records that follow, and ReadSettings reads exactly that many.
    int Stored = 0;
    for (int I = 0; I < FItems->Count(); ++I)
        Stored += FItems->Objects(I) != nullptr;
    WriteInt32(Stream, Stored);
    for (int I = 0; I < FItems->Count(); ++I)
        if (TObject* Object = FItems->Objects(I))
            WriteSettingEntry(Stream, FItems->Strings(I), Object);
}

void TXcCFCSettingObjects::ReadSettings(TStream* Stream)
{
    // Each record is read whole into Entry, so a record of an unknown class is skipped without
    // parsing its properties, and the outer stream stays at the next record.
    int32_t Count = ReadInt32(Stream);
    if (Count < 0)
        throw EReadError("Stream read error");
    for (int32_t I = 0; I < Count; ++I) {
        TMemoryStream Entry;
        ReadObjectRecord(Stream, false, Entry);
        TClass Class = FindSettingClass(ReadShortText(&Entry));
        std::string Name = ReadShortText(&Entry);
        // The line name is read before this test, but it is only used when the class is known.
        if (!Class)
            continue;
        // Cannot be nil, since Class came from FindSettingClass. The unique_ptr frees the object
        // if ReadSettingProperties throws; ownership passes to the pool only after a complete
        // read.
        std::unique_ptr<TObject, TObjectDeleter> Object(CreateSettingObject(Class));
        ReadSettingProperties(&Entry, Object.get());
        AddSetting(Object.release(), Name);
    }
}
