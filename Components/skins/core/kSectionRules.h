// The rules of the per-control skin state that need no window: the default skin section
// of each control kind, the sets of kinds with special behaviour, how a section name is
// stored, and how a section's colour is mixed with its parent's by transparency.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/Colors.h"

// A set of control kinds 0..255; a kind outside that range is in no set.
class TkControlKinds {
public:
    // Inclusive ranges of kinds.
    constexpr TkControlKinds(std::initializer_list<std::pair<int, int>> Ranges)
    {
        for (const auto& [First, Last] : Ranges)
            for (int Kind = First; Kind <= Last; ++Kind)
                FBits[static_cast<size_t>(Kind) / 64] |= uint64_t(1) << (Kind % 64);
    }
    constexpr bool Contains(int Kind) const
    {
        if (Kind < 0 || Kind > 255)
            return false;
        return (FBits[static_cast<size_t>(Kind) / 64] >> (Kind % 64)) & 1;
    }

private:
    std::array<uint64_t, 4> FBits{};
};

// Kinds that keep no mouse-over state and never count as active through the mouse.
inline constexpr TkControlKinds NoHotStateKinds{{19, 19}, {51, 74}, {110, 110}, {141, 161}};
// Kinds whose frame is redrawn on focus changes and on mouse enter and leave.
inline constexpr TkControlKinds FocusFrameKinds{{2, 18}, {41, 41}, {76, 84}, {96, 97}, {131, 140}};
// Kinds that never show a glow (kinds 92 to 94 neither, by their own rule).
inline constexpr TkControlKinds NoGlowKinds{{51, 52}, {54, 54}, {56, 60},   {68, 68},   {73, 74}, {110, 110},
                                            {141, 141}, {143, 143}, {151, 151}, {161, 161}, {226, 226}};

// The control kinds (TkCommonData::ControlKind) that this system's skinned classes set;
// the default sections above follow from them.
constexpr int ckEdit = 3;  // skinned edit and combo box
constexpr int ckCheckBox = 32;
constexpr int ckPanel = 51;
constexpr int ckCoolBar = 53;
constexpr int ckToolBar = 54;
constexpr int ckScrollBox = 58;
constexpr int ckSplitter = 75;
constexpr int ckSpeedButton = 92;
constexpr int ckSectionColoured = 97;  // takes its section's colours as an edit does
constexpr int ckComboEdit = 138;
constexpr int ckPageControl = 141;
constexpr int ckScrollBar = 142;
constexpr int ckFormProvider = 224;
constexpr int ckFrameAdapter = 226;
constexpr int ckAdaptedControl = 227;  // a control adapted by a form provider

// The section a control of this kind takes when it names none; nil for a kind without
// one (such a control takes its class name in upper case).
const char* DefaultSectionOfKind(int Kind);

// What a section name is stored as: upper case, "UNKNOWN" for an empty name.
std::string StoredSectionName(const std::string& Value);

// The background colour of a section of colour Section over a parent of colour Parent
// when Transparency per cent of the parent shows through: per channel
// (T x parent + (100 - T) x section) / 100, rounded half to even. Both colours are plain
// RGB; the result's top byte is 0. Transparency is taken within 0..100.
TColor MixByTransparency(TColor Section, TColor Parent, int Transparency);
