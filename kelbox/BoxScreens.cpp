/*
 * Fills the box screen service with the program's own set-IP dialog and browser image attachment;
 * InstallBoxScreens makes the single static instance the service and then sets up the no-name
 * form.
 */
#include "kelbox/BoxScreens.h"

#include "browser/Browser.h"
#include "kelbox/KelHooks.h"
#include "kelbox/NoNameForm.h"
#include "kelbox/SetIp.h"

namespace {

class TProgramBoxScreens : public TBoxScreenService {
public:
    std::unique_ptr<TSetIpDialogLink> NewSetIpDialog() override { return ::NewSetIpDialog(); }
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
