// What the browser frame's tests share: small object classes with parameters, a browser
// on a shown form, the hub's notify window and the status list, and a few ways to look
// at the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "browser/Browser.h"
#include "browser/BrowserColumns.h"
#include "browser/SkinnedTree.h"
#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"
#include "tests/Components/DataTreeview/TreePicture.h"

// An object with a name and a word value: columns "Name" (100 wide, 116 with the main
// column's share) and "Value" (60), by which a header click may sort.
class TTestItem : public TTarnObject {
    TARN_CLASS(TTestItem, TTarnObject)
public:
    TTestItem() { EnsureSubObjects(); }

    uint16_t Value = 0;
    uint16_t Extra = 0;
    // A field no column shows; a test's own definitions may name it.
    uint32_t Long = 0;
    uint8_t Flag = 0;
    uint8_t ZeroAsOne = 0;
    // The read-out's option word: lists that differ in it get column sets of their own.
    uint16_t Shape = 0;
    std::vector<bool> Expansions;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        if (FieldKind == FK_Word && FieldId == 1)
            P = &Value;
        else if (FieldKind == FK_Word && FieldId == 2)
            P = &Extra;
        else if (FieldKind == FK_Bool && FieldId == 3)
            P = &Flag;
        else if (FieldKind == FK_LongWord && FieldId == 4)
            P = &Long;
        else
            return inherited::GetFieldPtr(FieldKind, FieldId, P);
        return true;
    }
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        AddParam(Arr, 0, FK_Text, 0, "Name", 100, LP_Editable, 0, 0, nullptr);
        AddParam(Arr, 1, FK_Word, 1, "Value", 60, 0, 0, 0, nullptr);
        Arr[1].ZeroAsOne = ZeroAsOne;
        Opt.Words = {1};
        Opt.Flag14 = Shape;
        return 2;
    }
    void ExpandChanged(bool Expanded) override { Expansions.push_back(Expanded); }
};

// Four columns: the item's two, "Extra" (40) and a check-image "Flag" (30) with a title.
class TWideItem : public TTestItem {
    TARN_CLASS(TWideItem, TTestItem)
public:
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        inherited::GetParams(Arr, Opt);
        AddParam(Arr, 2, FK_Word, 2, "Extra", 40, 0, 0, 0, nullptr);
        AddParam(Arr, 3, FK_Bool, 3, "Flag", 30, LP_CheckImage, 0, 0, nullptr);
        Arr[3].Title = "Flag title";
        return 4;
    }
};

// Fails on demand: its texts, its parameters, its field values, or several of them.
class TFaultyItem : public TTestItem {
    TARN_CLASS(TFaultyItem, TTestItem)
public:
    bool FailTexts = true;
    bool FailParams = false;
    bool FailFields = false;

    int32_t GetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override
    {
        if (FailFields)
            throw Exception("no value");
        return inherited::GetFieldValue(FieldKind, FieldId, Index, Number);
    }

    std::string GetDisplayName() override
    {
        if (FailTexts)
            throw Exception("no name");
        return inherited::GetDisplayName();
    }
    std::string GetParamText(const TLParam& Param, const TParamsOpt& Opt) override
    {
        if (FailTexts)
            throw Exception("no text");
        return inherited::GetParamText(Param, Opt);
    }
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        if (FailParams)
            throw Exception("no params");
        return inherited::GetParams(Arr, Opt);
    }
};

// A real-time object: "Name", "Status" (status bit 1) and "Data" (data bit 2, with a
// level bar).
class TLiveItem : public TRealTime {
    TARN_CLASS(TLiveItem, TRealTime)
public:
    static constexpr uint32_t StatusBit = 0x01;
    static constexpr uint32_t DataBit = 0x02;

    uint16_t Status = 0;
    uint16_t Data = 0;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        if (FieldKind == FK_Word && FieldId == 1)
            P = &Status;
        else if (FieldKind == FK_Word && FieldId == 2)
            P = &Data;
        else
            return inherited::GetFieldPtr(FieldKind, FieldId, P);
        return true;
    }
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt&) override
    {
        AddParam(Arr, 0, FK_Text, 0, "Name", 100, 0, 0, 0, nullptr);
        AddParam(Arr, 1, FK_Word, 1, "Status", 50, 0, StatusBit, 0, nullptr);
        AddParam(Arr, 2, FK_Word, 2, "Data", 50, LP_LevelBar, 0, DataBit, nullptr);
        return 3;
    }
};

template <class T = TTestItem>
T* MakeItem(const std::string& Name, TTarnObject* Owner = nullptr)
{
    T* Item = New<T>();
    Item->SetName(Name);
    if (Owner)
        Owner->AddSubObject(Item, false);
    return Item;
}

class BrowserFixture : public testing::Test {
protected:
    void SetUp() override
    {
        InitTarnObject();
        TimerDelivery = true;
        InitDirty();
        ObjSystemClosed = false;
        New<TImagedata>(nullptr);
        OpenNotifyWindow();
        Form = New<TForm>(Application);
        Form->SetBorderStyle(bsSingle);
        Form->SetBounds(40, 40, 520, 340);
        Form->SetClientSize(500, 300);
        Browser = New<TTarnBrowser>(Form);
        Browser->SetParent(Form);
        Browser->SetAlign(alClient);
        Tree = Browser->STreeView1;
    }
    void TearDown() override
    {
        FreeObject(Form);
        FreeObject(Root);
        CloseNotifyWindow();
        FreeObject(Imagedata);
    }

    // Root with A (A1 with A1a, A2), B and C.
    void BuildTree()
    {
        Root = MakeItem("Root");
        A = MakeItem("A", Root);
        A1 = MakeItem("A1", A);
        A1a = MakeItem("A1a", A1);
        A2 = MakeItem("A2", A);
        B = MakeItem("B", Root);
        C = MakeItem("C", Root);
    }
    void ShowList(bool WithColumns)
    {
        Browser->SetWithColumns(WithColumns);
        Browser->SetAsListView(true);
        Browser->SetRootObject(Root);
    }
    void ShowTree(bool WithColumns)
    {
        Browser->SetWithColumns(WithColumns);
        Browser->SetAsListView(false);
        Browser->SetRootObject(Root);
    }
    // Shows the form and paints the tree at once.
    void Paint()
    {
        if (!Form->Visible())
            Form->Show();
        Tree->Invalidate();
        Tree->Update();
    }

    // The objects of Parent's child nodes (nil: the top-level rows) in order.
    std::vector<TTarnObject*> Rows(PDataNode Parent = nullptr)
    {
        std::vector<TTarnObject*> Result;
        if (!Parent)
            Parent = Tree->RootNode();
        for (PDataNode Node = Parent->FirstChild; Node; Node = Node->NextSibling)
            Result.push_back(Browser->NodeObject(Node));
        return Result;
    }
    std::string Text(TTarnObject* Obj, TColumnIndex Column)
    {
        return WideToAnsi(Tree->GetText(Browser->FindNode(Obj), Column));
    }
    std::vector<std::string> HeaderCaptions()
    {
        std::vector<std::string> Result;
        TDataTreeColumns* Columns = Tree->Header()->Columns();
        for (int I = 0; I < Columns->Count(); ++I)
            Result.push_back(WideToAnsi(Columns->Items(I)->Text()));
        return Result;
    }
    void Focus(TTarnObject* Obj) { Browser->SelectNode(Browser->FindNode(Obj)); }
    // The client area as the tree paints it, in a 32-bit bitmap.
    TBitmapPtr PaintClient() { return ::PaintClient(Tree); }
    // Sends an object message through the hub, as the framework does.
    void Broadcast(uint32_t Msg, TTarnObject* Obj, intptr_t WParam = 0) { BroadcastObjMessage(Msg, Obj, WParam); }

    TForm* Form = nullptr;
    TTarnBrowser* Browser = nullptr;
    SkinnedTree::TDataStringTree* Tree = nullptr;
    TTestItem* Root = nullptr;
    TTestItem* A = nullptr;
    TTestItem* A1 = nullptr;
    TTestItem* A1a = nullptr;
    TTestItem* A2 = nullptr;
    TTestItem* B = nullptr;
    TTestItem* C = nullptr;
};
