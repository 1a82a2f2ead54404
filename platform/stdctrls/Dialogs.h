// The message dialog: a form with an icon, a text and a row of buttons, shown modally
// through the dialog service, so that tests answer it (ScriptedDialogs::AnswerShowModal
// sees the TMessageForm and answers the modal result of the button it "presses").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Sets.h"
#include "platform/ui/Forms.h"

class TButton;
class TImage;
class TLabel;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The caption of a dialog type: "Warning", "Error", "Information", "Confirm"; mtCustom
// takes the application's title.
std::string MessageDlgCaption(TMsgDlgType DlgType);

class TMessageForm : public TForm {
    TARN_CLASS(TMessageForm, TForm)
public:
    explicit TMessageForm(TComponent* AOwner);

    TMsgDlgType DlgType() const { return FDlgType; }
    TLabel* Message() const { return FMessage; }
    TImage* Image() const { return FImage; }
    // The button of a kind; nil when the dialog has none.
    TButton* Button(TMsgDlgBtn Kind) const;
    // The buttons from left to right.
    const std::vector<TButton*>& Buttons() const { return FButtons; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }

private:
    friend TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

    void Build(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

    TMsgDlgType FDlgType = mtCustom;
    TLabel* FMessage = nullptr;
    TImage* FImage = nullptr;
    std::vector<TButton*> FButtons;
    std::vector<TMsgDlgBtn> FKinds;
    int FHelpContext = 0;
};

// A message dialog for Msg (a TMessageForm, centred on the screen); the caller shows and frees it.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
// Shows a message dialog modally and answers the modal result of the button pressed
// (mrCancel when the dialog was closed otherwise).
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The same with the dialog's top left at (X, Y) of the screen; -1 keeps it centred.
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
// A message with an OK button, captioned with the application's title.
void ShowMessage(const std::string& Msg);
