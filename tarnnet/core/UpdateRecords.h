// The update records that a remote peer sends to mirror network objects: a stream holds any
// number of them back to back, each a 16-byte header and a body that the target object
// reads itself (its fields for a data record, its run-time state for a status record).
// This unit owns the header layout and the walk over a stream of records; what a record
// does to its target is the network objects' business.
#pragma once

#include <cstdint>
#include <functional>

class TSReader;

// Header layout, little-endian.
namespace UpdateRecord {
constexpr int EndPosAt = 0;    // absolute stream position of the next record
constexpr int ClassIdAt = 4;   // a class id the receiver or one of its owners bears
constexpr int ReservedAt = 8;  // not read
constexpr int TargetIdAt = 12; // unique id of the object the record is about
constexpr int BodyAt = 16;
constexpr int HeaderSize = 16;

// The readers' stream form: format version 5, sub-version 5 for data records and 4 for
// status records, 1024-byte buffer, network flag set.
constexpr uint8_t DataSubVersion = 5;
constexpr uint8_t StatusSubVersion = 4;
} // namespace UpdateRecord

struct TUpdateRecordHeader {
    uint32_t EndPos = 0;
    uint32_t ClassId = 0;
    uint32_t Reserved = 0;
    uint32_t TargetId = 0;
};

// Reads the four header words at the reader's position.
TUpdateRecordHeader ReadUpdateRecordHeader(TSReader& Reader);

// Answers True when a target took the record (its body was read; the next record starts
// where reading stopped), False when nobody took it.
using TUpdateRecordTaker = std::function<bool(const TUpdateRecordHeader& Header, TSReader& Reader)>;

// Walks the records from the reader's position while a whole header and at least one body
// byte are left. A record nobody takes is skipped to its EndPos; the walk ends when the
// reader has already passed that position. With Guarded, a record whose taker raises is
// skipped to its EndPos when that lies beyond the record's start, and ends the walk
// otherwise (so a broken record can never send the walk back over itself); without
// Guarded the exception reaches the caller.
void WalkUpdateRecords(TSReader& Reader, const TUpdateRecordTaker& Take, bool Guarded);
