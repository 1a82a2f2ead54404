// Subclasses of list views and combo boxes: a list view's column header painted from the
// skin with hot and pressed columns and sort arrows, and its thumb drags scrolling the
// list itself; a combo box's frame and drop-down button, with its drop-down list skinned
// from the first time it shows.
#pragma once

#include <windows.h>

#include <array>

#include "Components/skins/engine/skEditWnds.h"

class TskListViewWnd : public TskEditWnd {
    TARN_CLASS(TskListViewWnd, TskEditWnd)
public:
    using TskEditWnd::TskEditWnd;
    void AfterConstruction() override;
    void StoreDefaults() override;
    void RestoreDefaults() override;
    void ApplySkinParams() override;
    void WndProc(TMessage& Message) override;

    // The list shows columns with a header: by a toolkit owner's view style
    // (platform/stdctrls/ListView.h), else by the window's view.
    bool IsReportView() const;
    // The header item at a screen point; -2 when none.
    int HeaderItemAt(POINT Screen) const;
    // The header in its current states into DC (the header's own DC when 0).
    void PaintHeader(HDC DC);

    HWND HeaderWnd = nullptr;
    int PressedColumn = -1;
    // The pointer of a held header press is off its item: the item shows unpressed.
    bool PressSlidOff = false;
    int HotColumn = -1;       // -2: the pointer is over no item
    // The window's background, text background and text colour before the skin.
    std::array<COLORREF, 3> SavedListColors{};

private:
    friend LRESULT CALLBACK ListHeaderEntry(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void SubclassHeader(HWND Header);
    void ReleaseHeader();
    void HeaderProc(TMessage& Message);
    void PaintHeaderItem(HDC DC, int Item, const TRect& R);
    bool ThumbTrack(TMessage& Message);
    void RepaintHeader();
};

class TskComboListWnd;

class TskComboBoxWnd : public TskEditWnd {
    TARN_CLASS(TskComboBoxWnd, TskEditWnd)
public:
    using TskEditWnd::TskEditWnd;
    ~TskComboBoxWnd() override;
    void WndProc(TMessage& Message) override;
    // The drop-down button in window coordinates.
    virtual void GetButtonRect(TRect& R) const;
    // The button over a copy of the cache, into DC.
    void PaintButton(HDC DC);

    HWND ListWnd = nullptr;
    TskComboListWnd* ListSubclass = nullptr;

private:
    // The messages of the skinned box (WndProc's work while skinned).
    void SkinnedWndProc(TMessage& Message);
    // Whether the drop-down list shows: the system's list window, known before it first asks
    // for its colours.
    bool ListShows() const;
    // The button painted on the screen at once.
    void RepaintButton();
    void TakeList(TMessage& Message);
    // The list's text and background in its section's colours, asked by WM_CTLCOLORLISTBOX.
    void ColourList(TMessage& Message);
    // False when the subclass went while its cache asked the parent's background.
    bool PaintToDC(HDC DC);
    // The whole skinned combo into DC, at the window's origin: the cache with the shown
    // text, and the button.
    void PaintPicture(HDC DC);
    // A combo box with an edit as its paint shows it: the system's picture of the box around
    // its edit (and a simple box's list), the frame from the cache and the button.
    void PrintAsPainted(HDC DC);
    bool IsSimple() const;
    bool IsDropDownList() const;
    // 2 while the list shows, 1 for an active control or the manager's hot window, else 0.
    int ButtonState() const;
    // The cache made anew: a simple combo box's as high as its edit with the frame; false
    // when the subclass went meanwhile (see PaintEditCache).
    bool PrepareComboCache();
    // The shown text into the cache, as a print shows it.
    void PaintText();
    bool DrawnByOwner() const;
    void DrawItemByOwner(HDC DC, const TRect& R, int Item, bool Focused);
    // The list's background: one brush for the subclass's life.
    HBRUSH FListBrush = nullptr;
};

class TskComboListWnd : public TskEditWnd {
    TARN_CLASS(TskComboListWnd, TskEditWnd)
public:
    // The list of a box that holds no items yet (RepaintFrame false) keeps the visual style
    // the subclass switched off: the system still draws that empty list itself.
    TskComboListWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                    TkCommonData* Data);
    void WndProc(TMessage& Message) override;

    bool Shown = false;
    bool SimpleStyle = false;

protected:
    bool KeepsCaptureAtRelease() const override;

private:
    // The message while the list is skinned.
    void HandleSkinned(TMessage& Message);
    void PrepareListCache();
    // The geometry and the cache the frame is painted from; false when the subclass went
    // meanwhile.
    bool PrepareFrame();
    // The frame and the bars into DC, whose origin is the window's; false when the bars went
    // with their paint (BarGone).
    bool PaintListFrame(HDC DC);
    // The frame's strips from the cache into DC, whose origin is the window's.
    void PaintFrameStrips(HDC DC);
    void PrintList(TMessage& Message);
    // A mirrored list's client in its colour, into DC laid out as the client's own.
    void FillMirroredClient(HDC DC);
    // The strip of the combo box below the list, from the combo box's parent picture.
    void RefillStripBelow();
};
