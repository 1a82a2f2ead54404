// A window with the object notices delivered as in the program, a DMX input area of three
// blocks, and the program's clock faked.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Components/raster32/Rast32Units.h"
#include "browser/channels/ChanHooks.h"
#include "platform/Application.h"
#include "platform/core/Clock.h"
#include "platform/ui/Forms.h"
#include "tarnnet/DmxAreas.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"

// Object, dirty-tracking and DMX state are initialised and ObjSystemClosed is reset for every test
// before any object is made; TearDown undoes the clock, the title, the notify window and
// Imagedata.
class DmxAreaFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitializeRast32Units();
        InitChannelViews();
    }

    void SetUp() override
    {
        InitTarnObject();
        InitDirty();
        InitDmx();
        ObjSystemClosed = false;
        New<TImagedata>(nullptr);
        OpenNotifyWindow();
        // From here the program's clock reads FakeClock, which starts at 1000; TearDown sets it
        // back to nullptr.
        SetClock(&FakeClock);
        // The title is saved so TearDown can restore it after the test sets it to "T".
        SavedTitle = Application->Title();
        Application->SetTitle("T");
        // An input area of three blocks, each enabled before any frame is bound to it.
        Area = TDmxArea::Create(AK_Input, 3);
        for (int32_t I = 0; I < 3; ++I)
            Area->GetBlock(I)->SetEnabled(true);
        Form = New<TForm>(Application);
        Form->SetClientSize(600, 400);
    }

    void TearDown() override
    {
        // The form is freed before the area, and queued messages are processed while the notify
        // window is still open.
        FreeAndNil(Form);
        FreeAndNil(Area);
        Application->ProcessMessages();
        Application->SetTitle(SavedTitle);
        SetClock(nullptr);
        CloseNotifyWindow();
        FreeObject(Imagedata);
    }

    TFakeClock FakeClock{1000};
    TDmxArea* Area = nullptr;
    TForm* Form = nullptr;
    std::string SavedTitle;
};
