// The main-menu line of a skinned form. The provider draws its form's whole frame, so the
// menu bar too: the line's section is painted into the window image below the caption,
// and every top item is painted over it by its own owner drawing (the skinned menu
// painter's) at the place the form's menu bar gives it. The provider owns one line and
// counts the lines through it; the count is cached by the provider.
//
// On an MDI parent the line shows what the form's menu bar holds: the active child's menu
// groups merged into the parent's items (MergedMenuGroups). While that child is maximised
// the line also shows its icon at the left and its minimise, restore and close buttons at
// the right end.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/Component.h"
#include "platform/ui/UiTypes.h"

class TForm;
class TkSkinProvider;
class TMenuItem;

// How many lines items of these widths take when they are laid out from StartX and an
// item that would end beyond Limit starts a new line at StartX again; the first line
// leaves FirstIndent pixels free before its first item. One at least.
int MenuBarLinesFor(const std::vector<int>& ItemWidths, int StartX, int Limit, int FirstIndent = 0);

class TkSkinMenuLine {
public:
    explicit TkSkinMenuLine(TkSkinProvider* Provider);

    // The lines the form's drawn top items take within its width less frames and borders.
    int CountLines() const;
    // The section over the menu band of Cache (the window image), a copy of the bare band
    // in Image, then each drawn top item by its owner drawing. False when an item's drawing
    // freed the form, and the provider with it.
    bool Paint(TBitmap* Cache);
    // The band as it was before the items were drawn over it.
    TBitmap* Image() const { return FImage.get(); }
    // A top item of the form's main menu painted into the window image again in State,
    // and R (window coordinates) copied to the window. False for any other item.
    bool RedrawItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State);

    // The MDI parent's active child while it is maximised; nil otherwise.
    TForm* MaximizedChild() const;
    // The maximised child's icon shows at the line's left end: it has a system menu, which
    // the system shows as the bar's first item.
    bool ChildIconShown() const;
    // The icon drawn there: the child's, else the program's small icon, else the
    // system's application icon.
    HICON ChildIcon() const;
    // The room the icon takes at the start of the first line: the width of the bar's item
    // for the child's system menu; 0 without that item.
    int ChildIconRoom() const;

private:
    // The visible top items of the form's menu bar, merged groups included, that have
    // owner drawing of their own, with their rectangles in window coordinates (empty
    // while the menu bar is not laid out).
    struct TDrawnItem {
        TMenuItem* Item;
        TRect Bounds;
    };
    std::vector<TDrawnItem> DrawnItems() const;
    int LineLimit() const;

    TkSkinProvider* FProvider;
    std::unique_ptr<TBitmap, TObjectDeleter> FImage;
};
