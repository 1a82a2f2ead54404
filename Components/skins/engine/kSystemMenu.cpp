#include "Components/skins/engine/kSystemMenu.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/Application.h"
#include "platform/core/StringList.h"

const char* const SysMenuRestoreText = "Restore";
const char* const SysMenuMoveText = "Move";
const char* const SysMenuSizeText = "Size";
const char* const SysMenuMinimizeText = "Minimize";
const char* const SysMenuMaximizeText = "Maximize";
const char* const SysMenuCloseText = "Close";
const char* const SkinChooserText = "Available skins";

namespace {
constexpr const char* SkinChooserName = "SkinSelectItem";

struct TSysMenuText {
    bool Found = false;
    std::string Caption;
    std::string ShortCut;
};

// The text of a system-menu item, split at the tab into caption and shortcut text.
TSysMenuText SysMenuText(HMENU Menu, UINT Item, UINT Flag)
{
    TSysMenuText Text;
    if (!Menu)
        return Text;
    char Buffer[256];
    const int Length = GetMenuStringA(Menu, Item, Buffer, sizeof Buffer, Flag);
    if (Length <= 0)
        return Text;
    Text.Found = true;
    std::string Whole(Buffer, static_cast<size_t>(Length));
    const size_t Tab = Whole.find('\t');
    Text.Caption = Whole.substr(0, Tab);
    if (Tab != std::string::npos)
        Text.ShortCut = Whole.substr(Tab + 1);
    return Text;
}

// A text shown as it is in a menu caption: each "&" doubled, so that none marks a key.
std::string DoubledHotkeys(const std::string& Text)
{
    std::string Caption;
    for (char C : Text) {
        if (C == '&')
            Caption += '&';
        Caption += C;
    }
    return Caption;
}

HMENU WindowSystemMenu(TCustomForm* Form)
{
    return Form && Form->HandleAllocated() ? GetSystemMenu(Form->Handle(), FALSE) : nullptr;
}
}

namespace {
// The item of the menu (its own or another's) whose tag is that command, or nil.
TMenuItem* FindItemOfCommand(TMenuItem* Items, UINT Id)
{
    for (int I = 0; I < Items->Count(); ++I)
        if (Items->Items(I)->Tag() == intptr_t(Id))
            return Items->Items(I);
    return nullptr;
}
}

TkSystemMenu::TkSystemMenu(TkSkinProvider* AOwner) : TPopupMenu(AOwner), FProvider(AOwner), FForm(AOwner->Form())
{
    SetName("SysMenu");
    BuildItems();
}

void TkSystemMenu::BuildItems()
{
    // Items another component put in (a form's own commands) are its own: they keep their
    // places while the menu builds its items again.
    std::vector<std::pair<int, TMenuItem*>> Kept;
    for (int I = 0; I < Items()->Count(); ++I)
        if (Items()->Items(I)->Owner() != this)
            Kept.emplace_back(I, Items()->Items(I));
    for (const auto& [Index, Item] : Kept)
        Items()->Remove(Item);
    Items()->Clear();
    FExtraCount = 0;
    HMENU SystemMenu = WindowSystemMenu(FForm);
    AddStandardItem("skIR", SC_RESTORE, SysMenuRestoreText, &TkSystemMenu::RestoreClick);
    AddStandardItem("skIM", SC_MOVE, SysMenuMoveText, &TkSystemMenu::MoveClick);
    AddStandardItem("skIS", SC_SIZE, SysMenuSizeText, &TkSystemMenu::SizeClick);
    AddStandardItem("skIN", SC_MINIMIZE, SysMenuMinimizeText, &TkSystemMenu::MinimizeClick);
    AddStandardItem("skIX", SC_MAXIMIZE, SysMenuMaximizeText, &TkSystemMenu::MaximizeClick);
    AddLine();
    AddForeignItems(SystemMenu, Kept);
    if (FExtraCount > 0)
        AddLine();
    TMenuItem* Close = AddStandardItem("skIC", SC_CLOSE, SysMenuCloseText, &TkSystemMenu::CloseClick);
    const TSysMenuText Text = SysMenuText(SystemMenu, SC_CLOSE, MF_BYCOMMAND);
    if (!Text.ShortCut.empty())
        Close->SetShortCut(TextToShortCut(Text.ShortCut));
    for (const auto& [Index, Item] : Kept)
        Items()->Insert(std::min(Index, Items()->Count()), Item);
}

bool TkSystemMenu::MissesForeignItems()
{
    HMENU SystemMenu = WindowSystemMenu(FForm);
    const int Count = SystemMenu ? GetMenuItemCount(SystemMenu) : 0;
    for (int I = 0; I < Count; ++I) {
        const UINT Id = GetMenuItemID(SystemMenu, I);
        if (Id < SC_SIZE && SysMenuText(SystemMenu, static_cast<UINT>(I), MF_BYPOSITION).Found &&
            !FindItemOfCommand(Items(), Id))
            return true;
    }
    return false;
}

TMenuItem* TkSystemMenu::AddStandardItem(const char* Name, uint16_t Command, const char* Fallback,
                                         void (TkSystemMenu::*Click)())
{
    const TSysMenuText Text = SysMenuText(WindowSystemMenu(FForm), Command, MF_BYCOMMAND);
    auto* Item = New<TMenuItem>(this);
    Item->SetName(Name);
    Item->SetCaption(Text.Found ? Text.Caption : Fallback);
    Item->SetTag(Command);
    Item->OnClick = [this, Click](TObject*) { (this->*Click)(); };
    Items()->Add(Item);
    return Item;
}

void TkSystemMenu::AddLine()
{
    auto* Line = New<TMenuItem>(this);
    Line->SetCaption(cLineCaption);
    Items()->Add(Line);
}

// The application's own commands (ids below SC_SIZE) keep working through the copy:
// a click posts their command to the form as the system menu would.
void TkSystemMenu::AddForeignItems(HMENU SystemMenu, const std::vector<std::pair<int, TMenuItem*>>& Kept)
{
    if (!SystemMenu)
        return;
    const int Count = GetMenuItemCount(SystemMenu);
    for (int I = 0; I < Count; ++I) {
        const UINT Id = GetMenuItemID(SystemMenu, I);
        // A command a kept item already stands for (its tag) is not copied beside it.
        const auto StandsFor = [Id](const std::pair<int, TMenuItem*>& K) { return K.second->Tag() == intptr_t(Id); };
        if (Id >= SC_SIZE || std::any_of(Kept.begin(), Kept.end(), StandsFor))
            continue;
        const TSysMenuText Text = SysMenuText(SystemMenu, static_cast<UINT>(I), MF_BYPOSITION);
        if (!Text.Found)
            continue;
        auto* Item = New<TMenuItem>(this);
        Item->SetCaption(Text.Caption);
        Item->SetTag(static_cast<intptr_t>(Id));
        if (!Text.ShortCut.empty())
            Item->SetShortCut(TextToShortCut(Text.ShortCut));
        Item->OnClick = [this, Id](TObject*) {
            if (FForm && FForm->HandleAllocated())
                PostMessageA(FForm->Handle(), WM_SYSCOMMAND, Id, 0);
        };
        Items()->Add(Item);
        ++FExtraCount;
    }
}

void TkSystemMenu::RefreshItems(bool Rebuild)
{
    if (Rebuild)
        BuildItems();
    if (!FForm)
        return;
    SetItemState("skIR", ShowsRestore(), CanRestore());
    SetItemState("skIM", true, CanMove());
    SetItemState("skIS", ShowsSize(), CanSize());
    SetItemState("skIN", ShowsMinimize(), CanMinimize());
    SetItemState("skIX", ShowsMaximize(), CanMaximize());
    SetItemState("skIC", ShowsClose(), true);
}

void TkSystemMenu::SetItemState(const char* Name, bool Visible, bool Enabled)
{
    auto* Item = dynamic_cast<TMenuItem*>(FindComponent(Name));
    if (!Item)
        return;
    Item->SetVisible(Visible);
    Item->SetEnabled(Enabled);
}

void TkSystemMenu::AddSkinChooser()
{
    TkSkinManager* Manager = FProvider->SkinData()->GetSkinManager();
    if (!Manager)
        return;
    auto Names = std::unique_ptr<TStringList, TObjectDeleter>(New<TStringList>());
    std::string FirstName;
    Manager->GetSkinNames(Names.get(), 2, FirstName);
    if (Names->Count() == 0)
        return;
    auto* Chooser = New<TMenuItem>(this);
    Chooser->SetName(SkinChooserName);
    Chooser->SetCaption(SkinChooserText);
    Items()->Insert(0, Chooser);
    auto* Line = New<TMenuItem>(this);
    Line->SetCaption(cLineCaption);
    Items()->Insert(1, Line);
    for (int I = 0; I < Names->Count(); ++I) {
        const std::string Name = Names->Strings(I);
        auto* Skin = New<TMenuItem>(this);
        // A "&" here can only be part of the skin's name: it is shown doubled, and the item
        // keeps the name itself, since a name with its marks stripped names no skin at all.
        Skin->SetCaption(DoubledHotkeys(Name));
        Skin->SetName(SkinChooserName + std::to_string(I));
        Skin->SetRadioItem(true);
        // A new column every 20 skins keeps a long list on the screen.
        if (I > 0 && I % 20 == 0)
            Skin->SetBreak(mbBreak);
        // The menu's loop runs the program's handlers, which may free the manager before the
        // choice comes.
        Skin->OnClick = [Manager, Alive = Manager->LifeWatch(), Name](TObject*) {
            if (Alive())
                Manager->SetSkinName(Name);
        };
        Chooser->Add(Skin);
        Skin->SetChecked(Name == Manager->SkinName());
    }
}

void TkSystemMenu::RemoveSkinChooser()
{
    if (Items()->Count() == 0 || Items()->Items(0)->Name() != SkinChooserName)
        return;
    TMenuItem* Chooser = Items()->Items(0);
    Chooser->Clear();
    Chooser->Free();
    // The line after it goes too: the platform's menus show doubled lines, and the next
    // chooser brings its own.
    if (Items()->Count() > 0 && Items()->Items(0)->IsLine())
        Items()->Items(0)->Free();
}

// ---------------------------------------------------------------------------------------
// Which commands exist and which are enabled

bool TkSystemMenu::FormIsIconic() const
{
    return FForm->HandleAllocated() && IsIconic(FForm->Handle());
}

bool TkSystemMenu::IsMdiChild() const
{
    return FForm->FormStyle() == fsMDIChild;
}

bool TkSystemMenu::HasCaptionBorder() const
{
    return FForm->BorderStyle() == bsSingle || FForm->BorderStyle() == bsSizeable;
}

bool TkSystemMenu::ShowsSizeButton(TBorderIcon Icon) const
{
    if (!FProvider->HasSysMenu())
        return false;
    return FormIsIconic() || IsMdiChild() || (HasCaptionBorder() && FForm->BorderIcons().Contains(Icon));
}

bool TkSystemMenu::ShowsClose() const
{
    return FProvider->HasSysMenu();
}

bool TkSystemMenu::ShowsMaximize() const
{
    return ShowsSizeButton(biMaximize);
}

bool TkSystemMenu::ShowsMinimize() const
{
    return ShowsSizeButton(biMinimize);
}

bool TkSystemMenu::ShowsRestore() const
{
    return FProvider->HasSysMenu() && (IsMdiChild() || HasCaptionBorder());
}

bool TkSystemMenu::ShowsSize() const
{
    const TFormBorderStyle Border = FForm->BorderStyle();
    return IsMdiChild() || (Border != bsNone && Border != bsDialog && Border != bsToolWindow);
}

bool TkSystemMenu::CanMaximize() const
{
    if (!FForm->BorderIcons().Contains(biMaximize))
        return false;
    return IsMdiChild() || (FForm->WindowState() != wsMaximized && HasCaptionBorder());
}

bool TkSystemMenu::CanMinimize() const
{
    return FForm->BorderIcons().Contains(biMinimize) && FForm->WindowState() != wsMinimized;
}

bool TkSystemMenu::CanMove() const
{
    return FForm->WindowState() != wsMaximized;
}

bool TkSystemMenu::CanRestore() const
{
    const TWindowState State = FForm->WindowState();
    return (FForm->BorderIcons().Contains(biMaximize) && State != wsNormal) || State == wsMinimized;
}

bool TkSystemMenu::CanSize() const
{
    return FForm->BorderStyle() != bsSingle && !FormIsIconic();
}

// ---------------------------------------------------------------------------------------
// Clicks

// The form's handling of the command may free the form, and this menu with it; true when
// the menu is still there.
bool TkSystemMenu::SendCommand(uint16_t Command)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (FForm && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_SYSCOMMAND, Command, 0);
    return Alive();
}

void TkSystemMenu::RestoreClick()
{
    if (SendCommand(SC_RESTORE))
        RefreshItems(false);
}

void TkSystemMenu::MoveClick()
{
    SendCommand(SC_MOVE);
}

void TkSystemMenu::SizeClick()
{
    SendCommand(SC_SIZE);
}

// The main form minimises the whole application, as its task-bar button does.
void TkSystemMenu::MinimizeClick()
{
    if (FForm && FForm == Application->MainForm()) {
        // The form's OnResize may free it, and this menu with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Application->Minimize();
        if (Alive())
            RefreshItems(false);
        return;
    }
    SendCommand(SC_MINIMIZE);
}

void TkSystemMenu::MaximizeClick()
{
    if (SendCommand(SC_MAXIMIZE))
        RefreshItems(false);
}

void TkSystemMenu::CloseClick()
{
    SendCommand(SC_CLOSE);
}
