#include "kelbox/screens/KelBoxesMain.h"

#include "browser/Browser.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/screens/KelAbout.h"
#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/stdctrls/Menus.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tarnobject/AppInfo.h"

TBasicTarnAppForm1* BasicTarnAppForm1 = nullptr;
TKelAboutForm* KelAboutForm = nullptr;

TBasicTarnAppForm1::TBasicTarnAppForm1(TComponent* AOwner) : TBasicTarnAppForm(AOwner)
{
    SetPosition(poScreenCenter);
    // A failure while the window is made is shown, and the program goes on with it.
    OnCreate = [this](TObject* Sender) { CallGuarded([&] { FormCreate(Sender); }, this); };

    TarnBrowser1 = New<TTarnBrowser>(this);
    TarnBrowser1->SetParent(this);
    TarnBrowser1->SetAlign(alClient);

    MainMenu1 = New<TMainMenu>(this);
    About1 = New<TMenuItem>(this);
    About1->SetCaption("About");
    About1->OnClick = [this](TObject* Sender) { About1Click(Sender); };
    MainMenu1->Items()->Add(About1);
    SetMenu(MainMenu1);
    // The menu bar takes its height from the window, so the client area is set after it.
    SetClientSize(1055, 206);
}

void TBasicTarnAppForm1::FormCreate(TObject*)
{
    SetCaption(Application->Title() + " " + GetProductVersion());
    // The root belongs to nobody: the browser holds it by reference for the whole run.
    TKelBoxes* Root = CreateKelBoxes(HasSwitch("/TEST"));
    Root->OpenSockets(nullptr);
    // The list has no row for the root, so its failure name goes to the caption: an empty
    // list alone would look like a network without boxes.
    if (Root->InitFailed())
        SetCaption(Caption() + " - " + Root->GetStoredName());
    TarnBrowser1->SetWithColumns(true);
    TarnBrowser1->SetAsListView(true);
    TarnBrowser1->SetRootObject(Root);
}

void TBasicTarnAppForm1::About1Click(TObject*)
{
    if (KelAboutForm)
        KelAboutForm->ShowModal();
}
