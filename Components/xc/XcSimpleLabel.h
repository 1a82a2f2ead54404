// The library's label: TXcCustomSimpleLabel draws its caption with 3D effects, sizes
// itself to it and twinkles; TXcSimpleLabel can act as a link that opens its Jump target
// (or its caption) through the shell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcBaseLabel.h"
#include "platform/stdctrls/ActionClient.h"

class TBasicAction;
class TXc3DCaption;

enum TXcJumpModes : uint8_t { jmInternet, jmApplication, jmNone, jmCustom };

class TXcCustomSimpleLabel : public TXcBaseLabel {
    TARN_CLASS(TXcCustomSimpleLabel, TXcBaseLabel)
public:
    explicit TXcCustomSimpleLabel(TComponent* AOwner);
    ~TXcCustomSimpleLabel() override;

    TXc3DCaption* Font3D() const { return FFont3D.get(); }
    void SetFont3D(TXc3DCaption* Value);
    const std::string& Jump() const { return FJump; }
    void SetJump(const std::string& Value) { FJump = Value; }
    TColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(TColor Value) { FActiveColor = Value; }
    TColor InActiveColor() const { return FInActiveColor; }
    // A label read as a link ("UseAsJump") shows the colour at once.
    void SetInActiveColor(TColor Value);
    bool JumpUnderline() const { return FJumpUnderline; }
    void SetJumpUnderline(bool Value);
    TXcJumpModes JumpMode() const { return FJumpMode; }
    // A link mode gives the link look (InActiveColor, underlined with JumpUnderline) and
    // at run time the hand cursor; jmNone gives plain black text back.
    void SetJumpMode(TXcJumpModes Value);
    bool UseAsJump() const { return FUseAsJump; }
    // The legacy form-stream flag "UseAsJump"; read, never written.
    void ReadUseAsJump(bool Value) { FUseAsJump = Value; }

protected:
    void Paint() override;
    // Measures the caption from the client rectangle; only without alignment.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

    TXcJumpModes FJumpMode = jmNone;

private:
    uint32_t TextFormat();

    std::unique_ptr<TXc3DCaption, TObjectDeleter> FFont3D;
    std::string FJump;
    TColor FActiveColor = clPurple;
    TColor FInActiveColor = clBlue;
    bool FUseAsJump = false;
    bool FJumpUnderline = true;
};

class TXcSimpleLabel : public TXcCustomSimpleLabel {
    TARN_CLASS(TXcSimpleLabel, TXcCustomSimpleLabel)
public:
    explicit TXcSimpleLabel(TComponent* AOwner);

    // A label read with "UseAsJump" becomes an internet link.
    void Loaded() override;

    // Runs on a click of a plain or custom label; only a custom label takes the action's
    // caption, enabled state and hint.
    TBasicAction* Action() const { return FActionClient.Action(); }
    void SetAction(TBasicAction* Value) { FActionClient.SetAction(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;
    // A link opens its target; a failed internet link turns into a disabled plain label.
    void Click() override;

private:
    std::string JumpTarget(bool MailRule);

    TActionClient FActionClient;
};
