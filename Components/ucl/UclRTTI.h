// The run-time type-information list: records of type-information blocks made while the
// program runs, each with its reference count. The unit creates the list at start-up and
// releases every record with it at shut-down; between the two it may be used from any
// thread. The blocks are not the list's: their maker frees one once no holder is left
// (nothing in this program makes one at run time).
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

class TUclRttiList {
public:
    // Counts one more holder of Block, listing it when it is new.
    void Add(const void* Block);
    // Counts one holder less; the record goes when none is left. False for an unlisted block.
    bool Release(const void* Block);
    size_t Count() const;
    // The holders of Block; 0 when it is not listed.
    int RefCount(const void* Block) const;

private:
    struct TRecord {
        const void* Block;
        int RefCount;
    };
    mutable std::mutex FLock;
    std::vector<TRecord> FRecords;
};

// The list between the unit's start-up and shut-down; nil before and after.
TUclRttiList* UclRttiList();
void InitUclRtti();
void DoneUclRtti();
