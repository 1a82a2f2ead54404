/*
 * Builds the side buttons of a custom edit. Each collection item owns a speed button parented on
 * the collection's owner and copies its own settings onto that button. Changes to the item's
 * glyph, layout or caption effect run SyncButton, which copies all three and calls the
 * collection's Update. Update fires OnChange and, when relayout is on, posts WM_SIZE so the edit
 * places its buttons again. A click reaches the item's OnClick and then the edit's
 * CustomButtonClick, guarded so that deleting the item inside the handler stops the chain.
 */
#include "Components/xc/XcSBtn.h"

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcCustomEdit.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcSpeedButton.h"

TXcSpecialButton::TXcSpecialButton(TXcCollection* Collection)
    : TXcCollectionItem(Collection), FGlyph(New<TBitmap>()), FLayout(New<TXcButtonLayout>()), FFont(New<TFont>()),
      FFontFX(New<TXcFxCaption>())
{
    // One handler is shared by the glyph, layout and caption-effect objects.
    const TNotifyEvent Sync = [this](TObject*) { SyncButton(); };
    FGlyph->OnChange = Sync;
    FLayout->OnChange = Sync;
    FFontFX->OnChange = Sync;
    // Only a change of the item's font is copied to the button: giving a control a font
    // ends its following the parent's, which a new glyph or layout must not do.
    FFont->OnChange = [this](TObject*) {
        FButton->Font()->Assign(FFont.get());
        SyncButton();
    };
    auto* Owner = dynamic_cast<TWinControl*>(Collection->Owner());
    FButton = New<TXcSpeedButton>(Owner);
    FButton->SetCtlXP(false);
    FButton->SetParent(Owner);
    FButton->OnClick = [this](TObject*) { ButtonClicked(); };
    FButton->SetEnabled(true);
    FButton->SetColor(clBtnFace);
    FButton->SetCursor(crArrow);
    // Tag takes the index the item has when it is created.
    FButton->SetTag(Index());
    FButton->SetHideHint(false);
}

TXcSpecialButton::~TXcSpecialButton()
{
    // These handlers capture this; clearing them first keeps the button and the owned objects from
    // calling into an item that is being torn down.
    FFontFX->OnChange = nullptr;
    FFont->OnChange = nullptr;
    FLayout->OnChange = nullptr;
    FGlyph->OnChange = nullptr;
    FButton->OnClick = nullptr;
    // Taken off the edit while whole: the edit lays out its buttons again on the way.
    FButton->SetParent(nullptr);
    if (FDeletedInClick) {
        // Deleted by a handler of the button's own click, which is still running on the
        // button: the edit, its owner, frees it later instead.
        *FDeletedInClick = true;
        return;
    }
    FButton->Free();
}

TXcSpecialButtons* TXcSpecialButton::Buttons() const
{
    return static_cast<TXcSpecialButtons*>(Collection());
}

void TXcSpecialButton::Assign(TPersistent* Source)
{
    // Assigning an item to itself would copy each value onto itself, so it returns at once.
    if (Source == this)
        return;
    auto* Other = dynamic_cast<TXcSpecialButton*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // Values go through the setters so each one also reaches the button.
    SetCaption(Other->FCaption);
    SetHint(Other->FHint);
    SetGlyph(Other->FGlyph.get());
    SetEnabled(Other->FEnabled);
    SetCursor(Other->FCursor);
    SetGroupIndex(Other->FGroupIndex);
    SetLayout(Other->FLayout.get());
    SetFont(Other->FFont.get());
    SetFontFX(Other->FFontFX.get());
    // This runs after SetFont because handing the button a font ends its following the parent;
    // setting ParentFont last restores it. The value is read from the other item's button.
    SetParentFont(Other->ParentFont());
    OnClick = Other->OnClick;
}

void TXcSpecialButton::SetCaption(const std::string& Value)
{
    FCaption = Value;
    FButton->SetCaption(Value);
}

void TXcSpecialButton::SetHint(const std::string& Value)
{
    FHint = Value;
    FButton->SetHint(Value);
}

void TXcSpecialButton::SetCursor(TCursor Value)
{
    FCursor = Value;
    FButton->SetCursor(Value);
}

void TXcSpecialButton::SetEnabled(bool Value)
{
    FEnabled = Value;
    FButton->SetEnabled(Value);
}

void TXcSpecialButton::SetGroupIndex(int Value)
{
    FGroupIndex = Value;
    FButton->SetGroupIndex(Value);
}

bool TXcSpecialButton::AllowAllUp() const
{
    return FButton->AllowAllUp();
}

void TXcSpecialButton::SetAllowAllUp(bool Value)
{
    FButton->SetAllowAllUp(Value);
}

bool TXcSpecialButton::CtlXP() const
{
    return FButton->GetCtlXP();
}

void TXcSpecialButton::SetCtlXP(bool Value)
{
    FButton->SetCtlXP(Value);
}

bool TXcSpecialButton::ParentFont() const
{
    return FButton->ParentFont();
}

void TXcSpecialButton::SetParentFont(bool Value)
{
    FParentFont = Value;
    FButton->SetParentFont(Value);
}

void TXcSpecialButton::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    // The button gets the item's own copy, not the source bitmap.
    FButton->SetGlyph(FGlyph.get());
}

void TXcSpecialButton::SetLayout(TXcButtonLayout* Value)
{
    FLayout->Assign(Value);
}

void TXcSpecialButton::SetFont(TFont* Value)
{
    FFont->Assign(Value);
}

void TXcSpecialButton::SetFontFX(TXcFxCaption* Value)
{
    FFontFX->Assign(Value);
}

void TXcSpecialButton::SyncButton()
{
    FButton->SetGlyph(FGlyph.get());
    FButton->ButtonLayout()->Assign(FLayout.get());
    FButton->FontFX()->Assign(FFontFX.get());
    // The collection is told of every sync, so OnChange fires and the edit may lay out again.
    Buttons()->Update(this);
}

void TXcSpecialButton::ButtonClicked()
{
    // Either handler may delete this item; nothing of it is touched once it is gone.
    struct TClickScope {
        TXcSpecialButton* Item;
        bool Deleted = false;
        // The flag is registered for the destructor to set. If the item was deleted, the scope
        // leaves the item's pointer alone because the item no longer exists.
        explicit TClickScope(TXcSpecialButton* AItem) : Item(AItem) { Item->FDeletedInClick = &Deleted; }
        ~TClickScope()
        {
            if (!Deleted)
                Item->FDeletedInClick = nullptr;
        }
    } Scope(this);
    // Index, button and edit are taken before the handler runs because the item may be gone
    // afterwards; the button survives because the destructor leaves it to the edit.
    const int At = Index();
    TXcSpeedButton* Button = FButton;
    auto* Edit = dynamic_cast<TXcCustomEdit*>(Collection()->Owner());
    Fire(OnClick, this, At);
    // Example: if OnClick deletes this item, the destructor sets Deleted and the edit is not
    // called.
    if (Edit && !Scope.Deleted)
        Edit->CustomButtonClick(Button, At);
}

TXcSpecialButtons::TXcSpecialButtons(TPersistent* AOwner, bool RelayoutOwner)
    : TXcCollection(AOwner), FRelayoutOwner(RelayoutOwner)
{
}

TXcSpecialButton* TXcSpecialButtons::Add()
{
    auto* Item = TXcCollection::Add<TXcSpecialButton>();
    // A new item is announced at once so the edit makes room for its button.
    Update(Item);
    return Item;
}

void TXcSpecialButtons::Delete(int Index)
{
    TXcCollection::Delete(Index);
    // Nothing remains to name, so Update gets no item.
    Update(nullptr);
}

void TXcSpecialButtons::Update(TXcSpecialButton*)
{
    Fire(OnChange, this);
    if (!FRelayoutOwner)
        return;
    // Posting defers the relayout until the current change has finished, and it needs the edit's
    // window to exist.
    if (auto* Edit = dynamic_cast<TXcCustomEdit*>(Owner()); Edit && Edit->HandleAllocated())
        PostMessageA(Edit->Handle(), WM_SIZE, 0, 0);
}
