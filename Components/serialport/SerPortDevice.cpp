/*
 * Provides the platform's comm device. TWinCommDevice holds one handle and passes each call
 * straight to the Windows function of the same name. On the way, DcbOf turns the port's TCommState
 * into a DCB, and the timeout values are packed into COMMTIMEOUTS. CommDeviceFactory starts out as
 * CreateWinCommDevice, so a port gets this device unless the factory is replaced.
 */
#include "Components/serialport/SerPortDevice.h"

namespace {

// Each boolean DCB field takes one bit of Flags. The DTR and RTS controls are two-bit fields,
// taken by shifting and masking with 3. For example, a DTR field holding 2 at DtrControlShift
// gives fDtrControl 2.
DCB DcbOf(const TCommState& S)
{
    using namespace dcbflags;
    DCB D{};
    // SetCommState requires DCBlength to hold the size of the structure.
    D.DCBlength = sizeof(DCB);
    D.BaudRate = S.BaudRate;
    D.fBinary = (S.Flags & Binary) != 0;
    D.fParity = (S.Flags & Parity) != 0;
    D.fOutxCtsFlow = (S.Flags & OutxCtsFlow) != 0;
    D.fOutxDsrFlow = (S.Flags & OutxDsrFlow) != 0;
    D.fDtrControl = (S.Flags >> DtrControlShift) & 3;
    D.fDsrSensitivity = (S.Flags & DsrSensitivity) != 0;
    D.fTXContinueOnXoff = (S.Flags & TxContinueOnXoff) != 0;
    D.fOutX = (S.Flags & OutX) != 0;
    D.fInX = (S.Flags & InX) != 0;
    D.fErrorChar = (S.Flags & ErrorChar) != 0;
    D.fNull = (S.Flags & Null) != 0;
    D.fRtsControl = (S.Flags >> RtsControlShift) & 3;
    D.XonLim = S.XonLim;
    D.XoffLim = S.XoffLim;
    D.ByteSize = S.ByteSize;
    D.Parity = S.Parity;
    D.StopBits = S.StopBits;
    D.XonChar = static_cast<char>(S.XonChar);
    D.XoffChar = static_cast<char>(S.XoffChar);
    D.ErrorChar = static_cast<char>(S.ErrorChar);
    D.EofChar = static_cast<char>(S.EofChar);
    D.EvtChar = static_cast<char>(S.EvtChar);
    return D;
}

class TWinCommDevice : public TCommDevice {
public:
    ~TWinCommDevice() override { Close(); }

    bool Open(const std::string& Port) override
    {
        // The "\\.\" prefix opens the device namespace, so any port name opens, not only the first
        // nine COM ports. Share mode 0 keeps the port to this handle. The overlapped flag lets
        // WaitCommEvent and ReadFile run asynchronously.
        FHandle = CreateFileA(("\\\\.\\" + Port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        return FHandle != INVALID_HANDLE_VALUE;
    }
    void Close() override
    {
        if (FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(FHandle);
        // Resetting the handle makes a second Close, or the destructor's Close, do nothing.
        FHandle = INVALID_HANDLE_VALUE;
    }
    bool IsOpen() const override { return FHandle != INVALID_HANDLE_VALUE; }

    bool SetupComm(uint32_t InputSize, uint32_t OutputSize) override
    {
        return ::SetupComm(FHandle, InputSize, OutputSize);
    }
    bool SetCommState(const TCommState& State) override
    {
        DCB D = DcbOf(State);
        return ::SetCommState(FHandle, &D);
    }
    bool SetCommTimeouts(const TCommTimeoutValues& T) override
    {
        // The values go in the field order of COMMTIMEOUTS: read interval, read multiplier, read
        // constant, write multiplier, write constant.
        COMMTIMEOUTS C{T.ReadInterval, T.ReadTotalMultiplier, T.ReadTotalConstant, T.WriteTotalMultiplier,
                       T.WriteTotalConstant};
        return ::SetCommTimeouts(FHandle, &C);
    }
    bool SetCommMask(uint32_t Mask) override { return ::SetCommMask(FHandle, Mask); }
    bool WaitCommEvent(DWORD* Mask, OVERLAPPED* Overlapped) override
    {
        return ::WaitCommEvent(FHandle, Mask, Overlapped);
    }
    bool GetOverlappedResult(OVERLAPPED* Overlapped, DWORD* Transferred, bool Wait) override
    {
        return ::GetOverlappedResult(FHandle, Overlapped, Transferred, Wait);
    }
    bool ClearCommError(DWORD* Errors, DWORD* InQueue) override
    {
        COMSTAT Stat{};
        // Only the input queue count is passed on. On failure, InQueue is left untouched.
        if (!::ClearCommError(FHandle, Errors, &Stat))
            return false;
        *InQueue = Stat.cbInQue;
        return true;
    }
    bool GetCommModemStatus(DWORD* Status) override { return ::GetCommModemStatus(FHandle, Status); }
    bool PurgeComm(uint32_t Flags) override { return ::PurgeComm(FHandle, Flags); }
    bool ReadFile(void* Buffer, uint32_t Count, DWORD* Read, OVERLAPPED* Overlapped) override
    {
        return ::ReadFile(FHandle, Buffer, Count, Read, Overlapped);
    }

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

}

// Ports call this factory when they first open, so it must be replaced before that to take effect.
TCommDeviceFactory CommDeviceFactory = CreateWinCommDevice;

std::unique_ptr<TCommDevice> CreateWinCommDevice()
{
    return std::make_unique<TWinCommDevice>();
}
