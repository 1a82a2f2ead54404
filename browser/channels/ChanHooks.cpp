/*
 * Installs, once, a browser service that handles the channel views' requests itself: finding,
 * creating and showing output windows, and posting view messages. Every other request is forwarded
 * to the service that was installed before it. InitChannelViews must run after that earlier
 * service exists, because it captures it at install time.
 */
#include "browser/channels/ChanHooks.h"

#include "browser/channels/Channelmap.h"
#include "browser/channels/core/ViewSubscriptions.h"
#include "platform/Application.h"
#include "tarnnet/DmxAreas.h"
#include "tarnobject/TarnHooks.h"

namespace {

// The browser's service with the channel views' requests: the view messages and the
// output windows; every other request goes on to the service that was installed before.
class TChanViewService : public TObjectBrowserService {
public:
    explicit TChanViewService(TObjectBrowserService& Next) : FNext(Next) {}

    bool ConfirmDelete(TTarnObject* Obj) override { return FNext.ConfirmDelete(Obj); }
    void TrackObject(TTarnObject* Obj, int32_t A, TTarnObject* Focus) override { FNext.TrackObject(Obj, A, Focus); }
    TGeneralBrowser* OpenBrowser(TTarnObject* Root, uint8_t Flags, TGetPdef OnGetPDef, TAddBrowserProc AddProc) override
    {
        return FNext.OpenBrowser(Root, Flags, std::move(OnGetPDef), std::move(AddProc));
    }
    // The leading scope selects the free function, not this override, so the call does not
    // recurse.
    TOutputform* FindOutputForm(TDmxBlock* Block) override { return ::FindOutputForm(Block); }
    TOutputform* CreateOutputForm(bool NoSources, TTarnObject* Obj) override
    {
        return New<TOutputform>(Application, NoSources, Obj);
    }
    void ShowOutputForm(TOutputform* Form) override { Form->Show(); }
    void ViewMessage(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam) override
    {
        PostViewMessage(Msg, Obj, WParam, LParam);
    }
    TClass DefaultPropsFrameClass() override { return FNext.DefaultPropsFrameClass(); }
    HWND__* ControlWindow(TObject* Control) override { return FNext.ControlWindow(Control); }

private:
    // Held by reference, so the earlier service object has to stay alive as long as this one is
    // installed.
    TObjectBrowserService& FNext;
};

}  // namespace

void InitChannelViews()
{
    // Guards against a second call wrapping this service around itself.
    static bool Installed = false;
    if (Installed)
        return;
    Installed = true;
    InitViewSubscriptions();
    static TChanViewService Service(ObjectBrowserService());
    SetObjectBrowserService(&Service);
}
