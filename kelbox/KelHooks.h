// The screens the boxes open: the "Set IP" dialog, the box settings frame, the
// predefined-boxes editor, and the images of the browser that shows them. They sit above
// the box objects, so the boxes reach them through a service that the program installs at
// start (InstallBoxScreens). Each operation's body here is what happens while none is
// installed: the dialog does not open, no frame is made and no image is set.
#pragma once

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

class TBoxScreenService {
public:
    virtual ~TBoxScreenService() = default;
    // A new "Set IP" dialog owned by the application; freeing the link frees the dialog.
    virtual std::unique_ptr<TSetIpDialogLink> NewSetIpDialog() { return nullptr; }
    // A new box settings frame (TKelFrame) owned by AOwner and bound to Box (TKelFrame.SetBox).
    virtual TComponent* NewKelFrame(TComponent* /*AOwner*/, TKelBox* /*Box*/) { return nullptr; }
    // A new predefined-boxes editor (TKelBoxesFrame) owned by AOwner and bound to Root
    // (TPropsFrame.SetObject).
    virtual TComponent* NewKelBoxesFrame(TComponent* /*AOwner*/, TKelBoxes* /*Root*/) { return nullptr; }
    // When Browser is the browser frame (TTarnBrowser): its tree takes Images and
    // StateImages, and the tree's header the tree's images.
    virtual void AttachBrowserImages(TObject* /*Browser*/, TImageList* /*Images*/, TImageList* /*StateImages*/) {}
};

TBoxScreenService& BoxScreenService();
// Installs Service (not owned) for every later call; nullptr restores the default.
void SetBoxScreenService(TBoxScreenService* Service);
