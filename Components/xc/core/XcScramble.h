// The reversible scrambling of short texts with a 16-bit key, and the printable form of a
// byte string: "<decimal length>:" and four characters "0".."o" per three bytes.
#pragma once

#include <cstdint>
#include <string>

// Both keep the text's length.
std::string ScrambleText(const std::string& Text, uint16_t Key);
std::string UnscrambleText(const std::string& Text, uint16_t Key);

std::string TextToPrintable(const std::string& Bytes);
// Raises EConvertError when the length is not a decimal number, the body is not in whole
// groups of four characters "0".."o", or the length is beyond the decoded bytes: none of
// these comes from TextToPrintable, so the text is damaged (an INI file edited by hand)
// and is refused rather than read as bytes that were never there.
std::string PrintableToText(const std::string& Text);
