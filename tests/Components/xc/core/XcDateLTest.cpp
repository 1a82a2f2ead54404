// The special-date list: owned entry copies, descriptions of at most 40 characters, and
// entry reads that leave the output alone past the end.
#include "Components/xc/core/XcDateL.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Builds an entry with the given date, description and both flags, and leaves Reserved at its
// default.
TXcDateEntry DateEntry(TDateTime Date, const std::string& Description, uint8_t Flag0 = 0, uint8_t Flag1 = 0)
{
    TXcDateEntry Entry;
    Entry.Date = Date;
    Entry.Description = Description;
    Entry.Flags[0] = Flag0;
    Entry.Flags[1] = Flag1;
    return Entry;
}

// AddDateEntry returns the new index, 0 and then 1. The held entry is a copy: its description is
// cut from 55 to 40 characters, and the later change to Source does not reach it.
TEST(XcDateList, AddDateEntryKeepsACopyCutTo40Characters)
{
    TXcDateList List;
    TXcDateEntry Source = DateEntry(45658.25, std::string(55, 'd'), 3, 4);
    Source.Reserved = 77;
    EXPECT_EQ(AddDateEntry(&List, Source), 0);
    EXPECT_EQ(AddDateEntry(&List, DateEntry(45659, "second")), 1);
    Source.Description = "changed";

    const TXcDateEntry* Held = List.Entry(0);
    EXPECT_EQ(Held->Date, 45658.25);
    EXPECT_EQ(Held->Description, std::string(40, 'd'));
    EXPECT_EQ(Held->Flags[0], 3);
    EXPECT_EQ(Held->Flags[1], 4);
    EXPECT_EQ(List.Entry(1)->Description, "second");
}

// The date, description and flags are copied, but Out.Reserved keeps its own 5 rather than the
// source's 9.
TEST(XcDateList, GetEntryCopiesAllButTheLeadingField)
{
    TXcDateList List;
    TXcDateEntry Source = DateEntry(45658.5, "New year", 1, 2);
    Source.Reserved = 9;
    AddDateEntry(&List, Source);

    TXcDateEntry Out;
    Out.Reserved = 5;
    List.GetEntry(0, Out);
    EXPECT_EQ(Out.Date, 45658.5);
    EXPECT_EQ(Out.Description, "New year");
    EXPECT_EQ(Out.Flags[0], 1);
    EXPECT_EQ(Out.Flags[1], 2);
    EXPECT_EQ(Out.Reserved, 5u);
}

// With one entry, indexes 1 and 5 are past the end and leave Out as it was without an error. Index
// -1 raises EListError.
TEST(XcDateList, GetEntryPastTheEndLeavesTheOutputAndANegativeIndexFails)
{
    TXcDateList List;
    AddDateEntry(&List, DateEntry(1, "one"));
    TXcDateEntry Out = DateEntry(7, "untouched", 8, 9);
    List.GetEntry(1, Out);
    List.GetEntry(5, Out);
    EXPECT_EQ(Out.Date, 7);
    EXPECT_EQ(Out.Description, "untouched");
    EXPECT_EQ(Out.Flags[0], 8);
    EXPECT_THROW(List.GetEntry(-1, Out), EListError);
}

// The list lives on the heap so that deleting it frees the entries still held. Delete(1) moves "2"
// down to index 1.
TEST(XcDateList, DeletedAndRemainingEntriesAreFreed)
{
    auto* List = new TXcDateList;
    for (int I = 0; I < 3; ++I)
        AddDateEntry(List, DateEntry(I, std::to_string(I)));
    List->Delete(1);
    EXPECT_EQ(List->Count(), 2);
    EXPECT_EQ(List->Entry(1)->Description, "2");
    delete List;
}

}  // namespace
