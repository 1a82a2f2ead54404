/*
 * Checks the settings objects and their named pool. TXcColorObject and TXcCtlSettings notify only
 * on real changes and summarise themselves as text. CreateSettingObject and FindSettingClass
 * accept only the settings classes, and TXcCFCSettingObjects names, adds, removes, copies and
 * streams its entries. Pools are written with WriteSettings and read into a fresh pool with
 * ReadSettings, which must consume the whole stream. Hand-built streams hold an int32 entry count,
 * then one record per entry: the class name, the entry name, and name/value text pairs closed by
 * an empty text.
 */
#include "Components/xc/XcCFCSettingObject.h"

#include <gtest/gtest.h>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcCustomScrollBox.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcFillObject.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/Graphics.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "tests/Components/xc/XcApplicationFixture.h"

namespace {

TEST(XcCFCSettingObject, ColorAndSwitchesAnnounceOnlyChangesAndDescribeThemselves)
{
    // Both objects share one counter, so the later expectations count changes to Color and
    // Switches together.
    int Changes = 0;
    TXcColorObject Color;
    Color.OnChange = [&](TObject*) { ++Changes; };
    EXPECT_EQ(Color.Color(), clBtnFace);
    // clBtnFace is already the default, so setting it again must not notify.
    Color.SetColor(clBtnFace);
    EXPECT_EQ(Changes, 0);
    Color.SetColor(clRed);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Color.GetSummaryText(), "clRed");
    TXcColorObject Copy;
    Copy.Assign(&Color);
    EXPECT_EQ(Copy.Color(), clRed);

    TXcCtlSettings Switches;
    Switches.OnChange = [&](TObject*) { ++Changes; };
    EXPECT_EQ(Switches.GetSummaryText(), "Transp.: False, CtlXP: True");
    // CtlXP is already true by default, so the count stays at 1; the next two calls each change a
    // value, bringing it to 3.
    Switches.SetCtlXP(true);
    EXPECT_EQ(Changes, 1);
    Switches.SetTransparent(true);
    Switches.SetCtlXP(false);
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(Switches.GetSummaryText(), "Transp.: True, CtlXP: False");
    TXcCtlSettings Other;
    Other.Assign(&Switches);
    EXPECT_TRUE(Other.Transparent());
    EXPECT_FALSE(Other.CtlXP());
}

TEST(XcCFCSettingObject, OnlyTheEightSettingsClassesAreMadeAndFound)
{
    struct TCase {
        TClass Class;
        bool Made;
    };
    // Rows marked true must be both creatable and findable by name; TXcScrollBoxBevel and
    // TStringList are refused both ways.
    const TCase Cases[] = {
        {TXcBevel::StaticClass(), true},           {TXc3DCaption::StaticClass(), true},
        {TXcFxCaption::StaticClass(), true},       {TFont::StaticClass(), true},
        {TXcColorObject::StaticClass(), true},     {TXcCtlSettings::StaticClass(), true},
        {TXcScrollBoxBevel::StaticClass(), false}, {TStringList::StaticClass(), false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Class->Name);
        // An object made here must have exactly the requested class, not just a related one.
        std::unique_ptr<TObject, TObjectDeleter> Object(CreateSettingObject(Case.Class));
        EXPECT_EQ(Object != nullptr, Case.Made);
        if (Object) {
            EXPECT_EQ(Object->ClassType(), Case.Class);
        }
        // Lookup by name must agree with creation: the class for supported names, null otherwise.
        EXPECT_EQ(FindSettingClass(Case.Class->Name), Case.Made ? Case.Class : nullptr);
    }
}

class XcSettingClassNames : public XcApplicationFixture {};

TEST_F(XcSettingClassNames, TheLibrarysStartUpMakesTheEightClassesNameable)
{
    // Under the application fixture, FindClassByName must resolve all eight classes, TXcFillObject
    // and TXcBitmapEffectObject included.
    const TClass Classes[] = {
        TXcBevel::StaticClass(),       TXc3DCaption::StaticClass(),   TXcFxCaption::StaticClass(),
        TXcFillObject::StaticClass(),  TFont::StaticClass(),          TXcBitmapEffectObject::StaticClass(),
        TXcColorObject::StaticClass(), TXcCtlSettings::StaticClass(),
    };
    for (TClass Class : Classes) {
        SCOPED_TRACE(Class->Name);
        EXPECT_EQ(FindClassByName(Class->Name), Class);
    }
}

TEST(XcCFCSettingObject, UnnamedSettingsTakeTheClassNameWithTheFirstFreeNumber)
{
    TXcCFCSettingObjects Pool(nullptr);
    // A null object is refused with -1 and adds nothing, as the next add landing at index 0 shows.
    EXPECT_EQ(Pool.AddSetting(nullptr, "X"), -1);
    auto* First = New<TXcBevel>();
    auto* Second = New<TXcBevel>();
    // An empty name becomes the class name plus the lowest free number, so two bevels become
    // TXcBevel0 and TXcBevel1; AddSetting returns the new index.
    EXPECT_EQ(Pool.AddSetting(First, ""), 0);
    EXPECT_EQ(Pool.AddSetting(Second, ""), 1);
    EXPECT_EQ(Pool.Items()->Strings(0), "TXcBevel0");
    EXPECT_EQ(Pool.Items()->Strings(1), "TXcBevel1");

    std::string Removed;
    Pool.OnSettingRemoving = [&](const std::string& Name) { Removed += Name + ";"; };
    // RemoveSetting returns the removed index, or -1 once the object is gone, and reports the
    // entry's name through OnSettingRemoving.
    EXPECT_EQ(Pool.RemoveSetting(First), 0);
    EXPECT_EQ(Pool.RemoveSetting(First), -1);
    // Removing TXcBevel0 freed the number 0, so the new unnamed bevel takes TXcBevel0 again and is
    // appended at index 1, after TXcBevel1.
    EXPECT_EQ(Pool.AddSetting(New<TXcBevel>(), ""), 1);
    EXPECT_EQ(Pool.Items()->Strings(1), "TXcBevel0");
    Pool.ClearSettings();
    EXPECT_EQ(Pool.Items()->Count(), 0);
    // ClearSettings reports from the last entry back to the first: the list is TXcBevel1,
    // TXcBevel0, so after the earlier removal the log gains TXcBevel0 and then TXcBevel1.
    EXPECT_EQ(Removed, "TXcBevel0;TXcBevel0;TXcBevel1;");
}

TEST(XcCFCSettingObject, AssignCopiesEveryLineIntoNewObjects)
{
    TXcCFCSettingObjects Source(nullptr), Target(nullptr);
    auto* Color = New<TXcColorObject>();
    Color->SetColor(clLime);
    Source.AddSetting(Color, "Back");
    // This line carries no object and goes straight into the string list, bypassing AddSetting;
    // Assign must drop it.
    Source.Items()->AddObject("Empty", nullptr);
    Source.AddSetting(New<TXcCtlSettings>(), "Switches");
    Target.AddSetting(New<TXcBevel>(), "Old");

    // Assign discards the target's own entries (Old vanishes) and copies each line that carries an
    // object into a new object of the same class with the same values.
    Target.Assign(&Source);
    ASSERT_EQ(Target.Items()->Count(), 2);
    EXPECT_EQ(Target.Items()->Strings(0), "Back");
    EXPECT_EQ(Target.Items()->Strings(1), "Switches");
    auto* Copy = dynamic_cast<TXcColorObject*>(Target.Items()->Objects(0));
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy, Color);
    EXPECT_EQ(Copy->Color(), clLime);
    EXPECT_EQ(Target.FindSettingObject("Old"), nullptr);
}

TEST(XcCFCSettingObject, SettingsStreamRoundTripsClassesNamesAndProperties)
{
    TXcCFCSettingObjects Source(nullptr);
    auto* Bevel = New<TXcBevel>();
    Bevel->SetMode(bmCustom);
    Bevel->SetStyleOuter(TXcBevelStyle::bvRaised);
    Bevel->SetWidthOuter(3);
    Bevel->SetBorderSides(TXcFrameSides{fsLeft, fsTop});
    Source.AddSetting(Bevel, "Frame");
    auto* Font = New<TFont>();
    Font->SetColor(clBlue);
    Font->SetStyle(TFontStyles{fsBold});
    Font->SetHeight(-15);
    // The unnamed font gets the generated name TFont0, which is the name it is looked up by after
    // reading.
    Source.AddSetting(Font, "");
    auto* Switches = New<TXcCtlSettings>();
    Switches->SetTransparent(true);
    Source.AddSetting(Switches, "Switches");
    auto* Caption = New<TXcFxCaption>();
    Caption->SetShadowDepth(4);
    Source.AddSetting(Caption, "Caption");
    auto* Effects = New<TXcBitmapEffectObject>();
    Effects->SetFlipVertical(true);
    Effects->SetBrightness(-40);
    Source.AddSetting(Effects, "Effects");
    auto* Fill = New<TXcFillObject>();
    Fill->SetStyle(sfGradient);
    Fill->SetOffsetY(7);
    Fill->SetOptions(TXcFillOptions{foQuickDraw});
    Source.AddSetting(Fill, "Fill");

    TMemoryStream Stream;
    Source.WriteSettings(&Stream);
    Stream.SetPosition(0);
    TXcCFCSettingObjects Target(nullptr);
    Target.ReadSettings(&Stream);
    // ReadSettings must consume exactly what WriteSettings wrote, no more and no less.
    EXPECT_EQ(Stream.Position(), Stream.Size());

    ASSERT_EQ(Target.Items()->Count(), 6);
    auto* ReadBevel = dynamic_cast<TXcBevel*>(Target.FindSettingObject("Frame"));
    ASSERT_NE(ReadBevel, nullptr);
    EXPECT_EQ(ReadBevel->StyleOuter(), TXcBevelStyle::bvRaised);
    EXPECT_EQ(ReadBevel->WidthOuter(), 3);
    EXPECT_EQ(ReadBevel->BorderSides(), (TXcFrameSides{fsLeft, fsTop}));
    // InsetLeftTop is never set here, yet it must read back equal to the source's value.
    EXPECT_EQ(ReadBevel->InsetLeftTop(), Bevel->InsetLeftTop());
    auto* ReadFont = dynamic_cast<TFont*>(Target.FindSettingObject("TFont0"));
    ASSERT_NE(ReadFont, nullptr);
    EXPECT_EQ(ReadFont->Color(), clBlue);
    EXPECT_EQ(ReadFont->Style(), TFontStyles{fsBold});
    EXPECT_EQ(ReadFont->Height(), -15);
    auto* ReadSwitches = dynamic_cast<TXcCtlSettings*>(Target.FindSettingObject("Switches"));
    ASSERT_NE(ReadSwitches, nullptr);
    EXPECT_TRUE(ReadSwitches->Transparent());
    // CtlXP was never changed and must read back as its default, true.
    EXPECT_TRUE(ReadSwitches->CtlXP());
    auto* ReadCaption = dynamic_cast<TXcFxCaption*>(Target.FindSettingObject("Caption"));
    ASSERT_NE(ReadCaption, nullptr);
    EXPECT_EQ(ReadCaption->ShadowDepth(), 4);
    auto* ReadEffects = dynamic_cast<TXcBitmapEffectObject*>(Target.FindSettingObject("Effects"));
    ASSERT_NE(ReadEffects, nullptr);
    EXPECT_TRUE(ReadEffects->FlipVertical());
    // FlipHorizontal was never set, so it must not come back true.
    EXPECT_FALSE(ReadEffects->FlipHorizontal());
    EXPECT_EQ(ReadEffects->Brightness(), -40);
    auto* ReadFill = dynamic_cast<TXcFillObject*>(Target.FindSettingObject("Fill"));
    ASSERT_NE(ReadFill, nullptr);
    EXPECT_EQ(ReadFill->Style(), sfGradient);
    EXPECT_EQ(ReadFill->OffsetY(), 7);
    EXPECT_EQ(ReadFill->Options(), TXcFillOptions{foQuickDraw});
}

TEST(XcCFCSettingObject, TextsFractionsAndNestedSettingsRoundTrip)
{
    // Covers a name containing a space, an angle and a position pair, a fractional strength, and
    // properties of nested objects: the brush, the gradient and the alpha blend's own fill.
    TXcCFCSettingObjects Source(nullptr);
    auto* Font = New<TFont>();
    Font->SetName("Courier New");
    Source.AddSetting(Font, "Font");
    auto* Caption = New<TXcFxCaption>();
    Caption->SetAngle(90);
    Caption->SetPos(3, 4);
    Source.AddSetting(Caption, "Caption");
    auto* Fill = New<TXcFillObject>();
    Fill->SetStyle(sfBrush);
    Fill->Brush()->SetColor(clNavy);
    Fill->Brush()->SetStyle(bsCross);
    Fill->Gradient()->SetColor(clRed);
    Fill->Gradient()->SetEndColor(clYellow);
    Fill->Gradient()->SetStyle(gstSquare);
    Fill->Gradient()->SetColorCount(16);
    Source.AddSetting(Fill, "Fill");
    auto* Effects = New<TXcBitmapEffectObject>();
    Effects->AlphaBlend()->SetStrength(0.25);
    Effects->AlphaBlend()->FillObject()->SetStyle(sfBrush);
    Effects->AlphaBlend()->FillObject()->Brush()->SetColor(clMaroon);
    Source.AddSetting(Effects, "Effects");

    TMemoryStream Stream;
    Source.WriteSettings(&Stream);
    Stream.SetPosition(0);
    TXcCFCSettingObjects Target(nullptr);
    Target.ReadSettings(&Stream);
    EXPECT_EQ(Stream.Position(), Stream.Size());

    auto* ReadFont = dynamic_cast<TFont*>(Target.FindSettingObject("Font"));
    ASSERT_NE(ReadFont, nullptr);
    EXPECT_EQ(ReadFont->Name(), "Courier New");
    auto* ReadCaption = dynamic_cast<TXcFxCaption*>(Target.FindSettingObject("Caption"));
    ASSERT_NE(ReadCaption, nullptr);
    EXPECT_EQ(ReadCaption->Angle(), 90);
    EXPECT_EQ(ReadCaption->PosX(), 3);
    EXPECT_EQ(ReadCaption->PosY(), 4);
    auto* ReadFill = dynamic_cast<TXcFillObject*>(Target.FindSettingObject("Fill"));
    ASSERT_NE(ReadFill, nullptr);
    EXPECT_EQ(ReadFill->Brush()->Color(), clNavy);
    EXPECT_EQ(ReadFill->Brush()->Style(), bsCross);
    EXPECT_EQ(ReadFill->Gradient()->Color(), clRed);
    EXPECT_EQ(ReadFill->Gradient()->EndColor(), clYellow);
    EXPECT_EQ(ReadFill->Gradient()->Style(), gstSquare);
    EXPECT_EQ(ReadFill->Gradient()->ColorCount(), 16);
    auto* ReadEffects = dynamic_cast<TXcBitmapEffectObject*>(Target.FindSettingObject("Effects"));
    ASSERT_NE(ReadEffects, nullptr);
    // 0.25 is exact in binary floating point, so the round trip must reproduce it exactly.
    EXPECT_EQ(ReadEffects->AlphaBlend()->Strength(), 0.25f);
    EXPECT_EQ(ReadEffects->AlphaBlend()->FillObject()->Style(), sfBrush);
    EXPECT_EQ(ReadEffects->AlphaBlend()->FillObject()->Brush()->Color(), clMaroon);
}

TEST(XcCFCSettingObject, AnEntryOfAnotherClassIsSkipped)
{
    TMemoryStream Stream;
    // The count of 2 announces two records. The first names TXcScrollBoxBevel, which is not a
    // settings class, so its whole record is skipped. In the second, the unknown property Unknown
    // is ignored and Color "255" reads back as clRed.
    WriteInt32(&Stream, 2);
    WriteObjectRecord(&Stream, false, [](TStream* Out) {
        WriteShortText(Out, "TXcScrollBoxBevel");
        WriteShortText(Out, "Stray");
        WriteShortText(Out, "Mode");
        WriteShortText(Out, "1");
        // An empty text closes the record's property list.
        WriteShortText(Out, "");
    });
    WriteObjectRecord(&Stream, false, [](TStream* Out) {
        WriteShortText(Out, "TXcColorObject");
        WriteShortText(Out, "Kept");
        WriteShortText(Out, "Unknown");
        WriteShortText(Out, "7");
        WriteShortText(Out, "Color");
        WriteShortText(Out, "255");
        WriteShortText(Out, "");
    });
    Stream.SetPosition(0);
    TXcCFCSettingObjects Pool(nullptr);
    Pool.ReadSettings(&Stream);
    ASSERT_EQ(Pool.Items()->Count(), 1);
    EXPECT_EQ(Pool.Items()->Strings(0), "Kept");
    EXPECT_EQ(static_cast<TXcColorObject*>(Pool.Items()->Objects(0))->Color(), clRed);
}

TEST(XcCFCSettingObject, ACorruptSettingsStreamRaisesTheReadError)
{
    // Three corrupt streams: a negative count, a count of 3 followed by a record holding only a
    // class name, and a Color value "red" the reader cannot parse.
    TMemoryStream Negative;
    WriteInt32(&Negative, -1);
    TMemoryStream Short;
    WriteInt32(&Short, 3);
    WriteObjectRecord(&Short, false, [](TStream* Out) { WriteShortText(Out, "TXcColorObject"); });
    TMemoryStream BadValue;
    WriteInt32(&BadValue, 1);
    WriteObjectRecord(&BadValue, false, [](TStream* Out) {
        WriteShortText(Out, "TXcColorObject");
        WriteShortText(Out, "C");
        WriteShortText(Out, "Color");
        WriteShortText(Out, "red");
        WriteShortText(Out, "");
    });
    for (TMemoryStream* Stream : {&Negative, &Short, &BadValue}) {
        Stream->SetPosition(0);
        TXcCFCSettingObjects Pool(nullptr);
        EXPECT_THROW(Pool.ReadSettings(Stream), EReadError);
        // Each failed read must leave no partial entry in the pool.
        EXPECT_EQ(Pool.Items()->Count(), 0);
    }
}

}  // namespace
