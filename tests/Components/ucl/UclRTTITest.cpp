/*
 * Checks that TUclRttiList counts holders per address, and that the global list exists only
 * between InitUclRtti and DoneUclRtti.
 */
#include "Components/ucl/UclRTTI.h"

#include <gtest/gtest.h>

TEST(UclRtti, ARecordLivesUntilItsLastHolderReleasesIt)
{
    TUclRttiList List;
    // A and B are distinct objects, so their addresses make two records even though both hold 0.
    const int A = 0, B = 0;
    List.Add(&A);
    List.Add(&A);
    List.Add(&B);
    EXPECT_EQ(List.Count(), 2u);
    EXPECT_EQ(List.RefCount(&A), 2);

    EXPECT_TRUE(List.Release(&A));
    EXPECT_EQ(List.RefCount(&A), 1);
    EXPECT_TRUE(List.Release(&A));
    EXPECT_EQ(List.RefCount(&A), 0);
    // Once the count reaches 0 the record is gone, so a further release returns false and only B's
    // record is left.
    EXPECT_FALSE(List.Release(&A));
    EXPECT_EQ(List.Count(), 1u);
}

TEST(UclRtti, TheListExistsOnlyBetweenStartUpAndShutDown)
{
    EXPECT_EQ(UclRttiList(), nullptr);
    InitUclRtti();
    ASSERT_NE(UclRttiList(), nullptr);
    const int Block = 0;
    UclRttiList()->Add(&Block);
    DoneUclRtti();
    EXPECT_EQ(UclRttiList(), nullptr);
}
