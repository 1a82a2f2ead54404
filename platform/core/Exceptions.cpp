/*
 * Builds the EAssertionFailed message from the failed text, which defaults to "Assertion failure",
 * plus the path and line, and keeps all three parts. AssertionFailed throws it.
 */
#include "platform/core/Exceptions.h"

namespace {
std::string AssertionMessage(std::string_view Text, std::string_view Path, int Line)
{
    std::string Shown = Text.empty() ? std::string("Assertion failure") : std::string(Text);
    return Shown + " (" + std::string(Path) + ", line " + std::to_string(Line) + ")";
}
}

EAssertionFailed::EAssertionFailed(std::string_view Text, std::string_view Path, int Line)
    : Exception(AssertionMessage(Text, Path, Line)),
      FText(Text.empty() ? "Assertion failure" : Text), FPath(Path), FLine(Line)
{
}

void AssertionFailed(std::string_view Text, std::string_view Path, int Line)
{
    throw EAssertionFailed(Text, Path, Line);
}
