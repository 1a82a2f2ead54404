// Small controls for the skin tests: a skinned box that owns its skin state and lets it
// see its messages first, and a plain box; forms and placing come from the controls fixture.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"

// A control as read from a stored form: a size set while loading stays until the control is
// fitted, even one that does not fit its content.
template <class TBase>
class TStoredSize : public TBase {
public:
    using TBase::TBase;
    void SetStoredBounds(int ALeft, int ATop, int AWidth, int AHeight)
    {
        this->IncludeState(csLoading);
        this->SetBounds(ALeft, ATop, AWidth, AHeight);
        this->ExcludeState(csLoading);
    }
};

// What a control heard of the skin command message.
struct THeardCommand {
    uint16_t Command;
    uint16_t Low;
    intptr_t LParam;
    friend bool operator==(const THeardCommand&, const THeardCommand&) = default;
    friend std::ostream& operator<<(std::ostream& Out, const THeardCommand& Heard)
    {
        return Out << "{" << Heard.Command << ", " << Heard.Low << ", " << Heard.LParam << "}";
    }
};

// A windowed control that fills itself with its colour and logs the skin commands and
// the other messages it hears.
class TPlainBox : public TCustomControl {
    TARN_CLASS(TPlainBox, TCustomControl)
public:
    explicit TPlainBox(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetBounds(0, 0, 40, 30);
        SetParentColor(false);
    }

    std::vector<THeardCommand> Commands;
    std::vector<uint32_t> Messages;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD)
            Commands.push_back({SkinCommandOf(Message.WParam), SkinCommandLow(Message.WParam), Message.LParam});
        else
            Messages.push_back(Message.Msg);
        inherited::WndProc(Message);
    }
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
};

// A box that holds controls, as a listed container of a foreign class does.
class TContainerBox : public TPlainBox {
    TARN_CLASS(TContainerBox, TPlainBox)
public:
    explicit TContainerBox(TComponent* AOwner) : TPlainBox(AOwner) { IncludeControlStyle(csAcceptsControls); }
};

// A parent that answers the background query with its image (and a colour beside it).
class TImageParent : public TPlainBox {
    TARN_CLASS(TImageParent, TPlainBox)
public:
    explicit TImageParent(TComponent* AOwner) : TPlainBox(AOwner) {}
    TBitmap* Image = nullptr;
    TColor AnswerColor = clRed;
    // Where the parent lies in its image.
    TPoint ImageOffset{0, 0};

protected:
    void WndProc(TMessage& Message) override
    {
        TskBackgroundInfo* Info = Message.Msg == SM_SKINCMD ? TSMSkinCmd{Message}.Lent<TskBackgroundInfo>() : nullptr;
        if (Info && SkinCommandOf(Message.WParam) == SMC_GETBG) {
            Info->BgType = bgCachedImage;
            Info->Bmp = Image;
            Info->Color = AnswerColor;
            Info->OffsetX = ImageOffset.X;
            Info->OffsetY = ImageOffset.Y;
            Message.Result = 1;
            return;
        }
        inherited::WndProc(Message);
    }
};

// The same box as a skinned control: its skin state sees every message first.
class TSkinBox : public TPlainBox {
    TARN_CLASS(TSkinBox, TPlainBox)
public:
    explicit TSkinBox(TComponent* AOwner) : TPlainBox(AOwner), FCommonData(New<TkCommonData>(this, true)) {}

    void Loaded() override
    {
        inherited::Loaded();
        FCommonData->Loaded();
    }
    TkCommonData* SkinData() const { return FCommonData.get(); }

protected:
    void WndProc(TMessage& Message) override
    {
        if (!CommonWndProc(Message, FCommonData.get())) {
            inherited::WndProc(Message);
            return;
        }
        if (Message.Msg == SM_SKINCMD)
            Commands.push_back({SkinCommandOf(Message.WParam), SkinCommandLow(Message.WParam), Message.LParam});
    }

private:
    std::unique_ptr<TkCommonData, TObjectDeleter> FCommonData;
};

// A skin manager (the default one while it lives) holding one section.
struct TOneSectionSkin {
    explicit TOneSectionSkin(const std::string& Name) : Manager(New<TkSkinManager>(nullptr))
    {
        TkGeneralData Data;
        Data.ClassName = Name;
        Manager->Sections().push_back(Data);
    }
    ~TOneSectionSkin() { Manager->Free(); }
    TOneSectionSkin(const TOneSectionSkin&) = delete;
    TOneSectionSkin& operator=(const TOneSectionSkin&) = delete;

    TkGeneralData& Section() { return Manager->Sections().front(); }
    intptr_t Param() const { return reinterpret_cast<intptr_t>(Manager); }

    TkSkinManager* Manager;
};

// How often the box heard the command.
inline int Heard(const TPlainBox* Box, uint16_t Command)
{
    int Count = 0;
    for (const THeardCommand& Heard : Box->Commands)
        Count += Heard.Command == Command ? 1 : 0;
    return Count;
}

inline intptr_t SendCommand(TWinControl* Control, uint16_t Command, intptr_t LParam = 0, uint16_t Low = 0)
{
    return SendMessageA(Control->Handle(), SM_SKINCMD, SkinCommandWParam(Command, Low), LParam);
}
