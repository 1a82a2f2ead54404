// What the edits' text model reads of the keyboard: the keys it handles, by the platform's
// key numbers (XcBaseEdit.cpp checks them against the platform's), and the bits of the
// keyboard state that all edits share. Kept free of the platform's headers, so that the
// text model builds without a window.
#pragma once

#include <cstdint>

constexpr uint16_t ekBack = 0x08;
constexpr uint16_t ekReturn = 0x0D;
constexpr uint16_t ekEscape = 0x1B;
constexpr uint16_t ekEnd = 0x23;
constexpr uint16_t ekHome = 0x24;
constexpr uint16_t ekLeft = 0x25;
constexpr uint16_t ekRight = 0x27;
constexpr uint16_t ekInsert = 0x2D;
constexpr uint16_t ekDelete = 0x2E;

// Bits of the shared edit state.
constexpr uint8_t esInsert = 0x01;
constexpr uint8_t esShift = 0x02;
constexpr uint8_t esCtrl = 0x04;
constexpr uint8_t esAlt = 0x08;
