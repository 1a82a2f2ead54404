// A browser listing the box root with one box heard at 127.0.0.2, its command socket
// recording what is sent, on the test's clock.
#pragma once

#include "kelbox/KelBoxes.h"
#include "kelbox/KelHooks.h"
#include "platform/Application.h"
#include "platform/core/Clock.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/kelbox/KelBoxesFixture.h"

class BoxBrowserFixture : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        InitKelBoxes();
        // The fake clock is installed before the box root is created; TearDown removes it again
        // with SetClock(nullptr).
        SetClock(&FakeClock);
        BoxRoot = CreateKelBoxes(false);
        Socket = New<TCaptureSocket>();
        // The socket is handed over in a unique_ptr, so the root owns it. The fixture keeps only
        // the raw Socket pointer for reading Sent.
        BoxRoot->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Socket));
        // The poll timer is switched off so that nothing is sent except what a test causes.
        BoxRoot->PollTimerObject()->SetEnabled(false);
        // A single status reply from BoxAddress is what makes the root list exactly one box.
        BoxRoot->HandleReply(keltest::StatusReply(KO_Status, keltest::SampleReplyFields(2)), BoxAddress);
        ASSERT_EQ(BoxRoot->GetSubCount(), 1);
        Box = dynamic_cast<TKelBox*>(BoxRoot->GetSubObject(0));
        ASSERT_NE(Box, nullptr);
        Browser->SetWithColumns(true);
        Browser->SetAsListView(true);
        Browser->SetRootObject(BoxRoot);
        Form->Show();
        Application->ProcessMessages();
        // Whatever setup sent is cleared, so each test starts from an empty record.
        Socket->Sent.clear();
    }
    void TearDown() override
    {
        FreeObject(Form);
        Form = nullptr;
        // Pending messages are processed after the form goes and before the root it listed is
        // freed.
        Application->ProcessMessages();
        FreeObject(BoxRoot);
        SetClock(nullptr);
        SetBoxScreenService(nullptr);
        BrowserFixture::TearDown();
    }

    static constexpr uint32_t BoxAddress = IpOfOctets(127, 0, 0, 2);
    TFakeClock FakeClock{5000000};
    TKelBoxes* BoxRoot = nullptr;
    TCaptureSocket* Socket = nullptr;
    TKelBox* Box = nullptr;
};
