/*
 * Reads the 16-byte update record header as four consecutive long words. WalkUpdateRecords reads
 * each header before calling the taker, so the taker starts at the body. Afterwards the walk moves
 * the reader to the next record unless the taker already left it there.
 */
#include "tarnnet/core/UpdateRecords.h"

#include <exception>

#include "tarnobject/core/SObjects.h"

TUpdateRecordHeader ReadUpdateRecordHeader(TSReader& Reader)
{
    TUpdateRecordHeader Header;
    Header.EndPos = Reader.ReadLongWord();
    Header.ClassId = Reader.ReadLongWord();
    Header.Reserved = Reader.ReadLongWord();
    Header.TargetId = Reader.ReadLongWord();
    return Header;
}

void WalkUpdateRecords(TSReader& Reader, const TUpdateRecordTaker& Take, bool Guarded)
{
    const int64_t Size = Reader.GetSize();
    // Needs a header plus one body byte. With Size 40 and the position at 24, 24 + 16 is not below
    // 40, so the walk stops.
    while (Reader.GetPos() + UpdateRecord::HeaderSize < Size) {
        const int64_t Start = Reader.GetPos();
        const TUpdateRecordHeader Header = ReadUpdateRecordHeader(Reader);
        const int64_t EndPos = Header.EndPos;
        bool Taken = false;
        try {
            Taken = Take(Header, Reader);
        } catch (const std::exception&) {
            if (!Guarded)
                throw;
            // An EndPos at or before the record's start would read the same record again, so the
            // walk ends.
            if (EndPos <= Start)
                return;
            Reader.Seek(EndPos);
            continue;
        }
        if (Taken)
            continue;
        // A taker that refused the record but read past EndPos leaves no valid place to continue.
        if (Reader.GetPos() > EndPos)
            return;
        Reader.Seek(EndPos);
    }
}
