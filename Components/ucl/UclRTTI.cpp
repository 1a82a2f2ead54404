/*
 * Keeps one process-wide, reference-counted list of block addresses, created by InitUclRtti and
 * destroyed by DoneUclRtti. Every member locks the list's mutex, and records are found by a linear
 * search on the address.
 */
#include "Components/ucl/UclRTTI.h"

#include <algorithm>
#include <memory>

namespace {
std::unique_ptr<TUclRttiList> RttiList;
}

void TUclRttiList::Add(const void* Block)
{
    std::lock_guard Guard(FLock);
    // Adding an address that is already listed only raises its count, so each address is held
    // once.
    auto Found = std::find_if(FRecords.begin(), FRecords.end(), [&](const TRecord& R) { return R.Block == Block; });
    if (Found != FRecords.end())
        ++Found->RefCount;
    else
        FRecords.push_back({Block, 1});
}

bool TUclRttiList::Release(const void* Block)
{
    std::lock_guard Guard(FLock);
    auto Found = std::find_if(FRecords.begin(), FRecords.end(), [&](const TRecord& R) { return R.Block == Block; });
    if (Found == FRecords.end())
        return false;
    // The record is erased at zero, so afterwards RefCount gives 0 and Release gives false.
    if (--Found->RefCount == 0)
        FRecords.erase(Found);
    return true;
}

size_t TUclRttiList::Count() const
{
    std::lock_guard Guard(FLock);
    return FRecords.size();
}

int TUclRttiList::RefCount(const void* Block) const
{
    std::lock_guard Guard(FLock);
    auto Found = std::find_if(FRecords.begin(), FRecords.end(), [&](const TRecord& R) { return R.Block == Block; });
    return Found == FRecords.end() ? 0 : Found->RefCount;
}

TUclRttiList* UclRttiList()
{
    return RttiList.get();
}

void InitUclRtti()
{
    // A second call replaces the list and drops all its records.
    RttiList = std::make_unique<TUclRttiList>();
}

void DoneUclRtti()
{
    RttiList.reset();
}
