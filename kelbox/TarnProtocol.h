// TTarnPoolProtocol ("TarnNet DMX Pool"): DMX levels between the program and the boxes on
// UDP port 37900. A block of up to 512 levels goes out as one datagram, to the group its
// group number selects or to one box; frames that boxes send into the pool are written
// into the protocol's 16 input blocks, each taking the frames of its group (G) and
// universe (U). Frame layouts and the run-length coding are in PoolFrames.h.
//
// Sixteen sockets listen on port 37900 with address reuse, socket i joined to group
// 237.1.2.(i + 1); none exists until Open, Send, OutputBlock or a registry load with
// "OutputEnabled" opens one, and they stay open until the protocol is freed. Everything
// runs on the main thread.
//
// The box root is linked with LinkBoxRoot: its predefined boxes then send their DMX ranges
// through this protocol, it decides whether full blocks go coded, and it hears the full
// frames that boxes send.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kelbox/core/PoolFrames.h"
#include "tarnnet/EtherOutputs.h"

class TCustomKelBox;
class TKelBoxes;
class TNetSocket;

// The receive buffer of each pool socket: a second of frames of 16 universes at 44 Hz
// (about 360 KB), which a platform that hands every socket on the port the frames of every
// group gives each of them, waits there while the program catches up.
constexpr int PoolSocketReceiveBuffer = 512 * 1024;

// The source path and line that the block-size assertion of OutputBlock carries.
inline constexpr const char* TarnProtocolPath = "kelbox\\TarnProtocol";
constexpr int BlockSizeAssertLine = 497;

class TTarnPoolProtocol : public TDmxEtherProtocol {
    TARN_CLASS(TTarnPoolProtocol, TDmxEtherProtocol)
public:
    // Frees every pool socket and leaves the box root.
    ~TTarnPoolProtocol() override;
    // "TarnNet DMX Pool" with 16 input blocks.
    void InitNew() override;

    // Nil for an index beyond 15 and for a socket not opened.
    TNetSocket* PoolSocket(int Index) const;
    bool OutputEnabled() const { return FOutputEnabled; }
    TKelBoxes* BoxRoot() const { return FBoxRoot; }
    // Links Root (nil unlinks): the root's PoolLink sends through this protocol, and the
    // root tells when it goes. The root's own PoolLink and DestroyHook are taken over.
    void LinkBoxRoot(TKelBoxes* Root);

    // Opens the 16 pool sockets.
    void Open() override;
    // Opens socket Index, joined to group 237.1.2.(Index + 1); nothing for an index beyond
    // 15 or a socket that exists. A socket that does not open stays, closed: socket
    // failures show only in its state.
    void OpenSocket(uint8_t Index);
    // Sends Levels (at most 512; more sends nothing) from Start: to Box when given, else
    // to the group of Group. A full block goes coded unless the linked root says that a
    // receiver cannot take it. Opens socket 0, which sends.
    void Send(uint8_t Group, uint16_t Universe, uint16_t Start, TCustomKelBox* Box, std::span<const uint8_t> Levels);
    // Block N of Area to the group of the block's G with its U; Ip is not used. A block
    // of more than 512 levels fails an assertion.
    void OutputBlock(TDmxArea* Area, int32_t N, uint32_t Ip) override;

    // The pool sockets' handler: reads one datagram and hands it to FrameReceived.
    void DataAvailable(TObject* Sender);
    // A datagram from From (network order): a full or coded frame goes to every input
    // block of its group and universe and marks the protocol detected; the linked root
    // also hears full frames. Everything else is ignored.
    void FrameReceived(std::span<const uint8_t> D, uint32_t From);

    // "OutputEnabled", when present (else False); enabled output opens socket 0.
    void LoadRegistry(TRegistry* Reg) override;
    void SaveRegistry(TRegistry* Reg) override;

protected:
    // A new socket for pool socket Index; tests answer sockets of their own.
    virtual TNetSocket* NewPoolSocket(uint8_t Index);

private:
    std::array<TNetSocket*, PoolGroupCount> FPoolSockets{};
    TKelBoxes* FBoxRoot = nullptr;
    bool FOutputEnabled = false;
};

// The start-up of this unit: the box and Ethernet output classes it builds on and class
// id 324 TTarnPoolProtocol. Running it again does nothing.
void InitTarnProtocol();
