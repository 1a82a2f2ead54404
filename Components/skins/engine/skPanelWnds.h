// Subclasses of container-like windows the skin engine does not own: group boxes, panels
// of foreign classes, and the combo boxes of foreign edit classes. Containers build their
// look in the skin state's cached image, copy it around their child windows and tell
// those children that the parent has painted.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "Components/skins/engine/skListWnds.h"
#include "platform/ui/UiTypes.h"

class TBitmap;
class TControl;
class TWinControl;

class TskGroupBoxWnd : public TskMainWnd {
    TARN_CLASS(TskGroupBoxWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    // The box paints its own background again.
    void RestoreDefaults() override;
    void WndProc(TMessage& Message) override;
    // The caption strip: from x 6 to the text's width + 14, never wider than the box; the
    // same from the right edge for a box that writes its caption at its right, and in the
    // middle for one that centres it.
    TRect CaptionRect();
    // False when the subclass went while the cache asked the parent's background (its
    // form's OnPaint, run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();

private:
    // The box on its window DC, in a paint begun and ended. False, from here on, when a
    // graphic child's OnPaint freed the box, and this subclass with it.
    bool PaintGroupBox();
    // The same into DC (the box's window DC without one), no paint begun, as a print draws.
    bool DrawGroupBox(HDC DC);
    // The skinned box from the cache into Target: inside dialogs its frame alone.
    bool DrawBox(HDC Target);
    // False as PrepareCache.
    bool PaintCaption(const TRect& R);
    bool FillFromParent(const TRect& R);
    // The parent's background at R into Target; false as PrepareCache.
    bool ParentBackgroundInto(HDC Target, const TRect& R);
    // Inside a dialog, the part within the skinned frame that the box leaves to the dialog.
    TRect InsideOfTheFrame();
};

// The section of a panel by its bevels and border.
std::string PanelSection(TBevelCut Outer, TBevelCut Inner, bool Bordered);

class TskPanelWnd : public TskMainWnd {
    TARN_CLASS(TskPanelWnd, TskMainWnd)
public:
    TskPanelWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                TkCommonData* Data);
    // The panel paints its own background again.
    void RestoreDefaults() override;
    void WndProc(TMessage& Message) override;
    // False when the subclass went meanwhile, as the group box's.
    bool PrepareCache();

private:
    int BorderSize() const;
    // False when a graphic child's OnPaint freed the panel, and this subclass with it.
    bool PaintClient(HDC DC);
    void PaintBorder(HDC DC);
};

// A toolkit panel inside a system dialog: a GROUPBOX frame (CHECKBOX for a plain TPanel,
// which also takes the skin's global colour) with the panel's own painting inside it.
class TskDlgPanelWnd : public TskMainWnd {
    TARN_CLASS(TskDlgPanelWnd, TskMainWnd)
public:
    TskDlgPanelWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                   TkCommonData* Data);
    // The panel's own colour, kept before it took the skin's.
    void RestoreDefaults() override;
    void ApplySkinParams() override;
    void WndProc(TMessage& Message) override;
    // False when the subclass went meanwhile, as the group box's.
    bool PrepareCache();

    TControl* PanelControl = nullptr;

private:
    int BorderSize() const;
    void TakeGlobalColor();
    // False when the subclass went meanwhile.
    bool PaintClient(HDC DC);
    void PaintBorder(HDC DC);
    // The skinned client with the panel's own painting inside the border.
    void EraseClient(HDC DC);
};

// Child dialogs and folder browsers inside a dialog: the skin state's cache around the
// child windows.
class TskTransPanelWnd : public TskMainWnd {
    TARN_CLASS(TskTransPanelWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;
    virtual void PaintWindow();

private:
    // The skin state's cache around the child windows, into DC at the window's origin.
    void PaintPicture(HDC DC);
};

// The tool bars of system dialogs: the bar from the skin state's cache, each button in
// the TOOLBUTTON section with its image and text.
class TskToolBarWnd : public TskMainWnd {
    TARN_CLASS(TskToolBarWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;
    // False when the subclass went meanwhile, as the group box's.
    bool PrepareCache();
    // One button at R of Target, over the bar's cache.
    void PaintButton(int Index, const TRect& R, TBitmap* Target);
    // The state of a button: 0 disabled or plain, 1 under the pointer, 2 pressed or checked.
    int ButtonState(const TBBUTTON& Button, const TRect& R) const;
    // The button's text, its length asked first.
    std::string ButtonText(int Command) const;

    TRect ClientRect;
    // The client's place in the window: a divider gives the bar a frame at the top alone.
    TRect ClientInWindow;

private:
    bool UpdatingNow();
    void PaintToolBar(HDC DC);
    void PaintClient(HDC DC);
    void PaintBorder();
    void CopyFrame(HDC DC);
    void WriteText(TBitmap* Bmp, const std::string& Text, TRect R, int State);
};

// A foreign edit class's combo box: a button unless it is a simple toolkit combo box.
class TskWWComboBoxWnd : public TskComboBoxWnd {
    TARN_CLASS(TskWWComboBoxWnd, TskComboBoxWnd)
public:
    TskWWComboBoxWnd(TWinControl* Control, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                     TkCommonData* Data);
    void GetButtonRect(TRect& R) const override;

    bool HasButton = true;
};
