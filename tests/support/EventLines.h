// The lines an event log of the test fixtures wrote, read once.
#pragma once

#include <string>
#include <vector>

// The lines joined by "; "; the log is empty afterwards.
inline std::string TakeEventLines(std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Line : Lines)
        Text += (Text.empty() ? "" : "; ") + Line;
    Lines.clear();
    return Text;
}
