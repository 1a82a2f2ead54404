// A MIDI device for the tests: records what a port asks of it, answers opens as told, and
// delivers input from whatever thread calls Receive, as the platform's MIDI thread would.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "tarnnet/MM_Midi.h"

class TFakeMidiDevice : public TMidiDevice {
public:
    // What the next opens answer; an open raises while Throws is above 0.
    int OpenAnswer = 0;
    int Throws = 0;
    bool TakesLong = true;

    std::vector<std::string> Calls;
    std::vector<uint32_t> ShortMessages;
    std::vector<std::vector<uint8_t>> LongMessages;
    uint32_t OpenedDevice = 0xFFFFFFFF;

    int Open(uint32_t DeviceId) override
    {
        Calls.push_back("Open");
        if (Throws > 0) {
            --Throws;
            throw Exception("device gone");
        }
        OpenedDevice = DeviceId;
        FOpen = OpenAnswer == 0;
        return OpenAnswer;
    }
    void Close() override
    {
        Calls.push_back("Close");
        FOpen = false;
    }
    bool IsOpen() const override { return FOpen; }
    void Reset() override { Calls.push_back("Reset"); }
    void SendShort(uint32_t Msg) override { ShortMessages.push_back(Msg); }
    bool SendLong(std::span<const uint8_t> Data) override
    {
        if (!TakesLong)
            return false;
        LongMessages.emplace_back(Data.begin(), Data.end());
        return true;
    }

    // A short message arriving from the device.
    void Receive(uint32_t Msg)
    {
        if (OnShortMessage)
            OnShortMessage(Msg);
    }

private:
    bool FOpen = false;
};
