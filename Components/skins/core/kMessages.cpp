/*
 * Keeps the process-wide list of records lent with skin commands. A TkLentRecord adds its command
 * and address while it lives, and IsLentRecord looks them up under the same lock.
 */
#include "Components/skins/core/kMessages.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {
struct TLentRecords {
    std::mutex Lock;
    // A record may be lent again while it is lent (a nested send); each lending counts.
    std::vector<std::pair<uint16_t, intptr_t>> Entries;
};

TLentRecords& LentRecords()
{
    static TLentRecords Records;
    return Records;
}
}

TkLentRecord::TkLentRecord(uint16_t Command, const void* Record) : FCommand(Command), FRecord(Record)
{
    TLentRecords& Records = LentRecords();
    std::lock_guard<std::mutex> Guard(Records.Lock);
    Records.Entries.emplace_back(FCommand, LParam());
}

TkLentRecord::~TkLentRecord()
{
    TLentRecords& Records = LentRecords();
    std::lock_guard<std::mutex> Guard(Records.Lock);
    // The search runs from the back and removes one entry, so a nested lending of the same pair
    // stays registered until the outer one ends too.
    auto Entry = std::find(Records.Entries.rbegin(), Records.Entries.rend(), std::make_pair(FCommand, LParam()));
    if (Entry != Records.Entries.rend())
        Records.Entries.erase(std::next(Entry).base());
}

bool IsLentRecord(uint16_t Command, intptr_t LParam)
{
    // Zero is never taken as a lent record, and the check takes no lock.
    if (LParam == 0)
        return false;
    TLentRecords& Records = LentRecords();
    std::lock_guard<std::mutex> Guard(Records.Lock);
    return std::find(Records.Entries.begin(), Records.Entries.end(), std::make_pair(Command, LParam)) !=
           Records.Entries.end();
}
