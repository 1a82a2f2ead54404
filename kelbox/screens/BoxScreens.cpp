/*
 * Supplies the box code with its screens through one service object: ProgramBoxScreens, a
 * file-local TBoxScreenService, makes the Set IP dialog link, the boxes editor bound to the root
 * and the frame of one box, and passes image lists on to the browser. InstallBoxScreens registers
 * that instance and then sets up the no-name form.
 */
#include "kelbox/screens/BoxScreens.h"

#include "browser/Browser.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/KelHooks.h"
#include "kelbox/screens/KELBoxesFrm.h"
#include "kelbox/screens/KelSetup.h"
#include "kelbox/screens/NoNameForm.h"
#include "kelbox/screens/SetIp.h"

namespace {

class TProgramBoxScreens : public TBoxScreenService {
public:
    std::unique_ptr<TSetIpDialogLink> NewSetIpDialog() override { return ::NewSetIpDialog(); }
    TComponent* NewKelBoxesFrame(TComponent* AOwner, TKelBoxes* Root) override
    {
        // The frame is owned by AOwner, which frees it; the caller only gets the pointer.
        auto* Frame = New<TKelBoxesFrame>(AOwner);
        Frame->SetObject(Root);
        return Frame;
    }
    TComponent* NewKelFrame(TComponent* AOwner, TKelBox* Box) override
    {
        auto* Frame = New<TKelFrame>(AOwner);
        Frame->SetBox(Box);
        return Frame;
    }
    void AttachBrowserImages(TObject* Browser, TImageList* Images, TImageList* StateImages) override
    {
        ::AttachBrowserImages(Browser, Images, StateImages);
    }
};

TProgramBoxScreens ProgramBoxScreens;

}  // namespace

void InstallBoxScreens()
{
    SetBoxScreenService(&ProgramBoxScreens);
    InitNoNameForm();
}
