// TXcDateList: the special dates of one calendar group, each entry a copy the list owns:
// a date (a time of day may be part of it), a description of at most 40 characters shown
// in hints, and two flag bytes that travel with the entry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/List.h"

constexpr size_t XcDateDescriptionLength = 40;

struct TXcDateEntry {
    uint64_t Reserved = 0;  // never read or written by this system
    TDateTime Date = 0;
    std::string Description;
    uint8_t Flags[2] = {};
};

class TXcDateList : public TList {
    TARN_CLASS(TXcDateList, TList)
public:
    // Frees every entry.
    ~TXcDateList() override;

    // Copies the date, the description and the flag bytes of entry Index into Entry. An
    // index past the end leaves Entry as it was; a negative one raises EListError.
    void GetEntry(int Index, TXcDateEntry& Entry) const;
    const TXcDateEntry* Entry(int Index) const { return static_cast<const TXcDateEntry*>(Items(Index)); }

protected:
    void Notify(void* Item, TListNotification Action) override;
};

// Appends a copy of Entry, its description cut to 40 characters; answers its index.
int AddDateEntry(TXcDateList* List, const TXcDateEntry& Entry);
