// The default skin manager's dialog hook: a thread hook that watches windows being
// created, activated and destroyed. A toolkit form that is activated gets a form skin
// provider by the manager's skinning rules; a foreign dialog ("#32770", a message form)
// gets the dialog subclass and each of its child windows the subclass of its class; a
// popup menu window gets the menu-window subclass. The manager installs the hook with its
// first skin and removes it, freeing every provider, when the skin goes; the broadcasts
// reach the visible hooked dialogs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/core/Component.h"

class TCustomForm;
class TkSkinProvider;
class TskDialogWnd;
class TskMainWnd;

// Skins one window found by the hook: a toolkit form through a form skin provider, or a
// foreign dialog through the dialog subclass and the subclasses of its children.
class TskProvider : public TComponent {
    TARN_CLASS(TskProvider, TComponent)
public:
    // A provider of a toolkit form has the form as owner; one of a foreign dialog none.
    explicit TskProvider(HWND Dialog, TComponent* AOwner = nullptr);
    // Leaves the hooked dialogs; a foreign dialog's subclasses go with it, a form's
    // provider stays with its form.
    ~TskProvider() override;

    HWND Dialog() const { return DialogHandle; }

    // Gives the form its own skin provider; the skinned system menu is made for forms
    // with a single or sizeable border. False when a handler run as the form takes the skin
    // (a menu's OnChange) freed the form, or the manager, and this provider with either.
    bool PrepareForm(TCustomForm* Form);
    // Subclasses the dialog and its children. False, with nothing subclassed, when no
    // skin is active, the window is no dialog or a child cannot be skinned.
    bool InitDialog(HWND Wnd);
    // The child windows of Wnd, depth first; false at the first child that cannot be skinned.
    bool AddAllControls(HWND Wnd);
    // The subclass of one child window by its class and style; false only for the one tab
    // control the skin cannot draw (470 x 349). Windows skinned already are skipped.
    bool AddControl(HWND Wnd);

    TskDialogWnd* DialogWnd = nullptr;
    TkSkinProvider* FormProvider = nullptr;
    std::vector<TskMainWnd*> Controls;
    HWND DialogHandle = nullptr;
    bool RightToLeftScroll = false;
};

// The providers the hook made, in the order it made them. A provider that is freed
// leaves its entry nil; clear frees the remaining ones and empties the list.
class TskHookedDialogs {
public:
    ~TskHookedDialogs() { clear(); }

    void emplace_back(TskProvider* Provider) { FItems.push_back(Provider); }
    void clear();
    bool empty() const { return FItems.empty(); }
    size_t size() const { return FItems.size(); }
    TskProvider* operator[](size_t Index) const { return FItems[Index]; }
    std::vector<TskProvider*>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TskProvider*>::const_iterator end() const { return FItems.end(); }
    // The provider's entry becomes nil.
    void Forget(const TskProvider* Provider);

private:
    std::vector<TskProvider*> FItems;
};

TskHookedDialogs& HookedDialogs();
// The dialogs of the list whose window exists and is visible.
std::vector<HWND> VisibleHookedDialogs();
// The provider of the window in the list; nil when none.
TskProvider* FindHookedProvider(HWND Wnd);
// Frees the providers whose dialog window is gone, except one whose system menu is still open.
void ReleaseClosedDialogs();
// Makes a provider for an activated window when the skinning rules ask for one; answers
// whether one was made and kept.
bool SkinActivatedWindow(HWND Wnd);
// The form among the screen's forms or their MDI children whose window it is; nil otherwise.
TCustomForm* FindFormByHandle(HWND Wnd);
// Some descendant's class name, lower-cased, is ClassName.
// (No helper here sends one message to every direct child: the only message any caller
// sends them all is SendParentPaintedToChildWnds's, and a general one would have no use.)
bool HasChildOfClass(HWND Wnd, const std::string& ClassName);
// Gives the window its dialog subclass while a skin is active, or takes it off.
void UpdateDialogWnd(HWND Wnd, TskDialogWnd*& Subclass);

class TskMnuWnd;

// The subclasses of the open popup-menu windows, in the order their windows were made; an
// entry is nil once its window is gone (a subclass frees itself with its window). Clearing
// the list, and its end with the program, take the remaining subclasses off their windows
// and free each of them once.
class TskMenuWindows {
public:
    ~TskMenuWindows() { clear(); }

    void push_back(TskMnuWnd* Subclass) { FItems.push_back(Subclass); }
    void clear();
    bool empty() const { return FItems.empty(); }
    size_t size() const { return FItems.size(); }
    TskMnuWnd* operator[](size_t Index) const { return FItems[Index]; }
    std::vector<TskMnuWnd*>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TskMnuWnd*>::const_iterator end() const { return FItems.end(); }
    // The subclass's entry becomes nil.
    void Forget(const TskMnuWnd* Subclass);

private:
    std::vector<TskMnuWnd*> FItems;
};

extern TskMenuWindows TskMnuArray;
// Takes the remaining subclasses off their windows, frees them and empties the array.
void ClearMenuWindowArray();

// The WH_CBT procedure of the hook; every event goes on to the next hook first. A popup
// menu window ("#32768") being created gets the menu-window subclass, section "MAINMENU",
// unless desktop composition is on or the window is skinned already; an activated window
// goes to SkinActivatedWindow; each destroyed window lets the closed dialogs go.
LRESULT CALLBACK CBTHookProc(int Code, WPARAM WParam, LPARAM LParam);
