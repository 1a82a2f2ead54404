// -9,876.54 and 9,876.54 dollars written in each of the sixteen negative and four positive
// currency patterns, by pattern number.
#pragma once

namespace amounttest {
inline constexpr const char* NegativeDollars[16] = {
    "($9,876.54)", "-$9,876.54", "$-9,876.54", "$9,876.54-", "(9,876.54$)", "-9,876.54$",
    "9,876.54-$",  "9,876.54$-", "-9,876.54 $", "-$ 9,876.54", "9,876.54 $-", "$ 9,876.54-",
    "$ -9,876.54", "9,876.54- $", "($ 9,876.54)", "(9,876.54 $)",
};
inline constexpr const char* PositiveDollars[4] = {"$9,876.54", "9,876.54$", "$ 9,876.54", "9,876.54 $"};
}  // namespace amounttest
