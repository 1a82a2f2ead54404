// The program's main window: the box root listed with its columns in a browser frame
// over the whole client area, and the menu item "About".
#pragma once

#include "kelbox/screens/BasicAppForm.h"

class TKelAboutForm;
class TMainMenu;
class TMenuItem;
class TTarnBrowser;

class TBasicTarnAppForm1 : public TBasicTarnAppForm {
    TARN_CLASS(TBasicTarnAppForm1, TBasicTarnAppForm)
public:
    explicit TBasicTarnAppForm1(TComponent* AOwner);

    // Captions the window with the title and the product version, creates the box root
    // (with its dummy boxes under "/TEST"), opens its sockets and lists its boxes. When
    // the sockets do not open, the caption ends with the root's failure name.
    void FormCreate(TObject* Sender);
    // Shows the about box made at start.
    void About1Click(TObject* Sender);

    TTarnBrowser* TarnBrowser1;
    TMainMenu* MainMenu1;
    TMenuItem* About1;
};

// The forms the program makes at start (nil before and after).
extern TBasicTarnAppForm1* BasicTarnAppForm1;
extern TKelAboutForm* KelAboutForm;
