/*
 * Drives a TSerLed placed on a shown form, over the fake serial device that SerPortFixture
 * installs. OnChange states are collected in Changes, and colours are read back from the form's
 * device context after a repaint, so each check sees what was actually painted. A linked port sets
 * the state from its connection or from a chosen line signal, and a state set by hand while linked
 * raises; a ring lights the LED until its ring timer fires. The last test frees the LED from its
 * own OnChange for each way a change can arrive.
 */
#include "Components/serialport/SerPortCtl.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tests/Components/serialport/SerPortTestSupport.h"
#include "tests/support/FreedMemory.h"

namespace {

// Expected centre colours of the red glyph when lit and when off or disabled.
constexpr TColor LitRed = 0x0000FF;
constexpr TColor DarkRed = 0x000080;

class SerLedTest : public SerPortFixture {
protected:
    void SetUp() override
    {
        SerPortFixture::SetUp();
        // The LED is created with this form as its owner; TearDown frees the form.
        Form = New<TForm>(Application);
        Form->SetBorderStyle(bsSingle);
        Form->SetLeft(40);
        Form->SetTop(40);
        Form->SetClientSize(80, 60);
        Led = New<TSerLed>(Form);
        Led->SetBounds(10, 10, 25, 25);
        Led->SetParent(Form);
        Led->OnChange = [this](TObject*, TLedState S) { Changes.push_back(S); };
        // Showing the form gives it a window handle, which Shown needs for GetDC.
        Form->Show();
    }
    void TearDown() override
    {
        Form->Free();
        SerPortFixture::TearDown();
    }

    // The colour shown at (X, Y) of the LED's area, after a repaint.
    TColor Shown(int X, int Y)
    {
        // Repainting first makes the pixel reflect the state just set, not an earlier paint.
        Led->Repaint();
        HDC DC = GetDC(Form->Handle());
        const COLORREF C = GetPixel(DC, Led->Left() + X, Led->Top() + Y);
        ReleaseDC(Form->Handle(), DC);
        // The COLORREF is cast and compared directly with TColor constants such as clBlack and
        // LitRed.
        return static_cast<TColor>(C);
    }

    TForm* Form = nullptr;
    TSerLed* Led = nullptr;
    std::vector<TLedState> Changes;
};

TEST_F(SerLedTest, EverySettingOfStateFiresOnChange)
{
    Led->SetState(lsOn);
    // Setting the same state again still fires OnChange, so two entries are recorded.
    Led->SetState(lsOn);
    EXPECT_EQ(Changes, (std::vector<TLedState>{lsOn, lsOn}));
    EXPECT_EQ(Shown(12, 12), LitRed);
}

TEST_F(SerLedTest, TheGlyphIsCentredAndADisabledLedShowsItOff)
{
    Led->SetState(lsOn);
    // The 15-pixel glyph starts 5 pixels in: its black rim, and the background beside it.
    EXPECT_EQ(Shown(5, 12), clBlack);
    // The LED is 25 pixels wide and the glyph 15, so the glyph starts at (25 - 15) / 2 = 5 and its
    // far rim is at 5 + 15 - 1 = 19.
    EXPECT_EQ(Shown(19, 12), clBlack);
    EXPECT_EQ(Shown(12, 5), clBlack);
    EXPECT_NE(Shown(4, 12), clBlack);
    EXPECT_NE(Shown(20, 12), clBlack);
    // The glyph's corner is not drawn over: it shows the same background as (0, 0).
    EXPECT_EQ(Shown(5, 5), Shown(0, 0));
    Led->SetEnabled(false);
    // Disabled, the LED draws its off glyph although State is still lsOn.
    EXPECT_EQ(Shown(12, 12), DarkRed);
}

TEST_F(SerLedTest, CustomGlyphsAreKeptUntilAColourKindReturns)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Mine(New<TBitmap>());
    Mine->SetPixelFormat(pf24bit);
    Mine->SetSize(15, 15);
    Mine->Canvas()->Brush()->SetColor(clBlue);
    Mine->Canvas()->FillRect(TRect{0, 0, 15, 15});
    Mine->Canvas()->SetPixels(0, 14, clWhite);
    Led->SetGlyphOn(Mine.get());
    // Outside lkCustom the given bitmap is not kept: GlyphOn stays empty.
    EXPECT_TRUE(Led->GlyphOn()->Empty());
    Led->SetKind(lkCustom);
    Led->SetGlyphOn(Mine.get());
    Led->SetState(lsOn);
    EXPECT_EQ(Led->GlyphOn()->Canvas()->Pixels(7, 7), clBlue);
    // The kept custom glyph is marked transparent.
    EXPECT_TRUE(Led->GlyphOn()->Transparent());
    EXPECT_EQ(Shown(12, 12), clBlue);
    // Returning to a colour kind replaces the custom glyphs with the built-in red ones.
    Led->SetKind(lkRedLight);
    EXPECT_EQ(Led->GlyphOn()->Canvas()->Pixels(7, 7), LitRed);
    EXPECT_EQ(Led->GlyphOff()->Canvas()->Pixels(7, 7), DarkRed);
}

TEST_F(SerLedTest, APortDrivesTheStateAndItsRemovalTurnsTheLedOff)
{
    Port->OpenPort();
    // Linking an open port lights the LED at once, before any event arrives.
    Led->SetSerPort(Port);
    EXPECT_EQ(Led->State(), lsOn);
    try {
        // While a port is linked, setting the state by hand raises ESerPort.
        Led->SetState(lsOff);
        FAIL() << "no exception";
    } catch (const ESerPort& E) {
        EXPECT_EQ(E.Message(), "Cannot change led state if SerPort is selected");
    }
    Port->ClosePort();
    EXPECT_EQ(Led->State(), lsOff);
    Port->OpenPort();
    EXPECT_EQ(Led->State(), lsOn);
    // Freeing the port unlinks it from the LED, which goes off and accepts hand-set states again;
    // Port is nulled so TearDown does not free it twice.
    Port->Free();
    Port = nullptr;
    EXPECT_EQ(Led->SerPort(), nullptr);
    EXPECT_EQ(Led->State(), lsOff);
    Led->SetState(lsOn);
    EXPECT_EQ(Led->State(), lsOn);
}

TEST_F(SerLedTest, AFreedLedLeavesItsPort)
{
    Led->SetSerPort(Port);
    // After the freed LED, opening and closing the port must notify only the remaining link.
    Led->Free();
    Led = nullptr;
    TSerLink Link;
    Port->AttachLink(&Link);
    Port->OpenPort();
    Port->ClosePort();
    Port->DetachLink(&Link);
}

TEST_F(SerLedTest, ARingLightsTheLedUntilItsTimerTicks)
{
    Led->SetLedSignal(lsRing);
    // A long duration keeps the timer from firing by itself; OnTimer is called by hand below.
    Led->SetRingDuration(60000);
    Port->OpenPort();
    Led->SetSerPort(Port);
    EXPECT_EQ(Led->State(), lsOff);
    Fake->RaiseEvents(commbits::EvRing);
    // The ring arrives from the port's event side, so the state is polled until it changes.
    ASSERT_TRUE(Fake->WaitUntil([&] { return Led->State() == lsOn; }));
    EXPECT_TRUE(Led->RingTimer()->Enabled());
    Led->RingTimer()->OnTimer(Led->RingTimer());
    EXPECT_EQ(Led->State(), lsOff);
    EXPECT_FALSE(Led->RingTimer()->Enabled());
}

TEST_F(SerLedTest, ALedLeftByItsPortMidRingKeepsTheStateItIsGiven)
{
    Led->SetLedSignal(lsRing);
    Port->OpenPort();
    Led->SetSerPort(Port);
    Fake->RaiseEvents(commbits::EvRing);
    ASSERT_TRUE(Fake->WaitUntil([&] { return Led->State() == lsOn; }));
    // Unlinking mid-ring stops the ring timer, so it cannot later turn off a state set by hand.
    Led->SetSerPort(nullptr);
    EXPECT_FALSE(Led->RingTimer()->Enabled());
    Led->SetState(lsOn);
    EXPECT_EQ(Led->State(), lsOn);
}

TEST_F(SerLedTest, AClosedPortTurnsALitLedOff)
{
    Led->SetState(lsOn);
    // Linking a closed port turns a lit LED off, and OnChange reports both changes.
    Led->SetSerPort(Port);
    EXPECT_EQ(Led->State(), lsOff);
    EXPECT_EQ(Changes, (std::vector<TLedState>{lsOn, lsOff}));
    EXPECT_EQ(Shown(12, 12), DarkRed);
}

TEST_F(SerLedTest, ANilCustomGlyphEmptiesIt)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Mine(New<TBitmap>());
    Mine->SetSize(15, 15);
    Led->SetKind(lkCustom);
    Led->SetGlyphOn(Mine.get());
    Led->SetState(lsOn);
    // A nullptr custom glyph empties it, so the LED's centre shows only background.
    Led->SetGlyphOn(nullptr);
    EXPECT_TRUE(Led->GlyphOn()->Empty());
    EXPECT_EQ(Shown(12, 12), Shown(0, 0));
}

TEST_F(SerLedTest, ALineSignalFollowsThePort)
{
    Led->SetLedSignal(lsCTS);
    // CTS is already on when the port opens, so linking shows the LED lit at once.
    Fake->SetModemStatus(commbits::MsCtsOn);
    Port->OpenPort();
    Led->SetSerPort(Port);
    EXPECT_EQ(Led->State(), lsOn);
    // CTS goes off and its event is raised; the LED follows once the event is delivered.
    Fake->SetModemStatus(0);
    Fake->RaiseEvents(commbits::EvCts);
    ASSERT_TRUE(Fake->WaitUntil([&] { return Led->State() == lsOff; }));
}

// OnChange reports the new state, however it came: its handler may free the LED, which is
// then touched no more.
TEST_F(SerLedTest, ALedFreedByItsOnChangeIsNotUsedAfterwards)
{
    // Prepare sets the LED up before the freeing handler is armed, so only Change can fire it.
    struct Case {
        const char* Name;
        std::function<void(TSerLed*)> Prepare;
        std::function<void(TSerLed*)> Change;
    };
    // Captured by value so each lambda holds the port pointer itself.
    TSerPort* P = Port;
    const Case Cases[] = {
        {"its state set", [](TSerLed*) {}, [](TSerLed* L) { L->SetState(lsOn); }},
        {"an open port attached", [P](TSerLed*) { P->OpenPort(); }, [P](TSerLed* L) { L->SetSerPort(P); }},
        {"its port opening",
         [P](TSerLed* L) {
             P->ClosePort();
             L->SetSerPort(P);
         },
         [P](TSerLed*) { P->OpenPort(); }},
        {"the end of a ring",
         [P](TSerLed* L) {
             L->SetLedSignal(lsRing);
             L->SetSerPort(P);
         },
         [](TSerLed* L) { L->RingTimer()->OnTimer(L->RingTimer()); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case makes its own LED, which its OnChange is expected to free and set Doomed to
        // nullptr.
        TSerLed* Doomed = New<TSerLed>(Form);
        Doomed->SetParent(Form);
        C.Prepare(Doomed);
        Doomed->OnChange = FreeingHandler(Doomed);
        {
            // The watch spans only the change that frees the LED; Doomed is checked after it ends.
            TFreedMemoryWatch Watch;
            C.Change(Doomed);
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}
}
