// The screens the boxes open: the "Set IP" dialog, the box settings frame, the
// predefined-boxes editor, and the images of the browser that shows them. They sit above
// the box objects, so the boxes reach them through hooks that the screens install at
// start; until then the dialog does not open, no frame is made and no image is set.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TComponent;
class TImageList;
class TKelBox;
class TKelBoxes;
class TObject;

// The "Set IP" dialog (TSetIpCheck) as a box drives it.
class TSetIpDialogLink {
public:
    virtual ~TSetIpDialogLink() = default;
    // Dotted texts: fill the octet edits and preset the results.
    virtual void SetIpText(const std::string& Text) = 0;
    virtual void SetMaskText(const std::string& Text) = 0;
    // The "Use DHCP" check box.
    virtual void SetDhcpChecked(bool On) = 0;
    // The "DHCP Timeout" list: its number of items and the selected one.
    virtual int DhcpTimeoutCount() = 0;
    virtual int DhcpTimeoutIndex() = 0;
    virtual void SetDhcpTimeoutIndex(int Index) = 0;
    // Runs the dialog modally (through the dialog service); 1 is Ok.
    virtual int ShowModal() = 0;
    // The results as dotted texts, once the dialog closed with Ok.
    virtual std::string IpText() = 0;
    virtual std::string MaskText() = 0;
};

// A new "Set IP" dialog owned by the application; freeing the link frees the dialog.
extern std::function<std::unique_ptr<TSetIpDialogLink>()> CreateSetIpDialogHook;

// A new box settings frame (TKelFrame) owned by AOwner and bound to Box (TKelFrame.SetBox).
extern std::function<TComponent*(TComponent* AOwner, TKelBox* Box)> KelFrameHook;

// A new predefined-boxes editor (TKelBoxesFrame) owned by AOwner and bound to Root
// (TPropsFrame.SetObject).
extern std::function<TComponent*(TComponent* AOwner, TKelBoxes* Root)> KelBoxesFrameHook;

// When Browser is the browser frame (TTarnBrowser): its tree takes Images and
// StateImages, and the tree's header the tree's images.
extern std::function<void(TObject* Browser, TImageList* Images, TImageList* StateImages)> BrowserImagesHook;
