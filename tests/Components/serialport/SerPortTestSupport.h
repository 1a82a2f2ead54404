// A serial port over the fake device, with every event and link notification noted in
// the device's call record.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/serialport/SerPortUnit.h"
#include "tests/Components/serialport/FakeCommDevice.h"

// Suffix for notes of a signal's new state: "CTS" + OnOffText(true) gives "CTS on".
inline std::string OnOffText(bool On)
{
    return On ? " on" : " off";
}

class SerPortFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Install is a member and already exists here, so Fake points at its device for the whole
        // test.
        Fake = Install.Fake;
        // No owner: TearDown frees the port unless a test freed it and set Port to nullptr.
        Port = New<TSerPort>(nullptr);
    }
    void TearDown() override
    {
        if (Port)
            Port->Free();
    }

    // Every port event writes a note into the fake's call record, so a test can compare device
    // calls and events in one ordered list.
    void NoteEvents()
    {
        auto* F = Fake;
        Port->OnBeforeOpen = [F](TObject*) { F->Note("BeforeOpen"); };
        Port->OnAfterOpen = [F](TObject*) { F->Note("AfterOpen"); };
        Port->OnBeforeClose = [F](TObject*) { F->Note("BeforeClose"); };
        Port->OnAfterClose = [F](TObject*) { F->Note("AfterClose"); };
        Port->OnCTSChange = [F](TObject*, bool On) { F->Note("CTS" + OnOffText(On)); };
        Port->OnDSRChange = [F](TObject*, bool On) { F->Note("DSR" + OnOffText(On)); };
        Port->OnRLSDChange = [F](TObject*, bool On) { F->Note("RLSD" + OnOffText(On)); };
        // Errors are noted by their bit value, as in "Error 1".
        Port->OnError = [F](TObject*, TSerErrors E) { F->Note("Error " + std::to_string(E.Bits())); };
        Port->OnRxChar = [F](TObject*, int N) { F->Note("RxChar " + std::to_string(N)); };
        Port->OnRxBuf = [F](TObject*, const uint8_t* B, int N) {
            F->Note("RxBuf " + std::string(reinterpret_cast<const char*>(B), size_t(N)));
        };
        Port->OnTxEmpty = [F](TObject*) { F->Note("TxEmpty"); };
        Port->OnBreak = [F](TObject*) { F->Note("Break"); };
        Port->OnRing = [F](TObject*) { F->Note("Ring"); };
        Port->OnRxFlag = [F](TObject*) { F->Note("RxFlag"); };
        Port->OnRx80Full = [F](TObject*) { F->Note("Rx80Full"); };
    }

    void NoteLink(TSerLink& L)
    {
        auto* F = Fake;
        // Signal and Event build link handlers whose notes start with "link ", which tells them
        // apart from the port's own events.
        auto Signal = [F](const char* Name) {
            return [F, Name](TObject*, bool On) { F->Note(std::string("link ") + Name + OnOffText(On)); };
        };
        auto Event = [F](const char* Name) { return [F, Name](TObject*) { F->Note(std::string("link ") + Name); }; };
        L.ConnSignal = Signal("Conn");
        L.CtsSignal = Signal("CTS");
        L.DsrSignal = Signal("DSR");
        L.RlsdSignal = Signal("RLSD");
        L.RxSignal = Signal("Rx");
        L.TxSignal = Signal("Tx");
        L.RingHandler = Event("Ring");
        L.TxEmptyHandler = Event("TxEmpty");
        L.RxFlagHandler = Event("RxFlag");
    }

    // The calls noted since the Index'th.
    std::vector<std::string> CallsFrom(size_t Index)
    {
        const std::vector<std::string> All = Fake->Calls();
        // An Index past the end gives an empty list instead of starting beyond the vector.
        return {All.begin() + static_cast<ptrdiff_t>(std::min(Index, All.size())), All.end()};
    }
    bool WaitForNote(const std::string& Text)
    {
        // Returns what Fake->WaitUntil returns for the note appearing.
        return Fake->WaitUntil([&] { return Noted(Text); });
    }
    bool Noted(const std::string& Text)
    {
        const std::vector<std::string> All = Fake->Calls();
        return std::find(All.begin(), All.end(), Text) != All.end();
    }

    TFakeCommInstall Install;
    TFakeCommDevice* Fake = nullptr;
    TSerPort* Port = nullptr;
};
