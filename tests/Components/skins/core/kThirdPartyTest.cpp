/*
 * Checks the category table: there are seventeen names in a fixed order, spot-checked at indexes
 * 0, 5, 10, 12 and 16. The test also checks that every category's default text is a single space.
 */
#include "Components/skins/core/kThirdParty.h"

#include <string>

#include <gtest/gtest.h>

TEST(SkinCategories, SeventeenCategoriesInTheirFixedOrderEachWithABlankDefault)
{
    ASSERT_EQ(ThirdPartyCategoryNames.size(), 17u);
    EXPECT_EQ(std::string(ThirdPartyCategoryNames[0]), "Edit");
    EXPECT_EQ(std::string(ThirdPartyCategoryNames[5]), "Grid");
    EXPECT_EQ(std::string(ThirdPartyCategoryNames[10]), "wwEdit");
    EXPECT_EQ(std::string(ThirdPartyCategoryNames[12]), "DataTree");
    EXPECT_EQ(std::string(ThirdPartyCategoryNames[16]), "StatusBar");
    for (const char* Default : ThirdPartyDefaults)
        EXPECT_EQ(std::string(Default), " ");
}
