// A tree with a window on a hidden form, for the tests of the header and its columns.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/ui/Forms.h"

// A hidden form with a tree of 300 x 200 pixels on it, its window made.
class HeaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 400, 300);
        Tree = MakeTree();
        Tree->SetParent(Form.get());
        Tree->SetBounds(0, 0, 300, 200);
        Tree->HandleNeeded();
        Header = Tree->Header();
        Columns = Header->Columns();
        Tree->OnColumnResize = [this](TDTHeader*, TColumnIndex Column) { Resized.push_back(Column); };
    }

    virtual TBaseDataTree* MakeTree() { return New<TBaseDataTree>(Form.get()); }

    TDataTreeColumn* AddColumn(const std::wstring& Text, int Width)
    {
        TDataTreeColumn* Column = Columns->Add();
        Column->SetText(Text);
        Column->SetWidth(Width);
        return Column;
    }

    void AddColumns(std::initializer_list<int> Widths)
    {
        for (int Width : Widths)
            AddColumn(L"C" + std::to_wstring(Columns->Count()), Width);
    }

    std::vector<int> Lefts() const
    {
        std::vector<int> Result;
        for (int I = 0; I < Columns->Count(); ++I)
            Result.push_back(Columns->Items(I)->Left());
        return Result;
    }

    std::vector<TColumnIndex> Order() const { return Columns->PositionToIndex(); }

    // The client point in the middle of the header strip at X pixels from its left end.
    TPoint HeaderPoint(int X) const
    {
        RECT Window{};
        GetWindowRect(Tree->Handle(), &Window);
        // The frame before the client on its start side: the screen's right in a mirrored tree.
        const TRect Client = Tree->ClientToScreenRect(Tree->ClientRect());
        const bool Mirrored = (GetWindowLongPtrA(Tree->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
        const int StartSide = Mirrored ? int(Window.right) - Client.Right : Client.Left - int(Window.left);
        const TRect Strip = Tree->HeaderRect();
        return {Strip.Left + X - StartSide, (Strip.Top + Strip.Bottom) / 2 - (Client.Top - int(Window.top))};
    }

    // A mouse message: non-client ones carry screen coordinates, the others client ones.
    TMessage MouseMessage(uint32_t Msg, TPoint Client, uintptr_t WParam = 0) const
    {
        const bool NonClient = Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK;
        const TPoint P = NonClient ? Tree->ClientToScreen(Client) : Client;
        TMessage Message;
        Message.Msg = Msg;
        Message.WParam = WParam;
        Message.LParam = static_cast<intptr_t>(MAKELPARAM(static_cast<WORD>(P.X), static_cast<WORD>(P.Y)));
        return Message;
    }

    // Hands a message to the header as the tree does; answers whether it was consumed.
    bool Send(TMessage& Message) { return Header->HandleMessage(Message); }
    bool Send(TMessage&& Message) { return Header->HandleMessage(Message); }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TBaseDataTree* Tree = nullptr;
    TDTHeader* Header = nullptr;
    TDataTreeColumns* Columns = nullptr;
    std::vector<TColumnIndex> Resized;
};
