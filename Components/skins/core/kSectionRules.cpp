/*
 * Finds a control kind's default skin section by scanning a table of kind ranges in order. It also
 * fixes how section names are stored, and blends two RGB colours channel by channel by a
 * transparency percentage, rounding half to even.
 */
#include "Components/skins/core/kSectionRules.h"

#include <algorithm>

#include "platform/core/SysUtils.h"

namespace {
struct TKindSection {
    TkControlKinds Kinds;
    const char* Section;
};

// The first entry whose ranges hold a kind gives its section, so a kind listed in two entries
// would take the earlier one; a kind in no entry gets nil.
const TKindSection KindSections[] = {
    {{{2, 8}, {10, 10}, {41, 41}, {76, 76}, {78, 78}, {83, 84}, {96, 97}, {131, 131}, {140, 140}, {227, 227}}, "EDIT"},
    {{{11, 18}, {81, 82}}, "COMBOBOX"},
    {{{19, 19}}, "BAR"},
    {{{20, 20}}, "BARTITLE"},
    {{{32, 32}, {152, 152}}, "CHECKBOX"},
    {{{33, 33}}, "RADIOBUTTON"},
    {{{51, 51}, {59, 59}, {68, 68}, {73, 73}}, "PANEL"},
    {{{52, 52}, {58, 58}}, "PANEL_LOW"},
    {{{53, 54}, {60, 60}}, "TOOLBAR"},
    {{{56, 56}}, "DRAGBAR"},
    {{{57, 57}}, "TABSHEET"},
    {{{74, 74}, {226, 226}}, "GROUPBOX"},
    {{{75, 75}}, "SPLITTER"},
    {{{92, 92}, {95, 95}}, "SPEEDBUTTON"},
    {{{93, 94}}, "BUTTON"},
    {{{98, 98}}, "TOOLBUTTON"},
    {{{141, 141}, {143, 143}}, "PAGECONTROL"},
    {{{151, 151}}, "STATUSBAR"},
    {{{161, 161}}, "GAUGE"},
    {{{165, 165}}, "TRACKBAR"},
};

uint8_t MixChannel(uint8_t Section, uint8_t Parent, int Transparency)
{
    int Sum = Transparency * Parent + (100 - Transparency) * Section;
    int Quotient = Sum / 100;
    int Remainder = Sum % 100;
    // Ties go to the even quotient: Transparency 50, Parent 255, Section 0 gives Sum 12750,
    // Quotient 127, Remainder 50, and odd 127 becomes 128; with Parent 253, Sum 12650 gives even
    // 126, which stays.
    if (Remainder > 50 || (Remainder == 50 && Quotient % 2 == 1))
        ++Quotient;
    return static_cast<uint8_t>(Quotient);
}
}

const char* DefaultSectionOfKind(int Kind)
{
    for (const TKindSection& Entry : KindSections)
        if (Entry.Kinds.Contains(Kind))
            return Entry.Section;
    return nullptr;
}

std::string StoredSectionName(const std::string& Value)
{
    return Value.empty() ? "UNKNOWN" : AnsiUpperCase(Value);
}

TColor MixByTransparency(TColor Section, TColor Parent, int Transparency)
{
    // Clamping keeps both weights within 0..100, so each channel's Sum stays within 0..25500 and
    // the quotient within a byte.
    int T = std::clamp(Transparency, 0, 100);
    auto S = static_cast<uint32_t>(Section);
    auto P = static_cast<uint32_t>(Parent);
    return RGB(MixChannel(GetRValue(S), GetRValue(P), T), MixChannel(GetGValue(S), GetGValue(P), T),
               MixChannel(GetBValue(S), GetBValue(P), T));
}
