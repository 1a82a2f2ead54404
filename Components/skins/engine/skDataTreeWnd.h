// The subclass of data trees (Components/DataTreeview) and their descendants: the edit's
// frame and colours, the tree's text colours and its column header painted from the skin.
// The header is taken over through the tree's owner-draw events, which the subclass fills
// only while they are empty and empties again when it goes. What it reads and writes on
// the tree goes through named properties (platform/core/NamedProperties.h), so a descendant
// that offers more ("VETColors", "PaintInfoColumn", "Themed") is recoloured too, and one
// that offers less keeps what it has.
//
//   auto* Subclass = New<TskDataTreeViewWnd>(Tree->Handle(), false, "EDIT", Manager, TreeSkinData);
#pragma once

#include <array>
#include <optional>

#include "Components/DataTreeview/DataTreeViewTypes.h"
#include "Components/skins/engine/skEditWnds.h"
#include "platform/core/NamedProperties.h"

// The data tree's named properties: "Header", "OnAdvancedHeaderDraw" and
// "OnHeaderDrawQueryElements" of the tree; "Options", "Height", "Color" (its background),
// "Font" and "SortDirection" of its header. Registered once; later calls
// change nothing.
void RegisterDataTreeProperties();

// The tree's owner-draw events, found by name.
using TAdvancedHeaderDrawProperties = TNamedPropertyTable<TDTAdvancedHeaderPaintEvent>;
using THeaderQueryProperties = TNamedPropertyTable<TDTHeaderPaintQueryElementsEvent>;

class TskDataTreeViewWnd : public TskEditWnd {
    TARN_CLASS(TskDataTreeViewWnd, TskEditWnd)
public:
    TskDataTreeViewWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                       TkCommonData* Data);
    void StoreDefaults() override;
    void RestoreDefaults() override;
    void ApplySkinParams() override;
    void WndProc(TMessage& Message) override;

    // The header painter and the element query the subclass puts into the tree's events:
    // it paints the background, the text and the sort glyph of each column itself.
    void PaintHeader(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements);
    void QueryHeaderElements(THeaderPaintElements& Elements);
    static constexpr THeaderPaintElements SkinnedHeaderElements =
        THeaderPaintElements{hpeBackground, hpeDropMark, hpeSortGlyph, hpeText};

    // The "VETColors" text colours in the order of VETColorNames, as the tree had them.
    static constexpr std::array<const char*, 3> VETColorNames{"CompressedTextColor", "FileTextColor",
                                                              "FolderTextColor"};
    std::array<std::optional<int32_t>, 3> SavedVETColors;
    // The header's hoOwnerDraw before the skin; unset without a header.
    std::optional<bool> SavedOwnerDraw;
    bool OwnHeaderDraw = false;
    bool OwnHeaderQuery = false;

private:
    void PaintColumn(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements);
    void PrintTree(TMessage& Message);
    void PaintNonClient();
    int HeaderHeightShown() const;
};
