// The popup menu that stands in for a skinned form's system menu. The provider takes
// WS_SYSMENU off the form so that the system draws no caption buttons; this menu then
// offers the window commands, with the captions and shortcuts of the window's real system
// menu and the application's own additions to it. It is also the one place that decides
// which caption buttons exist and which are enabled.
//
//   auto* Menu = New<TkSystemMenu>(Provider);   // takes the provider's form
//   Menu->RefreshItems(false);                  // visibility and enabled state follow the form
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"

class TkSkinProvider;

// Captions for commands that the window's system menu has no text for; constants, as the
// program keeps no string resources.
extern const char* const SysMenuRestoreText;
extern const char* const SysMenuMoveText;
extern const char* const SysMenuSizeText;
extern const char* const SysMenuMinimizeText;
extern const char* const SysMenuMaximizeText;
extern const char* const SysMenuCloseText;
extern const char* const SkinChooserText;

class TkSystemMenu : public TPopupMenu {
    TARN_CLASS(TkSystemMenu, TPopupMenu)
public:
    explicit TkSystemMenu(TkSkinProvider* AOwner);

    TCustomForm* Form() const { return FForm; }
    void SetForm(TCustomForm* Value) { FForm = Value; }
    // The items copied from the window's system menu at the last build.
    int ExtraCount() const { return FExtraCount; }

    // Restore, Move, Size, Minimize, Maximize, a line, the application's items of the
    // window's system menu with a line after them, and Close last.
    void BuildItems();
    // Builds again when asked, then shows and enables each standard item by the rules below.
    void RefreshItems(bool Rebuild);
    // The window's menu holds an application command that no item here stands for.
    bool MissesForeignItems();
    // The submenu "Available skins" at the top, one radio item per skin of the manager,
    // the current skin checked.
    void AddSkinChooser();
    // Takes the chooser and the line after it out again.
    void RemoveSkinChooser();
    // Told after the items changed; the items draw no glyphs of their own to update.
    void UpdateGlyphsNoOp() {}

    bool ShowsClose() const;
    bool ShowsMaximize() const;
    bool ShowsMinimize() const;
    bool ShowsRestore() const;
    bool ShowsSize() const;
    bool CanMaximize() const;
    bool CanMinimize() const;
    bool CanMove() const;
    bool CanRestore() const;
    bool CanSize() const;

private:
    TMenuItem* AddStandardItem(const char* Name, uint16_t Command, const char* Fallback, void (TkSystemMenu::*Click)());
    void AddLine();
    void AddForeignItems(HMENU SystemMenu, const std::vector<std::pair<int, TMenuItem*>>& Kept);
    void SetItemState(const char* Name, bool Visible, bool Enabled);
    bool SendCommand(uint16_t Command);
    bool ShowsSizeButton(TBorderIcon Icon) const;
    bool FormIsIconic() const;
    bool IsMdiChild() const;
    bool HasCaptionBorder() const;

    void RestoreClick();
    void MoveClick();
    void SizeClick();
    void MinimizeClick();
    void MaximizeClick();
    void CloseClick();

    TkSkinProvider* FProvider;
    TCustomForm* FForm;
    int FExtraCount = 0;
};
