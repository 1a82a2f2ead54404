/*
 * Builds the network channel frame's tool bars, block selector and sources panel in code, and
 * binds the channel view to a DMX area or to one of its blocks. SetArea fills the selector and,
 * when no block is bound, falls back to ShowWholeArea. SetBlock and ShowWholeArea each install a
 * level reader and writer, set the channel count and call the binding hook. Whether sources may be
 * shown and whether they are shown are tracked apart, so the user's choice survives a spell of
 * unavailability. Dispatch closes the parent form when a changed-sub-objects message concerns the
 * bound area, as IsAncestorOrSelf decides.
 */
#include "browser/channels/TarnChanViewFrame.h"

#include <algorithm>
#include <string>

#include "Components/skins/bars/kScrollBar.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSplitter.h"
#include "Components/skins/tools/kToolBar.h"
#include "browser/channels/ChanColl.h"
#include "browser/channels/ChannelView.h"
#include "browser/channels/InpSources.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/ToolWin.h"
#include "tarnnet/DmxAreas.h"
#include "tarnobject/core/SConstants.h"

namespace {

// Item indices of EditCombo; SetMonitorOnly picks one of them from the monitor state.
constexpr int MonitorItem = 0;
constexpr int EditItem = 1;
// Lower bound of the width cap in FrameResize, so even a very narrow frame leaves the sources
// panel 30 pixels.
constexpr int NarrowestSources = 30;

// The button is owned by Owner, which frees it, but sits inside Bar, which lays it out.
TToolButton* AddButton(TkToolBar* Bar, TComponent* Owner)
{
    auto* Button = New<TToolButton>(Owner);
    Button->SetParent(Bar);
    return Button;
}

}  // namespace

// Zero channels and no collection are handed to the view; the frame is passed both as the frame
// and as the last argument.
TTarnChanView::TTarnChanView(TTarnChanFrame* AFrame, TScrollBar* AHScroll, TScrollBar* AVScroll, const TRect& ABounds)
    : TChannelview(AFrame, 0, AHScroll, AVScroll, nullptr, ABounds, AFrame)
{
}

TTarnChanFrame* TTarnChanView::Frame() const
{
    // The static cast relies on the only constructor taking a TTarnChanFrame.
    return static_cast<TTarnChanFrame*>(TChannelview::Frame());
}

TTarnChanFrame::TTarnChanFrame(TComponent* AOwner) : TChanFrame(AOwner)
{
    SetWidth(1000);
    ControlBar1->SetHeight(26);

    SourceFrame1 = New<TSourceFrame>(this);
    SourceFrame1->SetName("SourceFrame1");
    SourceFrame1->SetAlign(alRight);
    SourceFrame1->SetWidth(555);
    SourceFrame1->SetParent(this);
    kSplitter1 = New<TkSplitter>(this);
    kSplitter1->SetName("kSplitter1");
    kSplitter1->SetAlign(alRight);
    kSplitter1->SetWidth(10);
    kSplitter1->SetParent(this);

    Formatbar = MakeBar("Formatbar", ControlBar1);
    Formatbar->SetBounds(0, 0, 153, 25);
    Formatbar->SetButtonWidth(41);
    Formatbar->SetShowCaptions(true);
    Formatbar->SetDragMode(dmAutomatic);
    ToolButton1 = AddButton(Formatbar, this);
    ToolButton1->SetCaption("Format");
    ToolButton1->SetStyle(tbsDropDown);
    ToolButton1->SetDropdownMenu(FormatMenu);
    EditCombo = New<TkComboBox>(this);
    EditCombo->SetName("EditCombo");
    EditCombo->SetStyle(csDropDownList);
    EditCombo->SetDropDownCount(8);
    EditCombo->SetWidth(114);
    EditCombo->SetParent(Formatbar);
    EditCombo->Items()->Add("Monitor");
    EditCombo->Items()->Add("Edit");
    // Starts in Edit; SetMonitorOnly moves it to Monitor and disables it when needed.
    EditCombo->SetItemIndex(EditItem);
    EditCombo->OnChange = [this](TObject* Sender) { EditComboChange(Sender); };

    ToolBar1 = MakeBar("ToolBar1", ControlBar1);
    ToolBar1->SetBounds(160, 0, 105, 28);
    ComboBox2 = New<TkComboBox>(this);
    ComboBox2->SetName("ComboBox2");
    ComboBox2->SetStyle(csDropDownList);
    ComboBox2->SetDropDownCount(8);
    ComboBox2->SetWidth(97);
    ComboBox2->SetParent(ToolBar1);
    ComboBox2->OnChange = [this](TObject* Sender) { ComboBox2Change(Sender); };

    // Channelbar must exist before AddToggle below captures it for the "Channel Control" item.
    BuildChannelbar();

    kToolBar1 = MakeBar("kToolBar1", ControlBar1);
    // Placed at the right edge of the control bar; FrameResize keeps it there.
    kToolBar1->SetBounds(ControlBar1->Width() - 80, 0, 80, 25);
    kToolBar1->SetAnchors({akTop, akRight});
    kToolBar1->SetList(true);
    kToolBar1->SetShowCaptions(true);
    ShowSourcesButton = AddButton(kToolBar1, this);
    ShowSourcesButton->SetCaption("Show Sources");
    // The button acts only while sources are available; SetSourcesAvailable also hides it
    // otherwise.
    ShowSourcesButton->OnClick = [this](TObject*) {
        if (FSourcesAvailable)
            ShowSources(!SourcesShown());
    };

    Visibletoolsmenu = New<TPopupMenu>(this);
    Visibletoolsmenu->SetName("Visibletoolsmenu");
    auto* Title = New<TMenuItem>(Visibletoolsmenu);
    Title->SetCaption("Visible Tools");
    Title->SetEnabled(false);
    Visibletoolsmenu->Items()->Add(Title);
    // Each item starts checked, and each click flips its check and shows or hides its bar to
    // match.
    auto AddToggle = [this](const char* Caption, TkToolBar* Bar) {
        auto* Item = New<TMenuItem>(Visibletoolsmenu);
        Item->SetCaption(Caption);
        Item->SetChecked(true);
        Item->OnClick = [Item, Bar](TObject*) {
            Item->SetChecked(!Item->Checked());
            Bar->SetVisible(Item->Checked());
        };
        Visibletoolsmenu->Items()->Add(Item);
        return Item;
    };
    ViewItem = AddToggle("View", Formatbar);
    ChannelControlItem = AddToggle("Channel Control", Channelbar);
    // The menu appears on a right click anywhere on the control bar.
    ControlBar1->SetPopupMenu(Visibletoolsmenu);

    OnResize = [this](TObject*) { FrameResize(); };
}

// Unaligned and non-wrapping, so the caller's SetBounds alone places the bar inside the control
// bar.
TkToolBar* TTarnChanFrame::MakeBar(const char* Name, TWinControl* Parent)
{
    auto* Bar = New<TkToolBar>(this);
    Bar->SetName(Name);
    Bar->SetAlign(alNone);
    Bar->SetWrapable(false);
    Bar->SetParent(Parent);
    return Bar;
}

void TTarnChanFrame::BuildChannelbar()
{
    Channelbar = MakeBar("Channelbar", ControlBar1);
    Channelbar->SetCaption("Channel Control");
    Channelbar->SetBounds(272, 0, 300, 25);
    Channelbar->SetAutoSize(true);
    Channelbar->SetButtonWidth(26);
    Channelbar->SetButtonHeight(21);
    Channelbar->SetShowCaptions(true);
    Channelbar->SetCustomizable(true);
    Channelbar->SetDragMode(dmAutomatic);
    Channelbar->OnEndDrag = [this](TObject* Sender, TObject* Target, int X, int Y) {
        BarEndDrag(Sender, Target, X, Y);
    };
    // One button per action in this order; ChThru gets a drop-down arrow without a menu, ChLevel
    // one with LevelMenu.
    for (TAction* Action : {Channel, ChMinus, ChPlus, ChThru, ChInvert, ChAll, ChLevel, ChPlusPros, ChMinPros}) {
        TToolButton* Button = AddButton(Channelbar, this);
        Button->SetAction(Action);
        if (Action == ChThru)
            Button->SetStyle(tbsDropDown);
        if (Action == ChLevel) {
            Button->SetStyle(tbsDropDown);
            Button->SetDropdownMenu(LevelMenu);
        }
    }
    TToolButton* Backward = AddButton(Channelbar, this);
    Backward->SetCaption("Rcc");
    Backward->OnClick = [this](TObject* Sender) { RotateBackwardClick(Sender); };
    TToolButton* Forward = AddButton(Channelbar, this);
    Forward->SetCaption("Rc");
    Forward->OnClick = [this](TObject* Sender) { RotateForwardClick(Sender); };
}

// ---- binding ----

void TTarnChanFrame::SetArea(TDmxArea* Value)
{
    // The selector is emptied first; a nil area unbinds any block and leaves the view with no
    // channels.
    FArea = Value;
    ComboBox2->Items()->Clear();
    if (!Value) {
        SetBlock(nullptr);
        SetChannelCount(0);
        return;
    }
    // Item 0 is "All" and item k is "Block k", matching ComboBox2Change and the index SetBlock
    // selects.
    ComboBox2->Items()->Add("All");
    // When SetBlock calls this for a block's area, FBlock is already set, so the block's bindings
    // are not replaced by the whole area.
    if (!FBlock) {
        ShowWholeArea();
        ComboBox2->SetItemIndex(0);
    }
    for (int32_t N = 1; N <= Value->GetBlockCount(); ++N)
        ComboBox2->Items()->Add("Block " + std::to_string(N));
}

void TTarnChanFrame::ComboBox2Change(TObject*)
{
    if (!FArea)
        return;
    const int Index = ComboBox2->ItemIndex();
    // ItemIndex -1 (nothing chosen) matches neither branch and changes nothing.
    if (Index == 0)
        SetBlock(nullptr);
    else if (Index > 0)
        SetBlock(FArea->GetBlock(Index - 1));
}

void TTarnChanFrame::SetBlock(TDmxBlock* Value)
{
    // Choosing the bound block again neither rebinds nor calls the hook.
    if (Value == FBlock)
        return;
    FBlock = Value;
    SourceFrame1->SetObject(Value);
    if (!Value) {
        ShowWholeArea();
        return;
    }
    // FBlock is assigned before this call so SetArea keeps the block bound, and the selector is
    // refilled before its index is set below.
    if (TDmxArea* Owner = Value->Area(); Owner && Owner != FArea)
        SetArea(Owner);
    // The closures hold Value itself, so levels go to this block until another binding replaces
    // them.
    SetLevelReader([Value](uint16_t Channel) { return Value->GetChannelValue(Channel); });
    SetLevelWriter([Value](uint16_t Channel, uint8_t Level) { Value->SetChannelValue(Channel, Level); });
    SetChannelCount(Value->Size());
    // Block index 0 is selector item 1, after "All".
    ComboBox2->SetItemIndex(Value->GetIndex() + 1);
    CallBindingHook();
}

void TTarnChanFrame::ShowWholeArea()
{
    if (TDmxArea* A = FArea) {
        SetLevelReader([A](uint16_t Channel) { return A->GetChannelValue(Channel); });
        SetLevelWriter([A](uint16_t Channel, uint8_t Level) { A->SetChannelValue(Channel, Level); });
        // The count is clamped to 65535 because the view counts channels in 16 bits.
        SetChannelCount(static_cast<uint16_t>(std::min<int32_t>(A->GetChannelCount(), UINT16_MAX)));
        CallBindingHook();
    }
    // The whole area has no sources list, so sources become unavailable even when no area is
    // bound.
    SetSourcesAvailable(false);
}

void TTarnChanFrame::SetSourcesAvailable(bool Value)
{
    FSourcesAvailable = Value;
    if (Value) {
        ShowSources(FSourcesWanted);
    } else {
        // The shown state is remembered before hiding so that becoming available again restores
        // it.
        FSourcesWanted = SourcesShown();
        ShowSources(false);
    }
    ShowSourcesButton->SetVisible(Value);
}

void TTarnChanFrame::ShowSources(bool Value)
{
    SourceFrame1->SetVisible(Value);
    kSplitter1->SetVisible(Value);
    // The button's pressed state follows the panel's visibility.
    ShowSourcesButton->SetDown(Value);
}

bool TTarnChanFrame::SourcesShown() const
{
    return SourceFrame1->Visible();
}

// ---- state ----

void TTarnChanFrame::SetMonitorOnly(bool Value)
{
    inherited::SetMonitorOnly(Value);
    // MonitorOnly() is read back after the base call rather than trusting Value.
    Channelbar->SetVisible(!MonitorOnly());
    ChannelControlItem->SetVisible(!MonitorOnly());
    EditCombo->SetItemIndex(MonitorOnly() ? MonitorItem : EditItem);
    EditCombo->SetEnabled(!MonitorOnly());
}

void TTarnChanFrame::Loaded()
{
    inherited::Loaded();
    TControlStyle Style = ScrollBar1->ControlStyle();
    for (TControlStyleItem Item : {csFramed, csOpaque, csDoubleClicks})
        Style.Include(Item);
    ScrollBar1->SetControlStyle(Style);
}

void TTarnChanFrame::FrameResize()
{
    if (SourcesShown()) {
        // Leaves the splitter's MinSize to the rest of the frame: Width 400 with MinSize 30 caps
        // the panel at 370, so a 555 panel shrinks to 370; Width 50 gives 20, raised to 30.
        const int Widest = std::max(NarrowestSources, Width() - kSplitter1->MinSize());
        if (SourceFrame1->Width() > Widest)
            SourceFrame1->SetWidth(Widest);
    }
    kToolBar1->SetLeft(ControlBar1->ClientWidth() - kToolBar1->Width());
}

TChannelview* TTarnChanFrame::CreateChannelView(TActiveColl*)
{
    // The collection argument is ignored; the view fills the client area of Chanviewbox.
    auto* Result = New<TTarnChanView>(this, HScrollBar, ScrollBar1, Chanviewbox->ClientRect());
    Result->SetName("ChannelDisplay");
    return Result;
}

// The window showing the area goes when the area's tree changes shape.
void TTarnChanFrame::Dispatch(TMessage& Message)
{
    // With an area bound this message stops here whether or not the form closes; without an area
    // it goes to the base.
    if (Message.Msg == OM_SobjSubsdirty && FArea) {
        TTarnObject* Changed = static_cast<TObjMessage&>(Message).Obj;
        if (Changed && IsAncestorOrSelf(FArea, Changed)) {
            if (TCustomForm* Form = GetParentForm(this))
                Form->Close();
        }
        return;
    }
    inherited::Dispatch(Message);
}
