// What the stream, proxy, line and wait tests of the socket component share: a socket
// that records its events and can play a plan of platform send answers, and a stream
// connection on loopback between a client and the socket that adopted it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnnet/sockets/NetSocket.h"
#include "tests/support/MessagePump.h"

// A socket with its handle and window in reach that records what it is told.
class TRecordingSocket : public TNetSocket {
public:
    using TNetSocket::TNetSocket;

    TSocket Handle() const { return FHSocket; }
    TSocket LastAccepted() const { return FLastAccepted; }
    HWND Window() const { return FWindowHandle; }
    void Design() { IncludeState(csDesigning); }

    // Reads whatever OnDataAvailable offers into Received, ReadSize bytes at a time.
    void CollectData(int ReadSize = 4096)
    {
        OnDataAvailable = [this, ReadSize](TObject*, uint16_t Error) {
            DataErrors.push_back(Error);
            std::string Buffer(static_cast<size_t>(ReadSize), '\0');
            const int Got = Receive(Buffer.data(), ReadSize);
            if (Got > 0)
                Received.append(Buffer, 0, static_cast<size_t>(Got));
        };
    }

    // Every event as a short text, in order.
    void RecordEvents()
    {
        OnSessionConnected = [this](TObject*, uint16_t Error) { Events.push_back("connected " + std::to_string(Error)); };
        OnSessionClosed = [this](TObject*, uint16_t Error) { Events.push_back("closed " + std::to_string(Error)); };
        OnDataSent = [this](TObject*, uint16_t Error) { Events.push_back("sent " + std::to_string(Error)); };
    }

    // Answers of the platform's send to play before the real ones: n > 0 takes at most n
    // bytes, WouldBlock refuses and, as the platform does later, announces write
    // readiness, Fails(Code) fails with the platform error Code.
    static constexpr int WouldBlock = -1;
    static constexpr int Fails(int Code) { return -Code; }
    std::vector<int> SendPlan;
    std::vector<int> SendCalls;

    std::string Received;
    std::vector<uint16_t> DataErrors;
    std::vector<std::string> Events;
    int Errors = 0;

    // Readiness messages with the read bit that reached this socket.
    int ReadMessages = 0;

    // Sends Text from another socket and waits until this one has handled it, so that
    // each piece arrives in a read of its own.
    void ReceivePiece(TCustomNetSocket& From, const std::string& Text)
    {
        const int Before = ReadMessages;
        From.SendText(Text);
        EXPECT_TRUE(PumpUntil([&] {
            u_long Queued = 1;
            ioctlsocket(FHSocket, FIONREAD, &Queued);
            return ReadMessages > Before && Queued == 0;
        })) << Text;
    }

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_NETSOCKET_SELECT && static_cast<TSocket>(Message.WParam) == FHSocket &&
            (WSAGETSELECTEVENT(Message.LParam) & FD_READ))
            ++ReadMessages;
        TNetSocket::Dispatch(Message);
    }

    int TransmitChunk(const void* Data, int Len) override
    {
        SendCalls.push_back(Len);
        if (SendPlan.empty())
            return TNetSocket::TransmitChunk(Data, Len);
        const int Answer = SendPlan.front();
        SendPlan.erase(SendPlan.begin());
        if (Answer == WouldBlock) {
            PostMessageA(FWindowHandle, WM_NETSOCKET_SELECT, FHSocket, WSAMAKESELECTREPLY(FD_WRITE, 0));
            WSASetLastError(WSAEWOULDBLOCK);
            return SOCKET_ERROR;
        }
        if (Answer < 0) {
            WSASetLastError(-Answer);
            return SOCKET_ERROR;
        }
        return TNetSocket::TransmitChunk(Data, std::min(Len, Answer));
    }
};

using TSocketOwner = std::unique_ptr<TRecordingSocket, TObjectDeleter>;

// A stream socket listening on 127.0.0.1 that adopts each connection into a socket of
// its own, and clients that connect to it. Each test listens on a port of its own, so
// that connections of an earlier test still closing cannot be in the way.
class StreamSocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        static uint16_t NextPort = 47300;
        ListenPort = NextPort++;
        Listener.reset(New<TRecordingSocket>(nullptr));
        Listener->OnError = [this](TObject*) { ++Listener->Errors; };
        Listener->SetAddr("127.0.0.1");
        Listener->SetPort(std::to_string(ListenPort));
        Listener->OnSessionAvailable = [this](TObject*, uint16_t) {
            TSocket Handle = Listener->Accept();
            TRecordingSocket* Server = New<TRecordingSocket>(nullptr);
            Servers.emplace_back(Server);
            Server->OnError = [Server](TObject*) { ++Server->Errors; };
            Server->CollectData();
            Server->RecordEvents();
            Server->Dup(Handle);
        };
        Listener->Listen();
        ASSERT_EQ(Listener->State(), wsListening) << Listener->LastError();
    }

    // A client set up for 127.0.0.1:Port, not yet connected.
    TRecordingSocket* Client(uint16_t Port = 0)
    {
        TRecordingSocket* S = New<TRecordingSocket>(nullptr);
        Clients.emplace_back(S);
        S->OnError = [S](TObject*) { ++S->Errors; };
        S->SetAddr("127.0.0.1");
        S->SetPort(std::to_string(Port ? Port : ListenPort));
        S->CollectData();
        S->RecordEvents();
        return S;
    }

    // A client connected to the listener, with the socket that adopted its connection;
    // the events of the connect (the connection and the write readiness that follows it)
    // are behind both.
    TRecordingSocket* Connected()
    {
        TRecordingSocket* S = Client();
        const size_t Before = Servers.size();
        S->Connect();
        EXPECT_TRUE(PumpUntil([&] {
            return S->Events.size() == 2 && Servers.size() > Before && Servers.back()->State() == wsConnected &&
                   !Servers.back()->Events.empty();
        }));
        S->Events.clear();
        Servers.back()->Events.clear();
        return S;
    }

    TRecordingSocket* Server(size_t I = 0) { return I < Servers.size() ? Servers[I].get() : nullptr; }

    uint16_t ListenPort = 0;

    // Clients and servers go before the listener; the order keeps their handlers from
    // reaching freed sockets.
    std::vector<TSocketOwner> Clients;
    std::vector<TSocketOwner> Servers;
    TSocketOwner Listener;

    void TearDown() override
    {
        Clients.clear();
        Servers.clear();
        Listener.reset();
    }
};
