// The text the tests find on the screen and the pictures they compare are drawn in the
// metrics of Liberation Sans (Debian's fonts-liberation), which Wine draws for Arial and
// for every face it lacks, and of Wine's own faces (Debian's fonts-wine) for "MS Sans
// Serif", "Tahoma" and the caption buttons. Without them they would fail with a pixel
// mismatch; this check fails them first, naming the font.
#pragma once

#include <string>

#include <gtest/gtest.h>

// The face the display draws when Face is asked for.
std::string DrawnFace(const std::string& Face);

// Fails the test program at its start when the screen font is not installed.
class TScreenFontCheck : public testing::Environment {
public:
    void SetUp() override;
};
