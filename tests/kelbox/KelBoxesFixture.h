// What the box tests share: a command socket that records what is sent instead of
// sending it, a box root opened on it with a fake clock, a recorder of the notifications,
// and helpers that let the root hear datagrams.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kelbox/KelBoxes.h"
#include "kelbox/KelHooks.h"
#include "platform/Timer.h"
#include "platform/core/Clock.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tarnobject/core/SConstants.h"
#include "tests/kelbox/KelDatagrams.h"
#include "tests/tarnobject/NoticeRecorder.h"

struct TSentDatagram {
    uint32_t To;
    uint16_t Port;
    std::vector<uint8_t> Bytes;
};

// Opens without a platform socket (or fails to, when told), keeps every datagram sent, and
// hands out the datagrams queued in Incoming.
class TCaptureSocket : public TNetSocket {
    TARN_CLASS(TCaptureSocket, TNetSocket)
public:
    explicit TCaptureSocket(bool Opens = true) : TNetSocket(nullptr), FOpens(Opens) {}

    std::vector<TSentDatagram> Sent;
    std::deque<std::pair<std::vector<uint8_t>, uint32_t>> Incoming;
    int ListenCalls = 0;
    int Reads = 0;

    void Listen() override
    {
        ++ListenCalls;
        if (FOpens)
            SetState(wsConnected);
    }
    // Nothing queued reads as the platform's "would block".
    int ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int&) override
    {
        ++Reads;
        if (Incoming.empty())
            return -1;
        auto [Bytes, Ip] = Incoming.front();
        Incoming.pop_front();
        const int N = std::min(BufferSize, static_cast<int>(Bytes.size()));
        std::copy_n(Bytes.begin(), N, static_cast<uint8_t*>(Buffer));
        From.sin_addr.s_addr = Ip;
        return N;
    }
    bool MayHoldData() override { return !Incoming.empty(); }
    int SendTo(const sockaddr_in& Dest, int, const void* Data, int Len) override
    {
        auto* Bytes = static_cast<const uint8_t*>(Data);
        Sent.push_back({Dest.sin_addr.s_addr, ntohs(Dest.sin_port), std::vector<uint8_t>(Bytes, Bytes + Len)});
        return Len;
    }

private:
    bool FOpens;
};

class KelBoxesTest : public testing::Test, protected TNoticeRecorder {
protected:
    static constexpr uint32_t BoxAddress = IpOfOctets(127, 0, 0, 2);

    void SetUp() override
    {
        InitKelBoxes();
        SetClock(&FakeClock);
        InstallNoticeRecorder();
        Root = CreateKelBoxes(false);
        Socket = New<TCaptureSocket>();
        Root->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Socket));
        // Polls and ticks run when a test calls them, never on real time.
        Root->PollTimerObject()->SetEnabled(false);
    }

    void TearDown() override
    {
        FreeObject(Root);
        RestoreNotifyService();
        SetClock(nullptr);
        SetBoxScreenService(nullptr);
    }

    // The root hears a status reply (cut to Length bytes when given) from From.
    TKelBox* Hear(const keltest::TReplyFields& F, uint16_t Opcode = KO_Status, uint32_t From = BoxAddress,
                  size_t Length = 0)
    {
        auto D = keltest::StatusReply(Opcode, F);
        if (Length)
            D.resize(Length);
        Root->HandleReply(D, From);
        return dynamic_cast<TKelBox*>(Root->FindOrCreateBox(0, std::nullopt, false, F.Mac, From));
    }

    TKelBox* HearTwoPortBox() { return Hear(keltest::SampleReplyFields(2)); }

    TKelBox* BoxAt(int32_t Index) { return dynamic_cast<TKelBox*>(Root->GetSubObject(Index)); }

    std::vector<TSentDatagram>& Sent() { return Socket->Sent; }

    std::string LastSentHex() { return Sent().empty() ? "" : keltest::HexText(Sent().back().Bytes); }

    TFakeClock FakeClock{5000000};
    TKelBoxes* Root = nullptr;
    TCaptureSocket* Socket = nullptr;
};

// A folder of its own for "TarnBoxes.def", removed with the file afterwards.
class TTempFolder {
public:
    TTempFolder()
    {
        char Base[MAX_PATH];
        GetTempPathA(MAX_PATH, Base);
        FPath = std::string(Base) + "kelbox_test_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(FPath.c_str(), nullptr);
    }
    ~TTempFolder()
    {
        DeleteFileA(File().c_str());
        RemoveDirectoryA(FPath.c_str());
    }
    const std::string& Path() const { return FPath; }
    std::string File() const { return FPath + "\\TarnBoxes.def"; }

private:
    std::string FPath;
};

inline std::string ReadFileText(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}
