// The program's main window in a test's own process, started as the program starts it:
// the units and the screens' services once, then the image data module, the about box and
// the main window for each test. The main window's box root opens the box ports, so its
// tests hold the box network.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "app/ProgramUnits.h"
#include "browser/Browser.h"
#include "browser/SkinnedTree.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/screens/KelAbout.h"
#include "kelbox/screens/KelBoxesMain.h"
#include "platform/Application.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"

class MainWindowFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitializeUnits();
        InstallScreenServices();
    }

    void SetUp() override
    {
        ObjSystemClosed = false;
        AppClosing = false;
        Application->SetTitle("Tarn Device Browser");
        New<TImagedata>(nullptr);
        KelAboutForm = New<TKelAboutForm>(nullptr);
        Form = New<TBasicTarnAppForm1>(nullptr);
        BasicTarnAppForm1 = Form;
        Browser = Form->TarnBrowser1;
        Root = dynamic_cast<TKelBoxes*>(Browser->RootObject());
    }

    void TearDown() override
    {
        // The program never frees its root; a test does, so the next one can open the ports.
        FreeObject(Form);
        BasicTarnAppForm1 = nullptr;
        FreeObject(Root);
        FreeObject(KelAboutForm);
        KelAboutForm = nullptr;
        FreeObject(Imagedata);
        AppClosing = false;
    }

    SkinnedTree::TDataStringTree* Tree() const { return Browser->STreeView1; }

    std::vector<TTarnObject*> RowObjects() const
    {
        std::vector<TTarnObject*> Objects;
        for (PDataNode Node = Tree()->GetFirst(); Node; Node = Tree()->GetNextSibling(Node))
            Objects.push_back(Browser->NodeObject(Node));
        return Objects;
    }

    PDataNode RowOf(TTarnObject* Obj) const { return Obj ? Browser->FindNode(Obj) : nullptr; }

    static std::string Ansi(const std::wstring& Text)
    {
        if (Text.empty())
            return {};
        const int Size = WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0,
                                             nullptr, nullptr);
        std::string Result(static_cast<size_t>(Size), '\0');
        WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Size, nullptr,
                            nullptr);
        return Result;
    }

    std::string CellText(PDataNode Node, int Column) const { return Ansi(Tree()->GetText(Node, Column)); }

    // The captions of the header's columns, in column order.
    std::vector<std::string> HeaderCaptions() const
    {
        std::vector<std::string> Captions;
        TDataTreeColumns* Columns = Tree()->Header()->Columns();
        for (int I = 0; I < Columns->Count(); ++I)
            Captions.push_back(Ansi(Columns->Items(I)->Text()));
        return Captions;
    }

    TBasicTarnAppForm1* Form = nullptr;
    TTarnBrowser* Browser = nullptr;
    TKelBoxes* Root = nullptr;
};
