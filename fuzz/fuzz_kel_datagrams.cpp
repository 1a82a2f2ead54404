// Arbitrary bytes as a box's status reply and as an announcement. Parsing must never
// read beyond the datagram, and what it takes must be consistent: no reply without a
// MAC, port records all or none, names of at most 31 characters in replies and 32 in
// announcements.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzChecks.h"
#include "kelbox/core/KelProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::span<const uint8_t> D(Data, Size);
    if (auto R = ParseStatusReply(D)) {
        Check(!IsZeroMac(R->Mac));
        Check(R->PortCount == 2 || R->PortCount == 8);
        Check(R->Ports.empty() || R->Ports.size() == R->PortCount);
        Check(!R->Complete() || R->Firmware.has_value());
        Check(!R->Name || R->Name->size() <= kelwire::MaxNameLength);
        Check(!R->SaveChangesPending || R->Opcode == KO_Status);
    }
    if (auto A = ParseAnnouncement(D)) {
        Check(!IsZeroMac(A->Mac));
        Check(A->Name.size() <= kelwire::AnnounceNameSize);
    }
    return 0;
}
