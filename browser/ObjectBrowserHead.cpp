#include "browser/ObjectBrowserHead.h"

#include "Components/skins/tools/kComboEdit.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSpeedButton.h"

TObjectBrowserHeader::TObjectBrowserHeader(TComponent* AOwner) : TPropsFrame(AOwner)
{
    SetBounds(0, 0, 603, 28);
    kPanel = New<TkPanel>(this);
    kPanel->SetName("kPanel");
    kPanel->SkinData()->SetSkinSection("PANEL");
    kPanel->SetAlign(alClient);
    kPanel->SetParent(this);

    BackBtn = New<TkSpeedButton>(this);
    BackBtn->SetName("BackBtn");
    BackBtn->SetHint("Back");
    BackBtn->SetFlat(true);
    BackBtn->SetButtonStyle(tbsDropDown);
    BackBtn->SetBlend(30);
    BackBtn->SetSpacing(0);
    BackBtn->SkinData()->SetSkinSection("TOOLBUTTON");
    BackBtn->SetDisabledGlyphKind({});
    BackBtn->SetBounds(kPanel->ClientWidth() - 40, 2, 38, 23);
    BackBtn->SetAnchors({akTop, akRight});
    BackBtn->SetParent(kPanel);

    kComboEdit1 = New<TkComboEdit>(this);
    kComboEdit1->SetName("kComboEdit1");
    kComboEdit1->SetColor(clWhite);
    kComboEdit1->SetDirectInput(false);
    kComboEdit1->SetAutoSelect(false);
    // The path's button click does nothing here: no OnButtonClick is given, which clicks the
    // same, as the edit has no drop-down for the click to open.
    kComboEdit1->SetBounds(2, 3, kPanel->ClientWidth() - 46, 21);
    kComboEdit1->SetAnchors({akLeft, akTop, akRight});
    kComboEdit1->SetParent(kPanel);
}
