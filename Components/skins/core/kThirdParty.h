// The seventeen control categories of the skin manager's class-name lists: their names
// and the default list of each. The index order is fixed; the manager and the form
// adapters address the lists by index.
#pragma once

#include <array>

constexpr int ThirdPartyCategoryCount = 17;

extern const std::array<const char*, ThirdPartyCategoryCount> ThirdPartyCategoryNames;
// Each default is a single blank: no class names.
extern const std::array<const char*, ThirdPartyCategoryCount> ThirdPartyDefaults;
