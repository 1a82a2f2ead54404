/*
 * Drives the platform's MIDI devices behind the port objects, for MIDI time code and raw MIDI.
 * TWinMidiOut and TWinMidiIn wrap the multimedia API; the swappable MidiDeviceFactory makes them,
 * and each port makes its device once, on first use. tCustomMidiPort keeps the open state, the
 * time code record and the network updates. tMidiOutPort sends short, long and time code messages.
 * tMidiInPort queues input from the MIDI thread and decodes it on its own window's thread. Opening
 * goes OpenPort, then OpenDevice, then SetOpenCount; closing goes ClosePort, then CloseDevice, and
 * the result feeds the display name and state icon.
 */
#include "tarnnet/MM_Midi.h"

#include <mmsystem.h>

#include <atomic>
#include <cstring>
#include <list>

#include "platform/Registry.h"
#include "platform/UtilWindow.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Exceptions.h"
#include "tarnobject/core/SObjects.h"

namespace {

const char* const RegPortOpen = "Port Open";
const char* const AssertPath = "Tarnnet\\MM_Midi";
constexpr int AssertLine = 640;
// A network update takes 8 bytes: the 4-byte unique id, then the time record from offset 4.
constexpr size_t NetUpdateSize = 8;
// The size of the one buffer an input device hands to the platform for long data.
constexpr size_t InputBufferSize = 1024;
// Posted to an input port's window when its queue of received messages is no longer empty.
constexpr UINT WM_MIDI_INPUT = WM_USER + 1;

// Set when the program ends: late input is ignored, and opening and closing no longer
// notify.
std::atomic<bool> ShuttingDown{false};

struct TMidiFinalization {
    // The destructor of this static object runs during static destruction, so ports destroyed
    // afterwards see ShuttingDown set.
    ~TMidiFinalization() { ShuttingDown = true; }
} MidiFinalization;

std::string OpenErrorText(int32_t Code)
{
    // Each text starts with a space because GetDisplayName appends it straight after the port
    // name.
    switch (Code) {
    case MMSYSERR_BADDEVICEID: return " Err: Bad Device ID";
    case MMSYSERR_ALLOCATED: return " Err: Port already allocated";
    case MMSYSERR_NOMEM: return " Err: Unable to allocate or lock memory";
    case MMSYSERR_INVALPARAM: return " Err: Invalid Parameter";
    case MidiNotAbleToOpen: return " Err: Not able to open port";
    // An unknown code shows as its number, for example " Err: 11".
    default: return " Err: " + std::to_string(Code);
    }
}

// ---- The platform's devices ----

class TWinMidiOut : public TMidiDevice {
public:
    ~TWinMidiOut() override { Close(); }

    int Open(uint32_t DeviceId) override
    {
        // No instance value is passed, so the callback finds each message through its header's
        // dwUser instead.
        const MMRESULT Result = midiOutOpen(&FHandle, DeviceId, reinterpret_cast<DWORD_PTR>(&TWinMidiOut::Callback),
                                            0, CALLBACK_FUNCTION);
        // On failure the handle is cleared, so IsOpen reports false and later sends do nothing.
        if (Result != MMSYSERR_NOERROR)
            FHandle = nullptr;
        return static_cast<int>(Result);
    }

    void Close() override
    {
        if (!FHandle)
            return;
        // The reset hands every long message back, so that each header can be released
        // before the device goes.
        midiOutReset(FHandle);
        while (!FPending.empty())
            ReleaseFront();
        midiOutClose(FHandle);
        FHandle = nullptr;
    }

    bool IsOpen() const override { return FHandle != nullptr; }

    void Reset() override
    {
        if (FHandle)
            midiOutReset(FHandle);
    }

    void SendShort(uint32_t Msg) override
    {
        if (FHandle)
            midiOutShortMsg(FHandle, Msg);
    }

    bool SendLong(std::span<const uint8_t> Data) override
    {
        // Empty data is refused before anything is allocated or prepared.
        if (!FHandle || Data.empty())
            return false;
        // Messages the device has finished with are freed first, so the pending list does not grow
        // without end.
        ReleaseFinished();
        auto Message = std::make_unique<TLongMessage>();
        // The bytes are copied, so the caller's buffer may go as soon as this returns.
        Message->Data.assign(Data.begin(), Data.end());
        MIDIHDR& Header = Message->Header;
        Header.lpData = reinterpret_cast<LPSTR>(Message->Data.data());
        Header.dwBufferLength = static_cast<DWORD>(Message->Data.size());
        Header.dwBytesRecorded = Header.dwBufferLength;
        Header.dwUser = reinterpret_cast<DWORD_PTR>(Message.get());
        if (midiOutPrepareHeader(FHandle, &Header, sizeof Header) != MMSYSERR_NOERROR)
            return false;
        if (midiOutLongMsg(FHandle, &Header, sizeof Header) != MMSYSERR_NOERROR) {
            midiOutUnprepareHeader(FHandle, &Header, sizeof Header);
            return false;
        }
        // Queued in send order; ReleaseFinished frees only from the front, up to the first message
        // not yet done.
        FPending.push_back(std::move(Message));
        return true;
    }

private:
    // A long message and its header, kept until the device has played it.
    struct TLongMessage {
        MIDIHDR Header{};
        std::vector<uint8_t> Data;
        // Atomic because the MIDI thread sets it and the sending thread reads it.
        std::atomic<bool> Done{false};
    };

    // Runs on the platform's MIDI thread.
    static void CALLBACK Callback(HMIDIOUT, UINT Msg, DWORD_PTR, DWORD_PTR Param1, DWORD_PTR)
    {
        // Only MOM_DONE marks a message finished; the open and close notices are ignored.
        if (Msg != MOM_DONE)
            return;
        auto* Header = reinterpret_cast<MIDIHDR*>(Param1);
        reinterpret_cast<TLongMessage*>(Header->dwUser)->Done = true;
    }

    void ReleaseFinished()
    {
        while (!FPending.empty() && FPending.front()->Done)
            ReleaseFront();
    }

    void ReleaseFront()
    {
        std::unique_ptr<TLongMessage> Message = std::move(FPending.front());
        FPending.pop_front();
        // A header the device still holds must not be freed under it; it is left to the
        // device rather than written into freed memory.
        if (midiOutUnprepareHeader(FHandle, &Message->Header, sizeof Message->Header) != MMSYSERR_NOERROR)
            Message.release();
    }

    HMIDIOUT FHandle = nullptr;
    std::list<std::unique_ptr<TLongMessage>> FPending;
};

class TWinMidiIn : public TMidiDevice {
public:
    ~TWinMidiIn() override { Close(); }

    int Open(uint32_t DeviceId) override
    {
        MMRESULT Result = midiInOpen(&FHandle, DeviceId, reinterpret_cast<DWORD_PTR>(&TWinMidiIn::Callback),
                                     reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | MIDI_IO_STATUS);
        if (Result != MMSYSERR_NOERROR) {
            FHandle = nullptr;
            return static_cast<int>(Result);
        }
        // One buffer is prepared and added after the open, so the device has somewhere to put long
        // data.
        FHeader = {};
        FHeader.lpData = FBuffer;
        FHeader.dwBufferLength = sizeof FBuffer;
        Result = midiInPrepareHeader(FHandle, &FHeader, sizeof FHeader);
        // FPrepared lets Close unprepare only a header that was actually prepared, even when a
        // later step fails.
        FPrepared = Result == MMSYSERR_NOERROR;
        if (Result == MMSYSERR_NOERROR)
            Result = midiInAddBuffer(FHandle, &FHeader, sizeof FHeader);
        if (Result == MMSYSERR_NOERROR)
            Result = midiInStart(FHandle);
        // A failure after the handle opened closes it again, so a failed Open never leaves a
        // half-open device.
        if (Result != MMSYSERR_NOERROR)
            Close();
        return static_cast<int>(Result);
    }

    void Close() override
    {
        if (!FHandle)
            return;
        // The reset returns the buffer, so that it can be unprepared before the close.
        midiInStop(FHandle);
        midiInReset(FHandle);
        if (FPrepared)
            midiInUnprepareHeader(FHandle, &FHeader, sizeof FHeader);
        FPrepared = false;
        midiInClose(FHandle);
        FHandle = nullptr;
    }

    bool IsOpen() const override { return FHandle != nullptr; }

    void Reset() override
    {
        if (FHandle)
            midiInReset(FHandle);
    }

    // Input devices cannot send; these do nothing.
    void SendShort(uint32_t) override {}
    bool SendLong(std::span<const uint8_t>) override { return false; }

private:
    // Runs on the platform's MIDI thread.
    static void CALLBACK Callback(HMIDIIN, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR)
    {
        // Only short messages reach OnShortMessage; long data and status notices are dropped.
        if (Msg != MIM_DATA)
            return;
        auto* Self = reinterpret_cast<TWinMidiIn*>(Instance);
        Fire(Self->OnShortMessage, static_cast<uint32_t>(Param1));
    }

    HMIDIIN FHandle = nullptr;
    MIDIHDR FHeader{};
    char FBuffer[InputBufferSize];
    bool FPrepared = false;
};

// Lets a connection open and close the ports it links.
class TMidiPortSwitch : public TMidiPortService {
public:
    void SwitchPort(TTarnObject* Port, bool Open) override
    {
        auto* MidiPort = dynamic_cast<tCustomMidiPort*>(Port);
        // Objects that are not MIDI ports are ignored.
        if (!MidiPort)
            return;
        if (Open)
            MidiPort->OpenPort();
        else
            MidiPort->ClosePort();
    }
};

TMidiPortSwitch MidiPortSwitch;

} // namespace

// A variable, so another factory can replace the platform devices; EnsureDevice makes nothing
// while it is null.
TMidiDeviceFactory MidiDeviceFactory = CreateWinMidiDevice;

std::unique_ptr<TMidiDevice> CreateWinMidiDevice(TMidiDirection Direction)
{
    // Every direction other than input gets an output device.
    if (Direction == mdInput)
        return std::make_unique<TWinMidiIn>();
    return std::make_unique<TWinMidiOut>();
}

// ---- tCustomMidiPort ----

TMidiDevice* tCustomMidiPort::EnsureDevice(TMidiDirection Direction)
{
    // The device is made only once; a later call with the other direction returns the device
    // already made.
    if (!FDevice && MidiDeviceFactory)
        FDevice = MidiDeviceFactory(Direction);
    return FDevice.get();
}

void tCustomMidiPort::SetTimeMs(uint32_t Ms)
{
    // An unchanged time does nothing, so repeated refreshes with the same value send no time code.
    if (Ms == FTimeMs)
        return;
    FTimeMs = Ms;
    // The time code record follows the new millisecond value, and the change is flagged for
    // sending and for the network.
    MsToMtc(FTimeRecord, Ms);
    SetTimeChanged(true);
    IncNetUpdates();
}

void tCustomMidiPort::OpenDevice()
{
    SetOpenCount(1);
}

void tCustomMidiPort::CloseDevice()
{
    SetOpenCount(0);
}

void tCustomMidiPort::SetOpenCount(int32_t N)
{
    // The count is clamped to 0 or 1, so calling OpenPort again on an open port never goes above
    // 1.
    FOpenCount = N > 0 ? 1 : 0;
    // During shutdown only the count changes; the open state and the network are left as they
    // were.
    if (ShuttingDown)
        return;
    const bool NowOpen = FOpenCount > 0;
    // The network is told only when the open state actually flips.
    if (NowOpen != Open()) {
        SetOpen(NowOpen);
        NetChanged(0, 1);
    }
}

void tCustomMidiPort::SetPortOpen(bool On)
{
    if (!On) {
        ClosePort();
        return;
    }
    OpenPort();
    if (FOpenCount == 0) {
        // The close that tidies up after a failed open must not hide why it failed.
        const int32_t Failure = FOpenResult;
        ClosePort();
        FOpenResult = Failure;
    }
}

void tCustomMidiPort::OpenPort()
{
    try {
        // A port that is already open is only re-affirmed when its last open succeeded; a failed
        // one keeps its error.
        if (FOpenCount <= 0)
            OpenDevice();
        else if (FOpenResult == 0)
            SetOpenCount(FOpenCount + 1);
        if (!ShuttingDown)
            NotifyFieldChanged(FK_Undefined, 0, true);
    } catch (...) {
        // A throwing open leaves the port closed with MidiNotAbleToOpen, and GetDisplayName shows
        // that error.
        FOpenCount = 0;
        FOpenResult = MidiNotAbleToOpen;
        if (!ShuttingDown)
            NotifyFieldChanged(FK_Undefined, 0, true);
        AssertionFailed("Error opening midiport " + GetName() + " Code" + std::to_string(FOpenResult), AssertPath,
                        AssertLine);
    }
}

void tCustomMidiPort::ClosePort()
{
    // A port that is not local only reports a data change; its count and device stay as they are.
    if (!IsLocal()) {
        NotifyDataChanged(false, FK_Undefined, 0);
        return;
    }
    SetOpenCount(FOpenCount - 1);
    if (FOpenCount <= 0) {
        CloseDevice();
        // After a full close the error code is cleared, so the display name no longer shows a past
        // failure.
        FOpenResult = 0;
        SetOpenCount(0);
    }
    if (!ShuttingDown)
        NotifyFieldChanged(FK_Undefined, 0, true);
}

void tCustomMidiPort::SetTimeChanged(bool On)
{
    FTimeChanged = On;
    // Each set marks a network update; clearing the flag does not undo one.
    if (On)
        IncNetUpdates();
}

void tCustomMidiPort::DecodeMidiInput(const uint8_t* Data, uint16_t Len)
{
    SetActivity(true);
    // Only a quarter frame of 2 to 4 bytes updates the time; every input, of any kind, still
    // reaches OnMidiData below.
    if (Len >= 2 && Len <= 4 && Data[0] == MtcQuarterFrameStatus) {
        // A rate is returned only when the quarter frame yields one; the rate and the milliseconds
        // are then taken from the record.
        if (std::optional<uint8_t> Rate = ApplyQuarterFrame(FTimeRecord, Data[1])) {
            if (*Rate != TimeCodeRate())
                SetTimeCodeRate(*Rate);
            const uint32_t Ms = MtcToMs(FTimeRecord);
            // The network is told only when the decoded milliseconds differ from the last ones.
            if (Ms != FTimeMs) {
                FTimeMs = Ms;
                IncNetUpdates();
            }
        }
    }
    Fire(OnMidiData, this, Data, Len);
}

void tCustomMidiPort::SetTimeCodeRate(uint8_t Value)
{
    if (Value == TimeCodeRate())
        return;
    inherited::SetTimeCodeRate(Value);
    // The record takes the rate as the base class stored it, so record and property stay in step.
    SetMtcRate(FTimeRecord, TimeCodeRate());
    SetTimeChanged(true);
}

void tCustomMidiPort::SetTimeAsHour(bool Value)
{
    if (Value == TimeAsHour())
        return;
    inherited::SetTimeAsHour(Value);
    SetTimeChanged(true);
}

std::string tCustomMidiPort::GetTimeText()
{
    return MtcToText(FTimeRecord);
}

bool tCustomMidiPort::ActivateWindow(bool)
{
    return false;
}

std::string tCustomMidiPort::GetDisplayName()
{
    std::string Text = GetName();
    // With the port open, a count of 1 and no error, a port named In1 shows "In1 Port Open 1".
    if (FOpenResult == 0 && IsOpen()) {
        Text += " Port Open ";
        if (FOpenCount > 0)
            Text += std::to_string(FOpenCount);
    } else if (FOpenResult != 0) {
        Text += OpenErrorText(FOpenResult);
    }
    if (!IsDetected())
        Text += ", not detected, Demo only";
    return Text;
}

int32_t tCustomMidiPort::GetStateIndex()
{
    // The checks run in order: not detected (4) beats activity (3), which beats open (2) and
    // closed (1).
    if (!IsDetected())
        return 4;
    if (Activity())
        return 3;
    return IsOpen() ? 2 : 1;
}

void tCustomMidiPort::LoadRegistry(TRegistry* Reg)
{
    inherited::LoadRegistry(Reg);
    // SetPortOpen also closes again after a failed open, so a stored open flag never leaves a
    // half-open port.
    if (Reg->ValueExists(RegPortOpen))
        SetPortOpen(Reg->ReadBool(RegPortOpen));
}

void tCustomMidiPort::SaveRegistry(TRegistry* Reg)
{
    inherited::SaveRegistry(Reg);
    Reg->WriteBool(RegPortOpen, IsOpen());
}

bool tCustomMidiPort::WriteNetUpdate(std::span<uint8_t> Buffer, uint16_t& Pos)
{
    // The update is written only when more than NetUpdateSize bytes remain after Pos; each write
    // uses up one pending update.
    if (NetUpdateCount() == 0 || Pos + NetUpdateSize >= Buffer.size())
        return false;
    DecNetUpdates();
    WriteLE32(Buffer, Pos, UniqueId());
    std::memcpy(Buffer.data() + Pos + 4, &FTimeRecord, sizeof FTimeRecord);
    Pos = static_cast<uint16_t>(Pos + NetUpdateSize);
    return true;
}

uint16_t tCustomMidiPort::ReadNetUpdate(std::span<const uint8_t> Buffer, uint16_t& Pos)
{
    // A buffer too short for the time record leaves the record and Pos untouched and returns 0.
    if (Pos + sizeof FTimeRecord > Buffer.size())
        return 0;
    std::memcpy(&FTimeRecord, Buffer.data() + Pos, sizeof FTimeRecord);
    // The millisecond time is rebuilt from the received record.
    FTimeMs = MtcToMs(FTimeRecord);
    Pos = static_cast<uint16_t>(Pos + sizeof FTimeRecord);
    return sizeof FTimeRecord;
}

// ---- tMidiOutPort ----

tMidiOutPort::~tMidiOutPort()
{
    if (!DeviceOpen())
        return;
    // The count is set to 1 so that the single ClosePort brings it to 0 and closes the device.
    SetOpenCount(1);
    ClosePort();
}

void tMidiOutPort::SendShortMessage(uint32_t Msg)
{
    if (DeviceOpen())
        FDevice->SendShort(Msg);
}

bool tMidiOutPort::SendLongMessage(const uint8_t* Data, int32_t Len)
{
    // A closed device or a length of zero or less sends nothing and returns false.
    if (!DeviceOpen() || Len <= 0)
        return false;
    if (!FDevice->SendLong({Data, static_cast<size_t>(Len)}))
        return false;
    // Activity is set only when the device accepted the message.
    SetActivity(true);
    return true;
}

bool tMidiOutPort::SendTimeCodeBuffer(const uint8_t*, int32_t)
{
    // This port has no buffer path; each call reports false.
    return false;
}

void tMidiOutPort::SendTimeCode(uint8_t HourValue, bool UseHourValue)
{
    // Only a local port that is open sends time code.
    if (!IsOpen() || !IsLocal())
        return;
    const uint8_t Hours = UseHourValue ? HourValue : MtcHours(FTimeRecord);
    const auto Messages = MtcQuarterFrames(FTimeRecord, Hours, TimeCodeRate());
    const bool ToDevice = DeviceOpen();
    for (int Piece = 0; Piece < MtcQuarterFrameCount; ++Piece) {
        // Each quarter frame's two bytes are packed as one short message, the status byte low and
        // the data byte next.
        if (ToDevice)
            SendShortMessage(Messages[2 * Piece] | Messages[2 * Piece + 1] << 8);
        else if (Piece == MtcQuarterFrameCount - 1)
            SendTimeCodeBuffer(Messages.data(), static_cast<int32_t>(Messages.size()));
        SetActivity(true);
    }
}

void tMidiOutPort::SetTimeMs(uint32_t Ms)
{
    inherited::SetTimeMs(Ms);
    // SetTimeMs in the base class flags a change only for a new time, so an unchanged time sends
    // nothing.
    if (!FTimeChanged)
        return;
    // The hour override is used only when there is a time code source and TimeAsHour is set.
    SendTimeCode(HourOverride(), TimeCodeSource() != nullptr && TimeAsHour());
    FTimeChanged = false;
}

int32_t tMidiOutPort::HandleMidiRecord(const TMidiDataRecord& Rec)
{
    const uint16_t Kind = midirecord::Kind(Rec);
    // Records of any other kind return a non-zero difference from the output kind.
    if (Kind != midirecord::KindMidiOutput)
        return Kind - midirecord::KindMidiOutput;
    if (!IsOpen())
        return 0;
    const std::span<const uint8_t> Data = midirecord::Data(Rec);
    return SendTimeCodeBuffer(Data.data(), static_cast<int32_t>(Data.size())) ? 1 : 0;
}

void tMidiOutPort::OpenDevice()
{
    // The failure code is set first, so an open that is already running or that has no device
    // reports failure.
    SetOpenResult(MidiNotAbleToOpen);
    if (!FOpening) {
        // Opening ends here whatever happens, so that a failed open does not stop the next.
        const TFlagGuard Opening(FOpening);
        TMidiDevice* Device = EnsureDevice(mdOutput);
        if (Device) {
            try {
                SetOpenResult(Device->Open(static_cast<uint32_t>(DeviceId())));
            } catch (...) {
                CloseDevice();
                SetOpenResult(Device->Open(static_cast<uint32_t>(DeviceId())));
            }
        }
    }
    if (OpenResult() == 0)
        SetOpenCount(1);
    else
        StatusChanged();
}

void tMidiOutPort::CloseDevice()
{
    if (FDevice)
        FDevice->Close();
}

void tMidiOutPort::PeriodicRefresh()
{
    inherited::PeriodicRefresh();
    auto* Source = dynamic_cast<tCustomMidiPort*>(TimeCodeSource());
    // A local port follows the time of its time code source on every refresh.
    if (Source && IsLocal())
        SetTimeMs(Source->GetTimeMs());
}

// ---- tMidiInPort ----

tMidiInPort::~tMidiInPort()
{
    if (DeviceOpen()) {
        SetOpenCount(1);
        ClosePort();
    }
    // No input may reach the queue once its lock is gone.
    FDevice.reset();
    // The window goes after the device, so no message can be posted to a window that is gone.
    if (FWindow)
        DeallocateHWnd(FWindow);
}

void tMidiInPort::OpenDevice()
{
    TMidiDevice* Device = EnsureDevice(mdInput);
    if (!Device) {
        SetOpenResult(MidiNotAbleToOpen);
        return;
    }
    // The window is made on the first open and kept for every later one.
    if (!FWindow)
        FWindow = AllocateHWnd([this](TMessage& Message) {
            if (Message.Msg == WM_MIDI_INPUT)
                DeliverInput();
            else
                DefaultUtilWindowProc(FWindow, Message);
        });
    // The handler is set before Open, so the first message from the MIDI thread finds it.
    Device->OnShortMessage = [this](uint32_t Msg) { QueueInput(Msg); };
    SetOpenResult(Device->Open(static_cast<uint32_t>(DeviceId())));
    if (OpenResult() == 0)
        SetOpenCount(1);
}

void tMidiInPort::CloseDevice()
{
    if (FDevice)
        FDevice->Close();
}

void tMidiInPort::QueueInput(uint32_t Msg)
{
    // Runs on the MIDI thread; input that arrives during shutdown is dropped.
    if (ShuttingDown)
        return;
    std::lock_guard<std::mutex> Lock(FQueueLock);
    // Only a queue that was empty posts a message: three messages before the window runs cause one
    // post and one delivery of all three.
    const bool Wake = FQueue.empty();
    FQueue.push_back(Msg);
    if (Wake)
        PostMessageA(FWindow, WM_MIDI_INPUT, 0, 0);
}

void tMidiInPort::DeliverInput()
{
    std::vector<uint32_t> Received;
    {
        std::lock_guard<std::mutex> Lock(FQueueLock);
        // The swap empties the queue under the lock, and decoding then runs without it so the MIDI
        // thread can keep queueing.
        Received.swap(FQueue);
    }
    for (uint32_t Msg : Received) {
        // The short message is split low byte first, so the status byte lands in Bytes[0], and the
        // length of 4 passes the quarter frame check.
        const uint8_t Bytes[4] = {static_cast<uint8_t>(Msg), static_cast<uint8_t>(Msg >> 8),
                                  static_cast<uint8_t>(Msg >> 16), static_cast<uint8_t>(Msg >> 24)};
        DecodeMidiInput(Bytes, sizeof Bytes);
    }
}

void InitMidi()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitDmx();
    RegisterSobjClass<tMidiOutPort>(MidiOutPortClassId);
    RegisterSobjClass<TMidiInPorts>(MidiInPortsClassId);
    RegisterSobjClass<tMidiInPort>(MidiInPortClassId);
    RegisterSobjClass<TMidiOutPorts>(MidiOutPortsClassId);
    // Registers the port switch so that connections can open and close MIDI ports through the
    // service.
    SetMidiPortService(&MidiPortSwitch);
}
