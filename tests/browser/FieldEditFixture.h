// A form with one other edit holding the focus and a TFieldObject, for the tests of the
// field-bound edits; TEditClass is the edit under test.
#pragma once

#include <string>
#include <vector>

#include "platform/stdctrls/Dialogs.h"
#include "platform/ui/Forms.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/browser/FieldTestObject.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/tarnobject/NotifyTestSupport.h"

template <class TEditClass>
class FieldEditFixture : public StatusListFixture {
protected:
    void SetUp() override
    {
        StatusListFixture::SetUp();
        Obj = New<TFieldObject>();
        Form = MakeForm(300, 200);
        Other = Place<TEdit>(Form, 8, 160, 100, 21);
        Form->Show();
        Other->SetFocus();
        Pump();
    }
    void TearDown() override
    {
        FreeAndNil(Form);
        FreeAndNil(Obj);
        StatusListFixture::TearDown();
    }

    TEditClass* PlaceEdit(TSFieldKind Kind)
    {
        auto* Edit = Place<TEditClass>(Form, 8, 8, 120, 21);
        Edit->SetFieldKind(Kind);
        Edit->SetFieldId(FieldId);
        return Edit;
    }

    // The user replaces the edit's text by typing.
    static void Type(TEditClass* Edit, const std::string& Text)
    {
        Edit->SetFocus();
        Edit->SelectAll();
        TypeText(Edit->Handle(), Text);
    }
    static void TypeAndEnter(TEditClass* Edit, const std::string& Text)
    {
        Type(Edit, Text);
        PressKey(Edit->Handle(), VK_RETURN);
    }

    static std::vector<TDialogKind> DialogKinds()
    {
        std::vector<TDialogKind> Kinds;
        for (const TDialogCall& Call : ScriptedDialogs().Calls())
            Kinds.push_back(Call.Kind);
        return Kinds;
    }

    TFieldObject* Obj = nullptr;
    TForm* Form = nullptr;
    TEdit* Other = nullptr;
};
