// A string tree for tests: its texts come from a table keyed by node id and column, the
// protected members the tests look at are in reach, and it sits on a form of its own.
#pragma once

#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataStringTree.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"

class TTestStringTree : public TDataStringTree {
    TARN_CLASS(TTestStringTree, TDataStringTree)
public:
    using TDataStringTree::TDataStringTree;

    using TDataStringTree::ColumnIsEmpty;
    using TDataStringTree::DoGetNodeWidth;
    using TDataStringTree::FCurrentHotNode;
    using TDataStringTree::FEditLink;
    using TDataStringTree::FHintData;

    // What PrepareHint answers.
    int ForceTooltip = 0;
    int PrepareHint(PDataNode, TColumnIndex) override { return ForceTooltip; }
};

class StringTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = MakeHostForm(300, 200);
        Tree = New<TTestStringTree>(Form.get());
        Tree->SetNodeDataSize(sizeof(void*));
        Tree->SetBorderStyle(bsNone);
        Tree->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
        Tree->SetParent(Form.get());
        Tree->HandleNeeded();
        Tree->OnGetText = [this](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                                 std::wstring& Text) {
            ++TextsAsked;
            auto Found = Texts.find({IdOf(Sender, Node), Column});
            if (TextType == ttNormal && Found != Texts.end())
                Text = Found->second;
        };
    }

    // Shows the form and waits until it is active, for what needs the focus.
    void ShowForm()
    {
        Form->Show();
        SetForegroundWindow(Form->Handle());
        Application->ProcessMessages();
    }

    // Columns of the given widths, the first one the main column.
    void AddColumns(std::initializer_list<int> Widths)
    {
        for (int Width : Widths)
            Tree->Header()->Columns()->Add()->SetWidth(Width);
        Tree->Header()->SetMainColumn(0);
    }

    TFormPtr Form;
    TTestStringTree* Tree = nullptr;
    std::map<std::pair<int, TColumnIndex>, std::wstring> Texts;
    int TextsAsked = 0;
};

// The pixel width of a text in a font, as the tree measures it.
inline int TextWidthIn(TFont* Font, const std::wstring& Text)
{
    HDC DC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font->Handle());
    SIZE Size{};
    GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &Size);
    SelectObject(DC, Old);
    DeleteDC(DC);
    return Size.cx;
}
