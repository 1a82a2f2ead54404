/*
 * Defines, for each index from 0 to 16, the category name and the default list declared in
 * kThirdParty.h, both arrays in the same fixed order.
 */
#include "Components/skins/core/kThirdParty.h"

const std::array<const char*, ThirdPartyCategoryCount> ThirdPartyCategoryNames = {
    "Edit",  "Button",   "BitBtn",   "CheckBox",    "ComboBox",   "Grid",    "GroupBox", "ListView",  "Panel",
    "TreeView", "wwEdit", "GridEh", "DataTree", "PageControl", "TabControl", "ToolBar", "StatusBar",
};

const std::array<const char*, ThirdPartyCategoryCount> ThirdPartyDefaults = {
    " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",
};
