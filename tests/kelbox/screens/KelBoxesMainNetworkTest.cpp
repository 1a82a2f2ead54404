// The main window beside the box simulator, in the private network namespace: the boxes
// the simulator announces and reports become rows with their columns, the list follows
// renames, silence, a reboot after Set IP, deletions and replacements, and a picture of
// the window is left in the build tree for a person to look at. The tests skip unless
// they run beside the simulator (tests/kelbox/beside_boxsim.py).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kelbox/KelHooks.h"
#include "platform/Graphics.h"
#include "platform/core/Clock.h"
#include "platform/core/FilePaths.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tests/kelbox/BoxSimControl.h"
#include "tests/kelbox/screens/MainWindowFixture.h"
#include "tests/support/MessagePump.h"

namespace {

class MainWindowWithTheBoxSimulator : public MainWindowFixture {
protected:
    void SetUp() override
    {
        if (!TBoxSimSession::Available())
            GTEST_SKIP() << "needs the box simulator";
        ASSERT_TRUE(Control.Open());
        SetClock(&FakeClock);
        MainWindowFixture::SetUp();
        ASSERT_FALSE(Root->InitFailed());
        // Every cell the list paints, with the text it had then.
        TDTPaintText Inner = Tree()->OnPaintText;
        Tree()->OnPaintText = [this, Inner](TBaseDataTree* Sender, TCanvas* Canvas, PDataNode Node,
                                            TColumnIndex Column, TDSTTextType TextType) {
            Painted.push_back({Node, Column, CellText(Node, Column)});
            if (Inner)
                Inner(Sender, Canvas, Node, Column, TextType);
        };
    }

    void TearDown() override
    {
        if (!Form)
            return;
        MainWindowFixture::TearDown();
        SetClock(nullptr);
    }

    TCustomKelBox* Listed(const std::string& Name) const
    {
        for (TTarnObject* Obj : RowObjects())
            if (auto* Box = dynamic_cast<TCustomKelBox*>(Obj); Box && Box->GetStoredName() == Name)
                return Box;
        return nullptr;
    }

    TKelBox* Configured(const std::string& Name) const
    {
        auto* Box = dynamic_cast<TKelBox*>(Listed(Name));
        return Box && Box->ConfigReceived() ? Box : nullptr;
    }

    // Shows the window and lets it paint, with Box's row focused so that the header
    // carries the columns of its class.
    void ShowWithFocusOn(TTarnObject* Box)
    {
        Form->Show();
        Browser->SelectNode(RowOf(Box));
        PaintNow();
    }

    // Paints what is due at once and handles the messages waiting.
    void PaintNow()
    {
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Application->ProcessMessages();
    }

    int ColumnOf(const std::string& Caption) const
    {
        const std::vector<std::string> Captions = HeaderCaptions();
        auto It = std::find(Captions.begin(), Captions.end(), Caption);
        return It == Captions.end() ? -1 : static_cast<int>(It - Captions.begin());
    }

    // The captions that the box's class gives its columns.
    static std::vector<std::string> ClassCaptions(TTarnObject* Box)
    {
        TLParamDef Params;
        TParamsOpt Opt;
        InitParamsOpt(Opt);
        const int Count = Box->GetParams(Params, Opt);
        std::vector<std::string> Captions;
        for (int I = 0; I < Count; ++I)
            Captions.push_back(Params[static_cast<size_t>(I)].Caption);
        return Captions;
    }

    bool WasPainted(PDataNode Node, int Column, const std::string& Text) const
    {
        return std::any_of(Painted.begin(), Painted.end(), [&](const TPaint& P) {
            return P.Node == Node && P.Column == Column && P.Text == Text;
        });
    }

    struct TPaint {
        PDataNode Node;
        int Column;
        std::string Text;
    };

    TFakeClock FakeClock{9000000};
    TBoxSimSession Control;
    std::vector<TPaint> Painted;
};

std::string MacOf(int Model, int Number)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "02:4b:45:%02x:00:%02x", Model, Number);
    return Text;
}

// A 24-bit picture as a PNG file for a person to open: the rows go into stored (not
// compressed) deflate blocks, which every viewer reads.
class TPngFile {
public:
    static bool Write(const std::string& Path, TBitmap* Picture)
    {
        const uint32_t Width = static_cast<uint32_t>(Picture->Width());
        const uint32_t Height = static_cast<uint32_t>(Picture->Height());
        std::vector<uint8_t> Raw;
        Raw.reserve((Width * 3 + 1) * Height);
        for (uint32_t Y = 0; Y < Height; ++Y) {
            Raw.push_back(0);
            const auto* Row = static_cast<const uint8_t*>(Picture->ScanLine(static_cast<int>(Y)));
            for (uint32_t X = 0; X < Width; ++X)
                Raw.insert(Raw.end(), {Row[X * 3 + 2], Row[X * 3 + 1], Row[X * 3]});
        }
        std::vector<uint8_t> Header;
        Put32(Header, Width);
        Put32(Header, Height);
        Header.insert(Header.end(), {8, 2, 0, 0, 0});

        std::vector<uint8_t> File = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Chunk(File, "IHDR", Header);
        Chunk(File, "IDAT", Stored(Raw));
        Chunk(File, "IEND", {});
        FILE* Out = std::fopen(Path.c_str(), "wb");
        if (!Out)
            return false;
        const bool Written = std::fwrite(File.data(), 1, File.size(), Out) == File.size();
        return std::fclose(Out) == 0 && Written;
    }

private:
    static void Put32(std::vector<uint8_t>& To, uint32_t Value)
    {
        To.insert(To.end(), {static_cast<uint8_t>(Value >> 24), static_cast<uint8_t>(Value >> 16),
                             static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)});
    }

    static uint32_t Crc(const uint8_t* Data, size_t Size, uint32_t Crc = 0xFFFFFFFFu)
    {
        for (size_t I = 0; I < Size; ++I) {
            Crc ^= Data[I];
            for (int Bit = 0; Bit < 8; ++Bit)
                Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
        }
        return Crc;
    }

    static void Chunk(std::vector<uint8_t>& File, const char* Type, const std::vector<uint8_t>& Data)
    {
        Put32(File, static_cast<uint32_t>(Data.size()));
        const size_t TypeAt = File.size();
        File.insert(File.end(), Type, Type + 4);
        File.insert(File.end(), Data.begin(), Data.end());
        Put32(File, ~Crc(File.data() + TypeAt, File.size() - TypeAt));
    }

    static std::vector<uint8_t> Stored(const std::vector<uint8_t>& Raw)
    {
        std::vector<uint8_t> Z = {0x78, 0x01};
        size_t At = 0;
        do {
            const size_t Size = std::min<size_t>(Raw.size() - At, 65535);
            const bool Last = At + Size == Raw.size();
            Z.insert(Z.end(), {static_cast<uint8_t>(Last), static_cast<uint8_t>(Size), static_cast<uint8_t>(Size >> 8),
                               static_cast<uint8_t>(~Size), static_cast<uint8_t>(~Size >> 8)});
            Z.insert(Z.end(), Raw.begin() + static_cast<std::ptrdiff_t>(At),
                     Raw.begin() + static_cast<std::ptrdiff_t>(At + Size));
            At += Size;
        } while (At < Raw.size());
        uint32_t A = 1, B = 0;
        for (uint8_t Byte : Raw) {
            A = (A + Byte) % 65521;
            B = (B + A) % 65521;
        }
        Put32(Z, (B << 16) | A);
        return Z;
    }
};

// The window as it shows on the screen, frame included.
TBitmap* ScreenImage(HWND Wnd)
{
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
    RECT R;
    GetWindowRect(Wnd, &R);
    auto* Picture = New<TBitmap>();
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(R.right - R.left, R.bottom - R.top);
    HDC Screen = GetDC(nullptr);
    BitBlt(Picture->Canvas()->Handle(), 0, 0, Picture->Width(), Picture->Height(), Screen, R.left, R.top, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    return Picture;
}

}

TEST_F(MainWindowWithTheBoxSimulator, AnnouncedAndReportingBoxesBecomeRowsWithTheirColumns)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x61), "kel2-10,name=Stage,firmware=1.5.8.0"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x62), "kel8,name=Rack"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x20, 0x63), "kel2-10/100,name=Fresh", true));
    ASSERT_TRUE(PumpUntil([&] { return Configured("Stage") && Configured("Rack") && Listed("Fresh"); }));
    EXPECT_EQ(RowObjects().size(), 3u);

    TKelBox* Stage = Configured("Stage");
    ShowWithFocusOn(Stage);
    const std::vector<std::string> TwoPort = HeaderCaptions();
    EXPECT_EQ(TwoPort, ClassCaptions(Stage));
    ASSERT_GE(TwoPort.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(TwoPort.begin(), TwoPort.begin() + 5),
              (std::vector<std::string>{"Name", "MAC", "IP", "Firmware", "Status"}));
    EXPECT_EQ(TwoPort[5], "1:Mode");
    PDataNode Row = RowOf(Stage);
    EXPECT_EQ(CellText(Row, ColumnOf("Name")), "Stage");
    EXPECT_EQ(CellText(Row, ColumnOf("Firmware")), "1.5.8.0");
    EXPECT_EQ(CellText(Row, ColumnOf("Status")), "Alive");
    EXPECT_EQ(CellText(Row, ColumnOf("IP")), Stage->GetIpText());
    EXPECT_EQ(CellText(Row, ColumnOf("IP")).rfind("127.0.0.", 0), 0u);
    EXPECT_EQ(CellText(Row, ColumnOf("1:Mode")), "DMX Out");

    // An eight-port box brings its wider column set.
    TKelBox* Rack = Configured("Rack");
    Browser->SelectNode(RowOf(Rack));
    PaintNow();
    const std::vector<std::string> EightPort = HeaderCaptions();
    EXPECT_EQ(EightPort, ClassCaptions(Rack));
    EXPECT_GT(EightPort.size(), TwoPort.size());
    EXPECT_NE(ColumnOf("8:Mode"), -1);
    EXPECT_EQ(CellText(RowOf(Rack), ColumnOf("8:Mode")), "DMX Out");
    EXPECT_EQ(CellText(RowOf(Rack), ColumnOf("Name")), "Rack");

    // The announced box is listed by its name before it has a configuration.
    EXPECT_EQ(CellText(RowOf(Listed("Fresh")), 0), "Fresh");
}

TEST_F(MainWindowWithTheBoxSimulator, RenameInTheSimulatorIsRepaintedAtOnce)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x64), "kel2-10,name=Before"));
    ASSERT_TRUE(PumpUntil([&] { return Configured("Before") != nullptr; }));
    TKelBox* Box = Configured("Before");
    ShowWithFocusOn(Box);
    const int Name = ColumnOf("Name");
    ASSERT_NE(Name, -1);
    Painted.clear();

    ASSERT_TRUE(JsonOk(Control.Request("{\"op\": \"set\", \"mac\": \"" + MacOf(0x10, 0x64) +
                                       "\", \"field\": \"name\", \"value\": \"After\"}")));
    // Nothing but the reply and the list's own repaint timer makes the cell paint again.
    EXPECT_TRUE(PumpUntil([&] { return WasPainted(RowOf(Box), Name, "After"); }));
    EXPECT_EQ(Box->GetStoredName(), "After");
    EXPECT_EQ(RowObjects().size(), 1u);
}

TEST_F(MainWindowWithTheBoxSimulator, SilentBoxShowsNotAlive)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x65), "kel8,name=Quiet"));
    ASSERT_TRUE(PumpUntil([&] { return Configured("Quiet") != nullptr; }));
    TKelBox* Box = Configured("Quiet");
    ShowWithFocusOn(Box);
    const int Status = ColumnOf("Status");
    ASSERT_NE(Status, -1);
    EXPECT_EQ(CellText(RowOf(Box), Status), "Alive");

    ASSERT_TRUE(Control.Silence(MacOf(0x80, 0x65)));
    // A reply the box sent before it fell silent is already queued at the socket: let it be
    // handled now, or it would bring the box back to life after the ageing below.
    PumpUntil([] { return false; }, 300);
    // The fake clock stands still while messages are handled; the ageing is the poll
    // timer's, run here once the clock has moved past ten seconds.
    FakeClock.Advance(10600);
    Root->PollTimer(nullptr);
    EXPECT_EQ(CellText(RowOf(Box), Status), "Not Alive");
    Painted.clear();
    EXPECT_TRUE(PumpUntil([&] { return WasPainted(RowOf(Box), Status, "Not Alive"); }));
}

// A "Set IP" dialog answered with Ok whose closing holds the message loop until the root's
// socket holds a datagram, as hiding a window can take seconds on a busy display.
class TSlowClosingSetIpDialog : public TSetIpDialogLink {
public:
    TSlowClosingSetIpDialog(TNetSocket* Socket, std::string NewIp) : FSocket(Socket), FNewIp(std::move(NewIp)) {}

    void SetIpText(const std::string&) override {}
    void SetMaskText(const std::string& Text) override { FMask = Text; }
    void SetDhcpChecked(bool) override {}
    int DhcpTimeoutCount() override { return 10; }
    int DhcpTimeoutIndex() override { return 0; }
    void SetDhcpTimeoutIndex(int) override {}
    int ShowModal() override
    {
        // The thread is held as the closing holds it: nothing is handled meanwhile.
        const DWORD Start = GetTickCount();
        while (FSocket->RcvdCount() <= 0 && GetTickCount() - Start < 5000)
            Sleep(20);
        return 1;
    }
    std::string IpText() override { return FNewIp; }
    std::string MaskText() override { return FMask; }

private:
    TNetSocket* FSocket;
    std::string FNewIp;
    std::string FMask;
};

TEST_F(MainWindowWithTheBoxSimulator, RepliesQueuedWhileSetIpClosesDoNotEndTheReboot)
{
    const std::string Mac = MacOf(0x10, 0x66);
    ASSERT_TRUE(Control.AddBox(Mac, "kel2-10,name=Renumbered,addr=127.0.0.66,reboot=2"));
    ASSERT_TRUE(PumpUntil([&] { return Configured("Renumbered") != nullptr; }));
    TKelBox* Box = Configured("Renumbered");
    ShowWithFocusOn(Box);
    const int Status = ColumnOf("Status");
    ASSERT_NE(Status, -1);
    EXPECT_EQ(CellText(RowOf(Box), Status), "Alive");
    const int Since = Control.NextLogIndex();

    // Installed for this test only; the program's screens come back however it ends.
    struct TSlowScreens : TBoxScreenService {
        TKelBoxes* Root = nullptr;
        TBoxScreenService* Saved = &BoxScreenService();
        ~TSlowScreens() override { SetBoxScreenService(Saved); }
        std::unique_ptr<TSetIpDialogLink> NewSetIpDialog() override
        {
            return std::make_unique<TSlowClosingSetIpDialog>(Root->CmdSocket(), "127.0.0.86");
        }
    } SlowScreens;
    SlowScreens.Root = Root;
    SetBoxScreenService(&SlowScreens);
    Tree()->SetFocusedColumn(ColumnOf("IP"));
    Browser->EditCell(0, {});
    ASSERT_EQ(Control.WaitHex(1, "KO_SetIp", "", Since).size(), 1u);

    // What the box said before the command is no answer from the restarted box.
    PaintNow();
    EXPECT_EQ(CellText(RowOf(Box), Status), "Rebooting");
    Painted.clear();
    PaintNow();
    EXPECT_TRUE(WasPainted(RowOf(Box), Status, "Rebooting"));

    // Its first reply from the new address ends the reboot.
    EXPECT_TRUE(PumpUntil([&] { return Box->GetIpText() == "127.0.0.86" && !Box->Rebooting(); }));
    PaintNow();
    EXPECT_EQ(CellText(RowOf(Box), Status), "Alive");
}

TEST_F(MainWindowWithTheBoxSimulator, DeletedAndReplacedBoxesKeepTheFocusedRowAndTheScrollPosition)
{
    // More boxes than the window shows, one of them still unconfigured.
    constexpr int Boxes = 16;
    constexpr int Announced = 9;
    for (int I = 0; I < Boxes; ++I) {
        const std::string Name = "Box " + std::to_string(10 + I);
        ASSERT_TRUE(I == Announced ? Control.AddBox(MacOf(0x20, 0x70 + I), "kel2-10/100,name=" + Name, true)
                                   : Control.AddBox(MacOf(0x10, 0x70 + I), "kel2-10,name=" + Name));
        ASSERT_TRUE(PumpUntil([&] { return Listed(Name) != nullptr; }));
    }
    ASSERT_EQ(RowObjects().size(), static_cast<size_t>(Boxes));
    TCustomKelBox* Focused = Listed("Box 17");
    ShowWithFocusOn(Focused);
    Tree()->SetOffsetY(-3 * static_cast<int>(Tree()->DefaultNodeHeight()));
    PaintNow();
    const int Offset = Tree()->OffsetY();
    ASSERT_LT(Offset, 0);

    // A box that is gone from the network is deleted from the list below the focus.
    TCustomKelBox* Gone = Listed("Box 22");
    ASSERT_TRUE(Control.Remove(MacOf(0x10, 0x70 + 12)));
    // A reply the box sent before it went is read now, so it cannot bring the box back.
    Root->TakeQueuedDatagrams();
    Root->DeleteChild(Gone, true);
    PaintNow();
    EXPECT_EQ(RowObjects().size(), static_cast<size_t>(Boxes - 1));
    EXPECT_EQ(Listed("Box 22"), nullptr);
    EXPECT_EQ(Browser->FocusedObject(), Focused);
    EXPECT_EQ(Tree()->OffsetY(), Offset);

    // The announced box, once configured, is replaced by a box object of its model in
    // its own row, below the focused one.
    TCustomKelBox* Fresh = Listed("Box 19");
    ASSERT_FALSE(Is<TKelBox>(Fresh));
    const size_t Place = static_cast<size_t>(Root->IndexOfSub(Fresh));
    Fresh->SetIp("127.0.0.79", "255.255.255.0", 0);
    ASSERT_TRUE(PumpUntil([&] { return Configured("Box 19") != nullptr; }));
    PaintNow();
    TKelBox* Replaced = Configured("Box 19");
    EXPECT_EQ(RowObjects().size(), static_cast<size_t>(Boxes - 1));
    EXPECT_EQ(RowObjects()[Place], Replaced);
    EXPECT_EQ(Browser->FocusedObject(), Focused);
    EXPECT_EQ(Tree()->OffsetY(), Offset);
    EXPECT_EQ(CellText(RowOf(Replaced), 0), "Box 19");
}

TEST_F(MainWindowWithTheBoxSimulator, PictureOfTheWindowWithTheSimulatorsBoxes)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x81), "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x20, 0x82), "kel2-10/100,name=Stage Right,unsaved=1"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x83), "kel8,name=Dimmer Rack,leds=255"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x84), "kel8,name=Front of House,firmware=1.0.4.0"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x20, 0x85), "kel2-10/100,name=New Box", true));
    ASSERT_TRUE(PumpUntil([&] {
        return Configured("Stage Left") && Configured("Stage Right") && Configured("Dimmer Rack") &&
               Configured("Front of House") && Listed("New Box");
    }));
    ShowWithFocusOn(Configured("Stage Left"));

    char Exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Exe, MAX_PATH);
    const std::string Path = ExtractFilePath(Exe) + "main-window.png";
    TBitmap* Picture = ScreenImage(Form->Handle());
    EXPECT_TRUE(TPngFile::Write(Path, Picture));
    EXPECT_TRUE(FileExists(Path));

    // Dark text in the rows' area: the list shows what the boxes said.
    RECT Window;
    GetWindowRect(Form->Handle(), &Window);
    const TPoint Client = Form->ClientToScreen({0, 0});
    const int Top = Client.Y - Window.top + 30;
    int Dark = 0;
    for (int Y = Top; Y < Top + 80 && Y < Picture->Height(); ++Y)
        for (int X = 0; X < Picture->Width(); ++X) {
            const TColor C = Picture->Canvas()->Pixels(X, Y);
            Dark += (C & 0xFF) + ((C >> 8) & 0xFF) + ((C >> 16) & 0xFF) < 200;
        }
    EXPECT_GT(Dark, 200);
    Picture->Free();
}
