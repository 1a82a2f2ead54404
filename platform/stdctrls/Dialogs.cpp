/*
 * Builds and shows message dialogs. CreateMessageDialog makes a TMessageForm owned by Application
 * and has Build lay it out. MessageDlgPos positions that form, shows it modally and frees it, and
 * MessageDlg and ShowMessage both go through MessageDlgPos. Build measures the text and the button
 * captions on a screen DC and sizes the client area from them. It then adds an optional icon, a
 * word-wrapped label and a centred row of buttons in enum order. FButtons and FKinds grow together
 * in Build, so Button can find a kind's button through their shared index.
 */
#include "platform/stdctrls/Dialogs.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {
struct TButtonKind {
    const char* Caption;
    TModalResult Result;
};

// Indexed by TMsgDlgBtn value, so the rows follow the enum's order from mbYes to mbHelp; the Help
// button closes the dialog with mrNone.
constexpr TButtonKind ButtonKinds[] = {
    {"&Yes", mrYes},     {"&No", mrNo},          {"OK", mrOk},          {"Cancel", mrCancel},
    {"&Abort", mrAbort}, {"&Retry", mrRetry},    {"&Ignore", mrIgnore}, {"&All", mrAll},
    {"N&o to All", mrNoToAll}, {"Yes to &All", mrYesToAll}, {"&Help", mrNone},
};

// Layout in pixels: the margin around the content and above the buttons, the icon's square, the
// gap after the icon, and the button row's height, gap and least width.
constexpr int Margin = 8;
constexpr int IconSize = 32;
constexpr int IconGap = 10;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 8;
constexpr int MinButtonWidth = 75;

// The dialog's own icons, drawn here: a yellow triangle with "!", a red disc with a
// cross, a blue disc with "i" or "?".
void DrawIcon(TBitmap* Bitmap, TMsgDlgType DlgType)
{
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(IconSize, IconSize);
    TCanvas* C = Bitmap->Canvas();
    C->Brush()->SetColor(ColorToRGB(clBtnFace));
    // The square first takes the button-face colour so the icon's corners blend with the dialog;
    // mtCustom returns with only this fill.
    C->FillRect({0, 0, IconSize, IconSize});
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetWidth(1);
    C->Font()->SetName("Arial");
    C->Font()->SetHeight(-22);
    C->Font()->SetStyle({fsBold});
    std::string Mark;
    switch (DlgType) {
    case mtWarning:
        C->Brush()->SetColor(clYellow);
        C->Polygon({{16, 1}, {31, 29}, {1, 29}});
        C->Font()->SetColor(clBlack);
        Mark = "!";
        break;
    case mtError:
        C->Brush()->SetColor(clRed);
        C->Pen()->SetColor(TColor(0x000080));
        C->Ellipse(1, 1, 31, 31);
        C->Pen()->SetColor(clWhite);
        C->Pen()->SetWidth(4);
        C->MoveTo(10, 10);
        C->LineTo(22, 22);
        C->MoveTo(22, 10);
        C->LineTo(10, 22);
        // The error icon is finished once its cross is drawn, so it skips the text mark drawn
        // below.
        return;
    case mtInformation:
    case mtConfirmation:
        C->Brush()->SetColor(TColor(0xC05000));
        C->Pen()->SetColor(TColor(0x802000));
        C->Ellipse(1, 1, 31, 31);
        C->Font()->SetColor(clWhite);
        Mark = DlgType == mtInformation ? "i" : "?";
        break;
    case mtCustom: return;
    }
    C->Brush()->SetStyle(bsClear);
    // The warning's mark starts 5 pixels down so the "!" sits in the wider lower part of the
    // triangle.
    TRect R{0, DlgType == mtWarning ? 5 : 1, IconSize, IconSize};
    C->DrawText(Mark, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// OK wins if present, then Yes, then the first present button in enum order; mbOK is returned for
// an empty set.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons Buttons)
{
    if (Buttons.Contains(mbOK))
        return mbOK;
    if (Buttons.Contains(mbYes))
        return mbYes;
    for (uint8_t Kind = mbYes; Kind <= mbHelp; ++Kind)
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(Kind)))
            return static_cast<TMsgDlgBtn>(Kind);
    return mbOK;
}
}

std::string MessageDlgCaption(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
    }
    // mtCustom takes the application's title, or an empty caption when there is no Application.
    return Application ? Application->Title() : std::string();
}

TMessageForm::TMessageForm(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
}

TButton* TMessageForm::Button(TMsgDlgBtn Kind) const
{
    // Linear search: FKinds and FButtons share an index, so a matching kind's slot gives its
    // button.
    for (size_t I = 0; I < FKinds.size(); ++I)
        if (FKinds[I] == Kind)
            return FButtons[I];
    return nullptr;
}

void TMessageForm::Build(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    FDlgType = DlgType;
    SetCaption(MessageDlgCaption(DlgType));
    // With no buttons asked for, the dialog still gets an OK button.
    if (Buttons.Empty())
        Buttons = {mbOK};

    // The text wraps at half the screen's width.
    HDC DC = GetDC(nullptr);
    auto Measure = std::unique_ptr<TCanvas, TObjectDeleter>(New<TCanvas>());
    Measure->SetHandle(DC);
    Measure->SetFont(Font());
    // DT_CALCRECT only measures: the width, half the screen but at least 200, is the wrap limit,
    // and Bottom becomes the wrapped text's height. An empty message is measured as a space so the
    // label keeps one line's height.
    TRect TextRect{0, 0, std::max(GetSystemMetrics(SM_CXSCREEN) / 2, 200), 0};
    Measure->DrawText(Msg.empty() ? std::string(" ") : Msg, TextRect,
                      DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    std::vector<int> Widths;
    // Each wanted button is as wide as its caption without the hotkey ampersand plus 16, but at
    // least 75. Widths is filled in enum order, the same order the creation loop below reads it
    // in.
    for (uint8_t Kind = mbYes; Kind <= mbHelp; ++Kind)
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(Kind)))
            Widths.push_back(std::max(MinButtonWidth, Measure->TextWidth(StripHotkey(ButtonKinds[Kind].Caption)) + 16));
    Measure->SetHandle(nullptr);
    ReleaseDC(nullptr, DC);

    const bool HasIcon = DlgType != mtCustom;
    const int TextLeft = Margin + (HasIcon ? IconSize + IconGap : 0);
    // Starting at minus one gap leaves n-1 gaps for n buttons: two 75-pixel buttons give -8 + 83 +
    // 83 = 158.
    int ButtonsWidth = -ButtonGap;
    for (int W : Widths)
        ButtonsWidth += W + ButtonGap;
    const int ContentHeight = std::max(TextRect.Height(), HasIcon ? IconSize : 0);
    // The wider of the text row and the button row sets the width; the height stacks margin,
    // content, margin, buttons and margin, and with an icon the content is at least 32 high.
    const int Width = std::max(TextLeft + TextRect.Width() + Margin, ButtonsWidth + 2 * Margin);
    const int Height = Margin + ContentHeight + Margin + ButtonHeight + Margin;
    SetClientSize(Width, Height);

    if (HasIcon) {
        FImage = New<TImage>(this);
        FImage->SetName("Image");
        FImage->SetBounds(Margin, Margin, IconSize, IconSize);
        DrawIcon(FImage->Picture()->Bitmap(), DlgType);
        FImage->SetParent(this);
    }
    FMessage = New<TLabel>(this);
    FMessage->SetName("Message");
    FMessage->SetShowAccelChar(false);
    FMessage->SetWordWrap(true);
    FMessage->SetAutoSize(false);
    // The label is centred vertically against the icon when the text is shorter than it.
    FMessage->SetBounds(TextLeft, Margin + (ContentHeight - TextRect.Height()) / 2, TextRect.Width(), TextRect.Height());
    FMessage->SetCaption(Msg);
    FMessage->SetParent(this);

    const TMsgDlgBtn Default = DefaultButtonOf(Buttons);
    // Escape goes to Cancel, else No, else OK; OK only gets it when OK is in the set, as the
    // SetCancel call checks.
    const TMsgDlgBtn Cancel = Buttons.Contains(mbCancel) ? mbCancel : (Buttons.Contains(mbNo) ? mbNo : mbOK);
    // The button row is centred in the client width.
    int X = (Width - ButtonsWidth) / 2;
    size_t Index = 0;
    TButton* First = nullptr;
    for (uint8_t Kind = mbYes; Kind <= mbHelp; ++Kind) {
        const auto Btn = static_cast<TMsgDlgBtn>(Kind);
        if (!Buttons.Contains(Btn))
            continue;
        auto* Button = New<TButton>(this);
        Button->SetCaption(ButtonKinds[Kind].Caption);
        Button->SetModalResult(ButtonKinds[Kind].Result);
        Button->SetDefault(Btn == Default);
        Button->SetCancel(Btn == Cancel && Buttons.Contains(Cancel));
        Button->SetBounds(X, Height - Margin - ButtonHeight, Widths[Index], ButtonHeight);
        Button->SetParent(this);
        X += Widths[Index] + ButtonGap;
        ++Index;
        FButtons.push_back(Button);
        FKinds.push_back(Btn);
        if (Btn == Default)
            First = Button;
    }
    // The default button gets the focus; the set is never empty here, so DefaultButtonOf returns a
    // present button and First is set.
    SetActiveControl(First);
}

TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    // Owned by Application; if Build throws, the half-built form is freed before the exception
    // goes on.
    auto* Form = New<TMessageForm>(Application);
    try {
        Form->Build(Msg, DlgType, Buttons);
    } catch (...) {
        Form->Free();
        throw;
    }
    return Form;
}

int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y)
{
    TForm* Form = CreateMessageDialog(Msg, DlgType, Buttons);
    int Result = mrNone;
    try {
        static_cast<TMessageForm*>(Form)->SetHelpContext(HelpCtx);
        // A non-negative X or Y turns off screen centring; a coordinate left at -1 keeps the
        // form's current value.
        if (X >= 0 || Y >= 0) {
            Form->SetPosition(poDesigned);
            if (X >= 0)
                Form->SetLeft(X);
            if (Y >= 0)
                Form->SetTop(Y);
        }
        // The form is freed whether ShowModal returns or throws.
        Result = Form->ShowModal();
    } catch (...) {
        Form->Free();
        throw;
    }
    Form->Free();
    return Result;
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

void ShowMessage(const std::string& Msg)
{
    // mtCustom gives no icon and takes the application's title as the caption.
    MessageDlg(Msg, mtCustom, {mbOK}, 0);
}
