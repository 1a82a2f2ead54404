/*
 * Builds the about dialog: the picture is painted in code onto a 24-bit bitmap by a chain of
 * drawing steps, each later step painting over the earlier ones, and handed to an image of its
 * size. Two link labels share one handler that opens the clicked label's caption through the
 * shell, and Ok closes the modal dialog with mrOk.
 */
#include "kelbox/screens/KelAbout.h"

#include <shellapi.h>

#include <string>

#include "Components/skins/controls/kLabel.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

// The picture's size; the image control and every drawing step use it.
constexpr int PictureWidth = 198;
constexpr int PictureHeight = 142;

TColor Rgb(uint8_t R, uint8_t G, uint8_t B)
{
    // Red goes in the low byte, then green and blue, the Windows colour layout: Rgb(60, 220, 90)
    // is 0x5ADC3C.
    return static_cast<TColor>(R | (G << 8) | (B << 16));
}

void FillBackground(TCanvas* C)
{
    // A night-blue sky that brightens toward the bottom, one row at a time.
    for (int Y = 0; Y < PictureHeight; ++Y) {
        // Shade runs 0..59 over the 142 rows (141 * 60 / 142 is 59), so the last row is 45, 91,
        // 182.
        const int Shade = Y * 60 / PictureHeight;
        C->Brush()->SetColor(Rgb(static_cast<uint8_t>(16 + Shade / 2), static_cast<uint8_t>(32 + Shade),
                                 static_cast<uint8_t>(64 + Shade * 2)));
        // Each one-pixel strip spans the full width.
        C->FillRect(TRect{0, Y, PictureWidth, Y + 1});
    }
}

void DrawBeams(TCanvas* C)
{
    // Stage light cones from the top corners.
    C->Pen()->SetStyle(psClear);
    C->Brush()->SetColor(Rgb(52, 74, 120));
    C->Polygon({TPoint{18, 0}, TPoint{34, 0}, TPoint{92, 96}, TPoint{58, 96}});
    C->Polygon({TPoint{164, 0}, TPoint{180, 0}, TPoint{140, 96}, TPoint{106, 96}});
    C->Pen()->SetStyle(psSolid);
}

void DrawConnector(TCanvas* C, int X, int Y)
{
    // A five-pin DMX socket seen from the front.
    C->Pen()->SetColor(Rgb(20, 20, 20));
    C->Brush()->SetColor(Rgb(170, 170, 176));
    // Outer shell 24 pixels, inner face 16 pixels inset by 4 on every side; the pins are small
    // squares with pen and brush in one colour.
    C->Ellipse(X, Y, X + 24, Y + 24);
    C->Brush()->SetColor(Rgb(36, 36, 40));
    C->Ellipse(X + 4, Y + 4, X + 20, Y + 20);
    C->Brush()->SetColor(Rgb(220, 200, 120));
    C->Pen()->SetColor(Rgb(220, 200, 120));
    for (const TPoint P : {TPoint{7, 9}, TPoint{15, 9}, TPoint{11, 7}, TPoint{8, 14}, TPoint{14, 14}})
        C->Rectangle(X + P.X, Y + P.Y, X + P.X + 2, Y + P.Y + 2);
}

void DrawBox(TCanvas* C)
{
    C->Pen()->SetColor(Rgb(10, 10, 14));
    C->Brush()->SetColor(Rgb(58, 62, 70));
    // Two rounded rectangles, the lighter one inset 4 pixels, give the case its edge.
    C->RoundRect(22, 40, 176, 98, 10, 10);
    C->Brush()->SetColor(Rgb(78, 84, 94));
    C->RoundRect(26, 44, 172, 94, 8, 8);

    // The two sockets sit side by side, 30 pixels apart.
    DrawConnector(C, 34, 57);
    DrawConnector(C, 64, 57);

    // The network jack with its two lamps.
    C->Pen()->SetColor(Rgb(20, 20, 20));
    C->Brush()->SetColor(Rgb(24, 24, 28));
    C->Rectangle(132, 60, 160, 80);
    C->Brush()->SetColor(Rgb(200, 200, 200));
    C->Rectangle(140, 60, 152, 64);
    C->Brush()->SetColor(Rgb(60, 220, 90));
    C->Rectangle(133, 76, 138, 79);
    C->Brush()->SetColor(Rgb(250, 180, 40));
    C->Rectangle(154, 76, 159, 79);

    // Status lamps between the sockets and the jack.
    C->Brush()->SetColor(Rgb(60, 220, 90));
    C->Ellipse(100, 62, 107, 69);
    C->Brush()->SetColor(Rgb(250, 180, 40));
    C->Ellipse(112, 62, 119, 69);
    C->Brush()->SetColor(Rgb(40, 120, 250));
    C->Ellipse(100, 74, 107, 81);
    C->Ellipse(112, 74, 119, 81);
}

void DrawTitle(TCanvas* C)
{
    // A clear brush lets the text show the sky behind it; the solid brush is restored at the end.
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName("Tahoma");
    C->Font()->SetColor(clWhite);
    C->Font()->SetSize(16);
    C->Font()->SetStyle({fsBold});
    TRect Title{0, 6, PictureWidth, 36};
    // Three centred lines: the title at 16 pt bold, the name at 9 pt bold and the tag line at 7 pt
    // plain.
    C->DrawText("Tarn", Title, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    C->Font()->SetSize(9);
    TRect Line{0, 104, PictureWidth, 122};
    C->DrawText("Device Browser", Line, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    C->Font()->SetStyle({});
    C->Font()->SetSize(7);
    C->Font()->SetColor(Rgb(190, 206, 236));
    TRect Small{0, 122, PictureWidth, 138};
    C->DrawText("DMX512 over Ethernet", Small, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    C->Brush()->SetStyle(bsSolid);
}

// The picture is the program's own, drawn at its size when the box is made.
void DrawAboutPicture(TBitmap* Bitmap)
{
    // The 24-bit format is set first, then the size the drawing steps assume.
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(PictureWidth, PictureHeight);
    TCanvas* C = Bitmap->Canvas();
    FillBackground(C);
    DrawBeams(C);
    DrawBox(C);
    DrawTitle(C);
}

}

TKelAboutForm::TKelAboutForm(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetClientSize(265, 237);
    SetPosition(poScreenCenter);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };

    Image1 = New<TImage>(this);
    // The image takes the picture's own size at its place; AutoSize keeps it fitted.
    Image1->SetBounds(33, 8, PictureWidth, PictureHeight);
    Image1->SetAutoSize(true);
    auto* Picture = New<TBitmap>();
    DrawAboutPicture(Picture);
    Image1->Picture()->SetBitmap(Picture);
    Picture->Free();
    Image1->SetParent(this);

    // Both links share one look and one handler, which reads the address from whichever label was
    // clicked.
    auto MakeLink = [this](int Top, const std::string& Address) {
        auto* Link = New<TkLabel>(this);
        Link->SetAutoSize(false);
        Link->SetBounds(8, Top, 249, 16);
        Link->SetAlignment(taCenter);
        Link->Font()->SetColor(clBlue);
        Link->SetCursor(crHandPoint);
        Link->SetCaption(Address);
        Link->OnClick = [this](TObject* Sender) { Label1Click(Sender); };
        Link->SetParent(this);
        return Link;
    };
    Label1 = MakeLink(158, "https://www.tarn.example");
    Label2 = MakeLink(178, "https://www.tarn.example/support");

    Button1 = New<TButton>(this);
    Button1->SetBounds(95, 204, 75, 25);
    Button1->SetCaption("Ok");
    // Ok ends the modal loop with mrOk; Default makes Enter press it.
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);
    Button1->SetParent(this);
}

void TKelAboutForm::FormCreate(TObject*)
{
    SetCaption(Application->Title());
}

void TKelAboutForm::Label1Click(TObject* Sender)
{
    auto* Link = dynamic_cast<TControl*>(Sender);
    // Senders that are not controls, and empty captions, open nothing.
    if (!Link || Link->Caption().empty())
        return;
    // The dialog's window owns the shell call, and the caption goes to the "open" verb as it is.
    DialogService().ShellExecute(Handle(), "open", Link->Caption(), "", "", SW_SHOWNORMAL);
}
