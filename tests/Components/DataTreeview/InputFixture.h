// Keyboard and mouse input for tree tests: keys and buttons are sent to the tree's window
// as the platform would send them, with Shift and Ctrl held through the thread's
// keyboard state while a key is pressed.
#pragma once

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/StringTreeFixture.h"

// Holds the given keys down in the thread's keyboard state until it goes.
class THeldKeys {
public:
    explicit THeldKeys(const std::vector<int>& Keys)
    {
        GetKeyboardState(FSaved);
        BYTE State[256];
        GetKeyboardState(State);
        for (int Key : Keys)
            State[Key] = 0x80;
        SetKeyboardState(State);
    }
    ~THeldKeys() { SetKeyboardState(FSaved); }
    THeldKeys(const THeldKeys&) = delete;
    THeldKeys& operator=(const THeldKeys&) = delete;

private:
    BYTE FSaved[256];
};

class InputTest : public StringTreeTest {
protected:
    void SetUp() override
    {
        StringTreeTest::SetUp();
        SetMultiSelect(true);
    }

    void SetMultiSelect(bool On)
    {
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        TDTSelectionOptions Selection = Options->SelectionOptions();
        if (On)
            Selection.Include(toMultiSelect);
        else
            Selection.Exclude(toMultiSelect);
        Options->SetSelectionOptions(Selection);
    }

    // A key pressed and released, with the modifier keys (VK_SHIFT, VK_CONTROL) held.
    void Press(WPARAM Key, const std::vector<int>& Held = {})
    {
        THeldKeys Keys(Held);
        SendMessageA(Tree->Handle(), WM_KEYDOWN, Key, 1);
        SendMessageA(Tree->Handle(), WM_KEYUP, Key, 0xC0000001);
    }
    void KeyDown(WPARAM Key) { SendMessageA(Tree->Handle(), WM_KEYDOWN, Key, 1); }
    void KeyUp(WPARAM Key) { SendMessageA(Tree->Handle(), WM_KEYUP, Key, 0xC0000001); }
    // A typed character: its key down, then the character.
    void Type(uint8_t Char, WPARAM Key = 0)
    {
        KeyDown(Key ? Key : VkKeyScanA(static_cast<char>(Char)) & 0xFF);
        SendMessageA(Tree->Handle(), WM_CHAR, Char, 1);
    }
    void TypeText(const char* Text)
    {
        for (const char* C = Text; *C; ++C)
            Type(static_cast<uint8_t>(*C));
    }

    // Button messages at a client point; Keys are MK_ flags.
    void Mouse(UINT Msg, TPoint P, WPARAM Keys = 0) { SendMessageA(Tree->Handle(), Msg, Keys, PointToLParam(P)); }
    void Click(TPoint P, WPARAM Keys = 0)
    {
        Mouse(WM_LBUTTONDOWN, P, Keys | MK_LBUTTON);
        Mouse(WM_LBUTTONUP, P, Keys);
    }

    // The middle of a node's text in the main column.
    TPoint OnLabel(PDataNode Node)
    {
        const TRect R = Tree->GetDisplayRect(Node, Tree->Header()->MainColumn(), true);
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    // The first point on a node's row, from the left, that hits Part (in Column, when given).
    TPoint OnPart(PDataNode Node, TDTHitPart Part, std::optional<TColumnIndex> Column = std::nullopt)
    {
        const TRect Row = Tree->GetDisplayRect(Node, NoColumn, false);
        const int Y = (Row.Top + Row.Bottom) / 2;
        for (int X = 0; X < Tree->ClientWidth(); ++X) {
            THitInfo Hit;
            Tree->GetHitTestInfoAt(X, Y, true, Hit);
            if (Hit.Node == Node && Hit.Positions.Contains(Part) && (!Column || Hit.Column == *Column))
                return {X, Y};
        }
        ADD_FAILURE() << "no such part on the row";
        return {0, Y};
    }

    // Alpha, Beta (with the children Delta and Echo), Bravo, Charlie, with the ids 1 to 6
    // in that order of adding.
    void AddNamedNodes()
    {
        Top = AddChildren(Tree, nullptr, 4, 1);
        Children = AddChildren(Tree, Top[1], 2, 5);
        const wchar_t* Names[] = {L"Alpha", L"Beta", L"Bravo", L"Charlie", L"Delta", L"Echo"};
        for (int Id = 1; Id <= 6; ++Id)
            Texts[{Id, NoColumn}] = Names[Id - 1];
    }

    std::vector<int> SelectedIds()
    {
        std::vector<int> Ids;
        for (PDataNode Node : Tree->GetSortedSelection(false))
            Ids.push_back(IdOf(Tree, Node));
        return Ids;
    }
    int FocusedId() { return IdOf(Tree, Tree->FocusedNode()); }
    PDataNode NodeOf(int Id)
    {
        for (PDataNode Node = Tree->GetFirst(); Node; Node = Tree->GetNext(Node))
            if (IdOf(Tree, Node) == Id)
                return Node;
        return nullptr;
    }

    // The nodes AddNamedNodes added.
    std::vector<PDataNode> Top;
    std::vector<PDataNode> Children;
};
