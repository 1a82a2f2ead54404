/*
 * Builds the parameter filter bar in code: a cool bar with two bands, one holding five group
 * buttons and an all-groups button, the other seven display-mode buttons. A group button's Tag is
 * its group number, and SetGroups keeps each group button down exactly when its bit in FGroups is
 * set. Display buttons are grouped check buttons whose Tag is given a mode in Loaded, and SetMode
 * presses the button of the new mode. Both setters fire the change hook only when the value
 * differs, so the browser frame hears only of real changes.
 */
#include "browser/ParamFilter.h"

#include "Components/skins/bars/kCoolBar.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/stdctrls/ToolWin.h"
#include "tarnobject/TarnImages.h"

TParameterFilter::TParameterFilter(TComponent* AOwner) : TFrame(AOwner)
{
    SetAlign(alTop);
    SetHeight(25);
    SetShowHint(true);
    kCoolBar = New<TkCoolBar>(this);
    kCoolBar->SetParent(this);
    kCoolBar->SkinData()->SetSkinSection("TOOLBAR");
    kCoolBar->Constraints()->SetMinHeight(26);
    kCoolBar->SetBandMaximize(bmDblClick);
    if (Imagedata)
        kCoolBar->SetImages(Imagedata->TarnNetImages);
    // Keeps the frame's client height equal to the cool bar's whenever the bar resizes, for
    // example when a band wraps.
    kCoolBar->OnResize = [this](TObject* Sender) { kCoolBarResize(Sender); };

    FilterBar1 = New<TkToolBar>(this);
    // The bar takes the mouse over its buttons itself: its release goes to the group
    // button under it.
    FilterBar1->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
        // X and Y are in the bar's coordinates; a negative index means no button is there. Only
        // check-style buttons count, so ToolButton1's release is ignored here.
        const int Index = FilterBar1->ButtonAtPos(TPoint{X, Y});
        if (Index >= 0 && FilterBar1->Buttons(Index)->Style() == tbsCheck)
            FocusButtonMouseUp(FilterBar1->Buttons(Index), Button, Shift, X, Y);
    };
    // Arguments are group number and image index; group 1 maps to bit 2 of FGroups.
    FocusButton = AddGroupButton(1, 22);
    ColorButton = AddGroupButton(2, 79);
    BeamButton = AddGroupButton(3, 5);
    PatternButton = AddGroupButton(4, 37);
    ExtraButton = AddGroupButton(5, 20);
    ToolButton1 = AddButton(FilterBar1, 2);
    ToolButton1->OnClick = [this](TObject* Sender) { ToolButton1Click(Sender); };

    ParamsBar = New<TkToolBar>(this);
    AutoButton = AddDisplayButton(263, "Auto");
    // Starts down to match FDisplayMode's initial pdAuto.
    AutoButton->SetDown(true);
    CompressedButton = AddDisplayButton(60, "Compress Palettes");
    ValueButton = AddDisplayButton(105);
    PaletteButton = AddDisplayButton(36);
    DynamicButton = AddDisplayButton(85);
    DelayButton = AddDisplayButton(14);
    TimeButton = AddDisplayButton(54);

    TCoolBand* Filters = kCoolBar->AddBand();
    Filters->SetControl(FilterBar1);
    Filters->SetWidth(233);
    Filters->SetMinWidth(200);
    Filters->SetImageIndex(26);
    TCoolBand* Display = kCoolBar->AddBand();
    // Without a break the Display band shares the filter band's row.
    Display->SetBreak(false);
    Display->SetControl(ParamsBar);
    Display->SetText("Display");
    Display->SetWidth(216);
    Display->SetMinWidth(94);
}

void TParameterFilter::Loaded()
{
    inherited::Loaded();
    // FGroups starts at 0, so this fires the hook once and presses every group button.
    SetGroups(AllParamGroups);
    const std::pair<TToolButton*, uint8_t> Modes[] = {
        {AutoButton, pdAuto},         {ValueButton, pdValue}, {PaletteButton, pdPalette},
        {DynamicButton, pdDynamic},   {TimeButton, pdTime},   {DelayButton, pdDelay},
        {CompressedButton, pdCompressed},
    };
    // Until this runs, a display button's mode is whatever its Tag held at creation.
    for (const auto& [Button, Mode] : Modes)
        Button->SetTag(Mode);
    // FDisplayMode is already pdAuto, so this neither fires the hook nor presses anything;
    // AutoButton is down from the constructor.
    SetMode(pdAuto);
}

TToolButton* TParameterFilter::AddButton(TkToolBar* Bar, int ImageIndex)
{
    auto* Button = New<TToolButton>(this);
    Button->SetImageIndex(ImageIndex);
    Button->SetParent(Bar);
    return Button;
}

TToolButton* TParameterFilter::AddGroupButton(int Group, int ImageIndex)
{
    TToolButton* Button = AddButton(FilterBar1, ImageIndex);
    Button->SetStyle(tbsCheck);
    Button->SetTag(Group);
    return Button;
}

TToolButton* TParameterFilter::AddDisplayButton(int ImageIndex, const char* Hint)
{
    TToolButton* Button = AddButton(ParamsBar, ImageIndex);
    Button->SetStyle(tbsCheck);
    // Grouped check buttons on one bar: pressing one releases the others.
    Button->SetGrouped(true);
    if (Hint)
        Button->SetHint(Hint);
    // All display buttons share this handler; the mode comes from the sender's Tag.
    Button->OnClick = [this](TObject* Sender) { DelayButtonClick(Sender); };
    return Button;
}

TToolButton* TParameterFilter::ButtonOfMode(uint8_t Mode) const
{
    for (TToolButton* Button :
         {AutoButton, ValueButton, PaletteButton, DynamicButton, TimeButton, DelayButton, CompressedButton})
        if (Button->Tag() == Mode)
            return Button;
    // No display button carries that mode.
    return nullptr;
}

void TParameterFilter::SetGroups(uint8_t Value)
{
    if (FGroups != Value) {
        FGroups = Value;
        // The hook may free the bar (its browser's form closed on the change).
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(FChangeHook, this);
        if (!Alive())
            return;
    }
    // Runs even when nothing changed, resetting a button the bar toggled. Example: ColorButton has
    // Tag 2 and mask 4, so with FGroups 63 it is down.
    for (TToolButton* Button : {FocusButton, ColorButton, BeamButton, PatternButton, ExtraButton})
        Button->SetDown((FGroups & (1u << Button->Tag())) != 0);
}

void TParameterFilter::SetMode(uint8_t Value)
{
    if (FDisplayMode == Value)
        return;
    FDisplayMode = Value;
    // The top bit is ignored when looking up the button but kept in FDisplayMode; 0x83 presses
    // DynamicButton.
    if (TToolButton* Button = ButtonOfMode(Value & 0x7F))
        Button->SetDown(true);
    Fire(FChangeHook, this);
}

void TParameterFilter::DelayButtonClick(TObject* Sender)
{
    if (auto* Button = dynamic_cast<TToolButton*>(Sender))
        SetMode(static_cast<uint8_t>(Button->Tag()));
}

void TParameterFilter::FocusButtonMouseUp(TObject* Sender, TMouseButton, TShiftState Shift, int, int)
{
    auto* Button = dynamic_cast<TToolButton*>(Sender);
    // Only tags 0 to 5 fit in the group byte.
    if (!Button || Button->Tag() < 0 || Button->Tag() > 5)
        return;
    const auto Bit = static_cast<uint8_t>(1u << Button->Tag());
    // Example: FGroups 63 and ColorButton (bit 4): with Shift 63 ^ 4 = 59, only Color removed;
    // without Shift, 4, Color alone.
    SetGroups(Shift.Contains(ssShift) ? static_cast<uint8_t>(FGroups ^ Bit) : Bit);
}

void TParameterFilter::FocusButtonClick(TObject* Sender)
{
    auto* Button = dynamic_cast<TToolButton*>(Sender);
    if (!Button || Button->Tag() < 0 || Button->Tag() > 5)
        return;
    SetGroups(static_cast<uint8_t>(FGroups ^ (1u << Button->Tag())));
}

void TParameterFilter::ToolButton1Click(TObject*)
{
    SetGroups(AllParamGroups);
}

void TParameterFilter::kCoolBarResize(TObject*)
{
    SetClientHeight(kCoolBar->Height());
}
