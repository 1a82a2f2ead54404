// MIDI ports: connections to the platform's MIDI devices. An input port decodes incoming
// MIDI time code (quarter frames) into its time; an output port sends the time it is given
// as quarter frames and can follow the time of another port, its time-code source.
//
// The device itself sits behind TMidiDevice; MidiDeviceFactory makes the platform's
// (winmm) devices unless a test installs its own. Input arrives on the platform's MIDI
// thread: the device only hands the message over, the port queues it and posts to its
// window, and the decoding, the events and every change of the port run on the main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <windows.h>

#include "tarnnet/Connections.h"
#include "tarnnet/core/MidiTimeCode.h"

// One MIDI device of the platform, in one direction.
class TMidiDevice {
public:
    virtual ~TMidiDevice() = default;
    // Opens device DeviceId; answers 0 or the platform's MIDI error code. An input device
    // is receiving once this answers 0.
    virtual int Open(uint32_t DeviceId) = 0;
    // Hands every buffer back, then closes; nothing when not open. No input arrives after
    // it.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Reset() = 0;
    // Output only.
    virtual void SendShort(uint32_t Msg) = 0;
    // Output only. The bytes are copied and stay with the device until it is done with
    // them; answers whether the device took them.
    virtual bool SendLong(std::span<const uint8_t> Data) = 0;

    // Input only: every short message received, on the platform's MIDI thread. Set before
    // Open.
    std::function<void(uint32_t Msg)> OnShortMessage;
};

enum TMidiDirection : uint8_t { mdInput, mdOutput };

using TMidiDeviceFactory = std::function<std::unique_ptr<TMidiDevice>(TMidiDirection)>;
// Makes the devices of the ports; the platform's unless replaced.
extern TMidiDeviceFactory MidiDeviceFactory;
std::unique_ptr<TMidiDevice> CreateWinMidiDevice(TMidiDirection Direction);

// (Sender, MIDI bytes, their count): every MIDI input message of a port.
using TMidiDataEvent = std::function<void(TObject* Sender, const uint8_t* Data, uint16_t Len)>;

// Class ids.
constexpr uint32_t MidiOutPortClassId = 803;
constexpr uint32_t MidiInPortsClassId = 804;
constexpr uint32_t MidiInPortClassId = 805;
constexpr uint32_t MidiOutPortsClassId = 807;

// OpenResult of an open that failed without a platform code.
constexpr int32_t MidiNotAbleToOpen = -1;

class tCustomMidiPort : public TConnection {
    TARN_CLASS(tCustomMidiPort, TConnection)
public:
    int32_t DeviceId() const { return FDeviceId; }
    // 0, the platform's MIDI error code of the last open, or MidiNotAbleToOpen.
    int32_t OpenResult() const { return FOpenResult; }
    uint8_t HourOverride() const { return FHourOverride; }
    const TMidiTimeRecord& TimeRecord() const { return FTimeRecord; }
    bool TimeChanged() const { return FTimeChanged; }
    // 1 while the device is open, else 0.
    int32_t OpenCount() const { return FOpenCount; }
    TMidiDevice* Device() const { return FDevice.get(); }

    TMidiDataEvent OnMidiData;

    // Stores Ms and the time code made from it; a change is to be sent.
    virtual void SetTimeMs(uint32_t Ms);
    virtual void OpenDevice();
    virtual void CloseDevice();

    // Opens and closes the port's connection state with the count.
    void SetOpenCount(int32_t N);
    void SetPortOpen(bool On);
    // A failure raises EAssertionFailed "Error opening midiport <name> Code<code>".
    void OpenPort();
    void ClosePort();
    bool IsOpen() const { return Open(); }
    uint32_t GetTimeMs() const { return FTimeMs; }
    void SetTimeChanged(bool On);
    // One MIDI message as it came from the device: activity, quarter frames into the time
    // (complete at piece 7), then OnMidiData.
    void DecodeMidiInput(const uint8_t* Data, uint16_t Len);

    void SetTimeCodeRate(uint8_t Value) override;
    void SetTimeAsHour(bool Value) override;
    std::string GetTimeText() override;
    bool ActivateWindow(bool QueryOnly) override;
    // The name, then the open state or the open error, then whether the device was seen.
    std::string GetDisplayName() override;
    int32_t GetStateIndex() override;
    void LoadRegistry(TRegistry* Reg) override;
    void SaveRegistry(TRegistry* Reg) override;
    // The unique id and the time record, 8 bytes, while updates are pending.
    bool WriteNetUpdate(std::span<uint8_t> Buffer, uint16_t& Pos) override;
    // The time record, 4 bytes.
    uint16_t ReadNetUpdate(std::span<const uint8_t> Buffer, uint16_t& Pos) override;

protected:
    // The port's device, made by MidiDeviceFactory on first use.
    TMidiDevice* EnsureDevice(TMidiDirection Direction);
    bool DeviceOpen() const { return FDevice && FDevice->IsOpen(); }
    void SetOpenResult(int32_t Value) { FOpenResult = Value; }

    std::unique_ptr<TMidiDevice> FDevice;
    uint32_t FTimeMs = 0;
    TMidiTimeRecord FTimeRecord;
    bool FTimeChanged = false;

private:
    int32_t FDeviceId = 0;
    int32_t FOpenResult = 0;
    uint8_t FHourOverride = 0;
    int32_t FOpenCount = 0;
};

class tMidiOutPort : public tCustomMidiPort {
    TARN_CLASS(tMidiOutPort, tCustomMidiPort)
public:
    ~tMidiOutPort() override;

    virtual void SendShortMessage(uint32_t Msg);
    virtual bool SendLongMessage(const uint8_t* Data, int32_t Len);
    // Takes MIDI bytes that cannot go to an open device; they go nowhere: False.
    virtual bool SendTimeCodeBuffer(const uint8_t* Data, int32_t Len);
    // The eight quarter frames of the time, with HourValue for the hours when
    // UseHourValue; only while the port is open.
    void SendTimeCode(uint8_t HourValue, bool UseHourValue);

    void SetTimeMs(uint32_t Ms) override;
    // Kind 84 sends its bytes while the port is open; another kind answers kind - 84.
    int32_t HandleMidiRecord(const TMidiDataRecord& Rec) override;
    void OpenDevice() override;
    void CloseDevice() override;
    // Follows the time of a MIDI port that is its time-code source.
    void PeriodicRefresh() override;

private:
    bool FOpening = false;
};

class tMidiInPort : public tCustomMidiPort {
    TARN_CLASS(tMidiInPort, tCustomMidiPort)
public:
    ~tMidiInPort() override;

    void OpenDevice() override;
    void CloseDevice() override;

private:
    // Runs on the MIDI thread: queues the message and wakes the main thread.
    void QueueInput(uint32_t Msg);
    // Runs on the main thread: decodes what was queued.
    void DeliverInput();

    HWND FWindow = nullptr;
    std::mutex FQueueLock;
    std::vector<uint32_t> FQueue;
};

class TMidiInPorts : public TTarnnetObject {
    TARN_CLASS(TMidiInPorts, TTarnnetObject)
};

class TMidiOutPorts : public TTarnnetObject {
    TARN_CLASS(TMidiOutPorts, TTarnnetObject)
};

// The start-up of this unit: registers the port classes and lets connections open and
// close the ports they link. Running it again does nothing.
void InitMidi();
