// Small controls for the tests of the controls core: a windowed box that paints a fill
// and takes the focus, a windowless shape, and a form that shows at a fixed place.
#pragma once

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

// A windowed control that fills itself with its colour and keeps a log of what it heard.
class TTestBox : public TCustomControl {
    TARN_CLASS(TTestBox, TCustomControl)
public:
    explicit TTestBox(TComponent* AOwner) : TCustomControl(AOwner)
    {
        IncludeControlStyle(csAcceptsControls);
        SetBounds(0, 0, 40, 30);
        SetTabStop(true);
        OnEnter = [this](TObject*) { Log.push_back(Name() + ".Enter"); };
        OnExit = [this](TObject*) { Log.push_back(Name() + ".Exit"); };
    }

    void Loaded() override
    {
        ++LoadedCount;
        inherited::Loaded();
    }

    int LoadedCount = 0;
    std::vector<std::string>& Log = SharedLog();

    static std::vector<std::string>& SharedLog()
    {
        static std::vector<std::string> Entries;
        return Entries;
    }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
};

// A box that takes the focus back as it loses it, while asked to (as an edit whose entry is
// not complete does).
class TKeepingBox : public TTestBox {
    TARN_CLASS(TKeepingBox, TTestBox)
public:
    using TTestBox::TTestBox;

    bool Keeps = false;

protected:
    void Dispatch(TMessage& Message) override
    {
        inherited::Dispatch(Message);
        if (Message.Msg == WM_KILLFOCUS && Keeps)
            SetFocus();
    }
};

// A windowless control that paints a frame in its font colour over its fill.
class TTestShape : public TGraphicControl {
    TARN_CLASS(TTestShape, TGraphicControl)
public:
    explicit TTestShape(TComponent* AOwner) : TGraphicControl(AOwner)
    {
        SetBounds(0, 0, 20, 20);
        IncludeControlStyle(csOpaque);
    }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
};

// Creates a form of the given client size at a fixed place of the screen.
template <class F = TForm>
F* MakeForm(int ClientWidth, int ClientHeight, int Left = 40, int Top = 40)
{
    F* Form = New<F>(Application);
    Form->SetBorderStyle(bsSingle);
    Form->SetLeft(Left);
    Form->SetTop(Top);
    Form->SetClientSize(ClientWidth, ClientHeight);
    return Form;
}

template <class T>
T* Place(TWinControl* Parent, int Left, int Top, int Width, int Height, const std::string& Name = {})
{
    T* Control = New<T>(Parent);
    if (!Name.empty())
        Control->SetName(Name);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(Parent);
    return Control;
}

// Handles the messages waiting for the thread.
inline void Pump()
{
    Application->ProcessMessages();
}
