/*
 * Carries DMX levels between the program and the boxes over multicast UDP, with one lazily opened
 * socket per pool group. Outgoing levels, from OutputBlock or from the linked root's PoolLink, go
 * through Send, which transmits on socket 0 only. Datagrams arriving on any socket pass through
 * DataAvailable to FrameReceived, which fills the matching input blocks and forwards full frames
 * to the root. LinkBoxRoot and the root's DestroyHook keep FBoxRoot and the root's callbacks in
 * step.
 */
#include "kelbox/TarnProtocol.h"

#include <vector>

#include "kelbox/KelBoxes.h"
#include "platform/Registry.h"
#include "platform/core/SysUtils.h"
#include "tarnnet/sockets/NetSocket.h"

namespace {

const char* const RegOutputEnabled = "OutputEnabled";

} // namespace

TTarnPoolProtocol::~TTarnPoolProtocol()
{
    for (TNetSocket*& Socket : FPoolSockets)
        FreeAndNil(Socket);
    // Unlinking clears the root's PoolLink and DestroyHook, whose lambdas capture this and would
    // otherwise call into the freed protocol.
    LinkBoxRoot(nullptr);
}

void TTarnPoolProtocol::InitNew()
{
    inherited::InitNew();
    SetName("TarnNet DMX Pool");
    SetInputBlockCount(PoolGroupCount, 0);
    NetCreated();
}

TNetSocket* TTarnPoolProtocol::PoolSocket(int Index) const
{
    return Index >= 0 && Index < PoolGroupCount ? FPoolSockets[static_cast<size_t>(Index)] : nullptr;
}

void TTarnPoolProtocol::LinkBoxRoot(TKelBoxes* Root)
{
    // The previous root's hooks are cleared first, so a root replaced here no longer sends through
    // or notifies this protocol.
    if (FBoxRoot) {
        FBoxRoot->PoolLink = nullptr;
        FBoxRoot->DestroyHook = nullptr;
    }
    FBoxRoot = Root;
    if (!Root)
        return;
    Root->PoolLink = [this](uint8_t Group, uint16_t Universe, uint16_t Start, TCustomKelBox* Box,
                            std::span<const uint8_t> Levels) { Send(Group, Universe, Start, Box, Levels); };
    Root->DestroyHook = [this](TKelBoxes*) { FBoxRoot = nullptr; };
}

void TTarnPoolProtocol::Open()
{
    for (uint8_t I = 0; I < PoolGroupCount; ++I)
        OpenSocket(I);
}

TNetSocket* TTarnPoolProtocol::NewPoolSocket(uint8_t)
{
    return New<TNetSocket>(nullptr);
}

void TTarnPoolProtocol::OpenSocket(uint8_t Index)
{
    // Send calls this every time; the check makes it a no-op once the socket exists.
    if (Index >= PoolGroupCount || FPoolSockets[Index])
        return;
    TNetSocket* Socket = NewPoolSocket(Index);
    FPoolSockets[Index] = Socket;
    Socket->OnDataAvailable = [this](TObject* Sender, uint16_t) { DataAvailable(Sender); };
    Socket->OnError = [](TObject*) {};
    Socket->SetLocalPort(IntToStr(PoolPort));
    Socket->SetPort(Socket->LocalPort());
    Socket->SetProto("udp");
    Socket->SetAddr("0.0.0.0");
    Socket->SetMultiCast(true);
    Socket->SetReuseAddr(true);
    Socket->SetReceiveBufferSize(PoolSocketReceiveBuffer);
    Socket->SetMultiCastAddrStr(PoolGroupText(Index));
    Socket->Listen();
}

void TTarnPoolProtocol::Send(uint8_t Group, uint16_t Universe, uint16_t Start, TCustomKelBox* Box,
                             std::span<const uint8_t> Levels)
{
    OpenSocket(0);
    // With no root linked, full blocks are always coded; Box may be nullptr here, as it is when
    // called from OutputBlock.
    const bool Compress = !FBoxRoot || FBoxRoot->AcceptsCompressedPool(Box);
    const std::vector<uint8_t> Frame = PoolFrame(Group, Universe, Start, Levels, Compress);
    TNetSocket* Sender = FPoolSockets[0];
    // Sending stops quietly when the frame is empty or socket 0 is not in the connected state.
    if (Frame.empty() || !Sender || Sender->State() != wsConnected)
        return;
    // A given box gets a unicast to its own IP; otherwise the group number is mapped to a group
    // index and its multicast address.
    const sockaddr_in To = NetSocketAddress(Box ? Box->Ip() : PoolGroupAddress(PoolGroupIndex(Group)), PoolPort);
    Sender->SendTo(To, sizeof To, Frame.data(), static_cast<int>(Frame.size()));
}

void TTarnPoolProtocol::OutputBlock(TDmxArea* Area, int32_t N, uint32_t)
{
    TDmxBlock* Block = Area ? Area->GetBlock(N) : nullptr;
    if (!Block)
        return;
    Assert(Block->Size() <= PoolLevelCount, "Assertion failure", TarnProtocolPath, BlockSizeAssertLine);
    Send(static_cast<uint8_t>(Block->G()), Block->U(), 0, nullptr, Block->Levels());
}

void TTarnPoolProtocol::DataAvailable(TObject* Sender)
{
    auto* Socket = dynamic_cast<TNetSocket*>(Sender);
    if (!Socket)
        return;
    std::array<uint8_t, PoolDatagramBufferSize> Buffer{};
    sockaddr_in From{};
    int FromLen = sizeof From;
    const int N = Socket->ReceiveFrom(Buffer.data(), static_cast<int>(Buffer.size()), From, FromLen);
    if (N <= 0)
        return;
    FrameReceived(std::span(Buffer.data(), static_cast<size_t>(N)), From.sin_addr.s_addr);
}

void TTarnPoolProtocol::FrameReceived(std::span<const uint8_t> D, uint32_t From)
{
    const auto Frame = ParsePoolFrame(D);
    if (!Frame)
        return;
    if (TDmxArea* Input = GetInputArea()) {
        for (int32_t I = 0; I < Input->GetBlockCount(); ++I) {
            TDmxBlock* Block = Input->GetBlock(I);
            if (!Block || Block->G() != Frame->Group || Block->U() != Frame->Universe)
                continue;
            // Offset restarts at zero for each matching block, so every block of the same group
            // and universe receives the whole frame.
            int32_t Offset = 0;
            Block->WriteData(Frame->Levels, Offset);
        }
    }
    // Only full frames reach the root, passed as the raw datagram after the input blocks have
    // taken their levels.
    if (Frame->Opcode == PO_Full && FBoxRoot)
        FBoxRoot->PoolFrameReceived(From, D);
    // Any parsed frame marks detection, even when no input block matched its group and universe.
    SetDetected(true);
}

void TTarnPoolProtocol::LoadRegistry(TRegistry* Reg)
{
    inherited::LoadRegistry(Reg);
    // An absent value counts as disabled rather than being read.
    FOutputEnabled = Reg->ValueExists(RegOutputEnabled) && Reg->ReadBool(RegOutputEnabled);
    if (FOutputEnabled)
        OpenSocket(0);
}

void TTarnPoolProtocol::SaveRegistry(TRegistry* Reg)
{
    inherited::SaveRegistry(Reg);
    Reg->WriteBool(RegOutputEnabled, FOutputEnabled);
}

void InitTarnProtocol()
{
    // Done is set before the dependent inits run, so a nested call made during them returns at
    // once.
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitKelBoxes();
    InitEtherOutputs();
    RegisterSobjClass<TTarnPoolProtocol>(CI_TarnPoolProtocol);
}
