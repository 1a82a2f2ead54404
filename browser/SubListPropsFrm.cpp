/*
 * Builds a page control with two sheets, "Output" and "Input", each holding a browser in list mode
 * with columns that also paints its root row, and passes the roots it is given on to those
 * browsers. Each sheet's browser is stored in its own field, so the two setters only need the
 * matching field.
 */
#include "browser/SubListPropsFrm.h"

#include "Components/DataTreeview/DataTreeOptions.h"
#include "Components/skins/bars/kPageControl.h"
#include "browser/Browser.h"
#include "browser/SkinnedTree.h"

TSubListPropsFrame::TSubListPropsFrame(TComponent* AOwner) : TPropsFrame(AOwner)
{
    SetBounds(0, 0, 576, 350);
    kPageControl1 = New<TkPageControl>(this);
    kPageControl1->SetName("kPageControl1");
    kPageControl1->SkinData()->SetSkinSection("PAGECONTROL");
    kPageControl1->SetAlign(alClient);
    kPageControl1->SetParent(this);
    // The Output sheet is added first, so it is the first tab; it is then made the active page.
    OutputBrowser = AddSheet(OutputSheet, "OutputSheet", "Output");
    InputBrowser = AddSheet(InputSheet, "InputSheet", "Input");
    kPageControl1->SetActivePage(OutputSheet);
}

TTarnBrowser* TSubListPropsFrame::AddSheet(TkTabSheet*& Sheet, const char* Name, const char* Caption)
{
    Sheet = New<TkTabSheet>(this);
    Sheet->SetName(Name);
    Sheet->SetCaption(Caption);
    Sheet->SetPageControl(kPageControl1);
    auto* Browser = New<TTarnBrowser>(this);
    Browser->SetAlign(alClient);
    Browser->SetParent(Sheet);
    // The tree's current paint options are read back and toShowRoot is added to them, so every
    // other option stays as it was and the root object itself appears as a row.
    TCustomDataTreeOptions* Options = Browser->STreeView1->TreeOptions();
    TDTPaintOptions Paint = Options->PaintOptions();
    Paint.Include(toShowRoot);
    Options->SetPaintOptions(Paint);
    Browser->SetAsListView(true);
    Browser->SetWithColumns(true);
    return Browser;
}

// Data is ignored; each call replaces the previously stored callback.
void TSubListPropsFrame::SetOnObjectChanged(TNotifyEvent Callback, TObject* /*Data*/)
{
    // The callback is told the frame; the object it was made for needs no keeping.
    OnObjectChanged = std::move(Callback);
}

void TSubListPropsFrame::SetOutputRoot(TTarnObject* Root)
{
    OutputBrowser->SetRootObject(Root);
}

void TSubListPropsFrame::SetInputRoot(TTarnObject* Root)
{
    InputBrowser->SetRootObject(Root);
}
