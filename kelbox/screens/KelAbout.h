// The about box: a picture of a Kel box, two links to the maker's web pages and "Ok".
// The program makes it once at start and only shows and hides it.
#pragma once

#include "platform/ui/Forms.h"

class TButton;
class TImage;
class TkLabel;

class TKelAboutForm : public TForm {
    TARN_CLASS(TKelAboutForm, TForm)
public:
    explicit TKelAboutForm(TComponent* AOwner);

    // The caption is the application's title.
    void FormCreate(TObject* Sender);
    // Either link label: the shell opens the address the label shows.
    void Label1Click(TObject* Sender);

    TImage* Image1;
    TkLabel* Label1;
    TkLabel* Label2;
    TButton* Button1;
};
