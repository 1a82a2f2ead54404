/*
 * Line mode on top of the proxy socket. In line mode FireDataAvailable pulls what the platform has
 * into FRcvBuf, may edit and echo it, and then DeliverLines finds each LineEnd and sets
 * FLineLength, so that RecvRaw serves only that line from the front of FRcvBuf. Outside line mode,
 * RecvRaw and RcvdCount serve the held bytes before the platform's. A change of mode posts
 * WM_NETSOCKET_LINE_DATA, which Dispatch turns into DeliverHeldBytes from the message loop. On
 * close, the unterminated rest is offered as one last line and the buffer is emptied.
 */
#include "tarnnet/sockets/LineNetSocket.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char Backspace = 8;
constexpr char Tab = 9;
constexpr size_t TabWidth = 8;
// Read in one go when the platform cannot say how much is waiting.
constexpr int UnknownCountRead = 255;

} // namespace

TCustomLineNetSocket::TCustomLineNetSocket(TComponent* AOwner) : TCustomSocksNetSocket(AOwner) {}

void TCustomLineNetSocket::SetLineMode(bool Value)
{
    if (Value == FLineMode)
        return;
    FLineMode = Value;
    // Delivery runs later from the message loop, not inside the caller. When nothing is held, or
    // there is no window, nothing is posted.
    if ((!FRcvBuf.empty() || FLineLength > 0) && FWindowHandle)
        PostMessageA(FWindowHandle, WM_NETSOCKET_LINE_DATA, 0, 0);
}

void TCustomLineNetSocket::Dispatch(TMessage& Message)
{
    if (Message.Msg == WM_NETSOCKET_LINE_DATA) {
        DeliverHeldBytes();
        return;
    }
    inherited::Dispatch(Message);
}

// Hands the held bytes on under the current mode, for as long as the handler takes some.
void TCustomLineNetSocket::DeliverHeldBytes()
{
    while (!FRcvBuf.empty()) {
        const size_t Before = FRcvBuf.size();
        // The loop stops when there is no handler or the handler took nothing; otherwise it would
        // spin on the same bytes.
        if (!FireDataAvailable(0) || FRcvBuf.size() == Before)
            return;
    }
}

int TCustomLineNetSocket::RcvdCount()
{
    // This is 0 between lines, even while bytes of an unfinished line are held.
    if (FLineMode)
        return FLineLength;
    if (!FRcvBuf.empty())
        return static_cast<int>(FRcvBuf.size());
    return inherited::RcvdCount();
}

int TCustomLineNetSocket::RecvRaw(void* Buffer, int Len, int Flags)
{
    int Held = 0;
    if (FLineMode && FLineLength > 0)
        Held = FLineLength;
    else if (!FLineMode && !FRcvBuf.empty())
        Held = static_cast<int>(FRcvBuf.size());
    else
        return inherited::RecvRaw(Buffer, Len, Flags);
    // For a held line of 10 bytes and Len 4, Count is 4 and FLineLength drops to 6. A negative Len
    // reads nothing.
    const int Count = std::clamp(Len, 0, Held);
    if (Count > 0)
        std::memcpy(Buffer, FRcvBuf.data(), static_cast<size_t>(Count));
    FRcvBuf.erase(0, static_cast<size_t>(Count));
    if (FLineMode)
        FLineLength -= Count;
    return Count;
}

// Read past Receive: ReadCount counts a byte once, when the handler takes it.
int TCustomLineNetSocket::ReceiveIntoBuffer()
{
    int Count = inherited::RcvdCount();
    if (Count < 0)
        return 0;
    // A count of 0 gives no size, so a fixed amount is asked for. A negative count reads nothing.
    if (Count == 0)
        Count = UnknownCountRead;
    const size_t Held = FRcvBuf.size();
    FRcvBuf.resize(Held + static_cast<size_t>(Count));
    const int Got = inherited::RecvRaw(FRcvBuf.data() + Held, Count, 0);
    if (Got < 0)
        TakePlatformError();
    // The buffer is grown to the request and then trimmed to what arrived, so a failed read leaves
    // no new bytes.
    FRcvBuf.resize(Held + static_cast<size_t>(std::max(Got, 0)));
    return std::max(Got, 0);
}

bool TCustomLineNetSocket::FireDataAvailable(uint16_t Error)
{
    // Plain delivery is used outside line mode, with an empty LineEnd, or while SocksState is not
    // ssNone.
    if (!FLineMode || FLineEnd.empty() || SocksState() != ssNone)
        return inherited::FireDataAvailable(Error);
    int Count = ReceiveIntoBuffer();
    if (Count == 0) {
        // Lines held since line mode came back on still go out.
        if (!FRcvBuf.empty())
            DeliverLines(0);
        return true;
    }
    if (FLineEdit)
        ApplyLineEditing(Count);
    else if (FLineEcho)
        Echo(FRcvBuf.substr(FRcvBuf.size() - static_cast<size_t>(Count)));
    const size_t Held = FRcvBuf.size() - static_cast<size_t>(Count);
    // The search starts LineEnd.size() before the new bytes, so a line end split across reads is
    // found. With "abc\r" held and "\n" new: Held 4, start 2, match at 3.
    DeliverLines(Held > FLineEnd.size() ? Held - FLineEnd.size() : 0);
    // This runs after delivery, so only the unfinished rest counts. ClearData starts true, so the
    // rest is dropped unless the handler clears it.
    if (FLineLimit > 0 && FRcvBuf.size() > static_cast<size_t>(FLineLimit)) {
        bool ClearData = true;
        FireLineLimitExceeded(static_cast<int>(FRcvBuf.size()), ClearData);
        if (ClearData) {
            FRcvBuf.clear();
            FLineLength = 0;
        }
    }
    return true;
}

void TCustomLineNetSocket::DeliverLines(size_t SearchStart)
{
    while (FLineMode) {
        const size_t At = FRcvBuf.find(FLineEnd, SearchStart);
        if (At == std::string::npos)
            return;
        // The line includes its LineEnd.
        FLineLength = static_cast<int>(At + FLineEnd.size());
        DeliverLine();
        if (!FLineMode) {
            // The unread rest of the line stays in front for the plain reads that follow.
            FLineLength = 0;
            return;
        }
        // The delivered line left the front, so the next search starts at 0.
        SearchStart = 0;
    }
}

// The handler reads the line with Receive. A handler that is missing or takes nothing of
// it drops the line, which would otherwise be offered for ever.
void TCustomLineNetSocket::DeliverLine()
{
    while (FLineMode && FLineLength > 0) {
        const int Before = FLineLength;
        // A handler that took part of the line is offered the rest again.
        if (!inherited::FireDataAvailable(0) || FLineLength == Before) {
            FRcvBuf.erase(0, static_cast<size_t>(FLineLength));
            FLineLength = 0;
            return;
        }
    }
}

void TCustomLineNetSocket::ApplyLineEditing(int& Count)
{
    const size_t Start = FRcvBuf.size() - static_cast<size_t>(Count);
    std::string Edited = FRcvBuf.substr(0, Start);
    std::string EchoBytes;
    // A backspace into older held bytes lowers FirstTouched. For "ab" held and "\b\r\n" new:
    // Edited becomes "a\r\n" and Count becomes 2, so the search covers it.
    size_t FirstTouched = Start;
    for (size_t I = Start; I < FRcvBuf.size(); ++I) {
        const char C = FRcvBuf[I];
        if (C == Backspace) {
            // A backspace with nothing before it is dropped without echo.
            if (Edited.empty())
                continue;
            EchoBytes += "\b \b";
            Edited.pop_back();
            FirstTouched = std::min(FirstTouched, Edited.size());
        } else if (C == Tab) {
            // At length 3 this adds 5 blanks, reaching 8.
            do {
                Edited += ' ';
                EchoBytes += ' ';
            } while (Edited.size() % TabWidth != 0);
        } else {
            Edited += C;
            EchoBytes += C;
        }
    }
    FRcvBuf = std::move(Edited);
    Count = static_cast<int>(FRcvBuf.size() - FirstTouched);
    if (FLineEcho)
        Echo(EchoBytes);
}

void TCustomLineNetSocket::Echo(const std::string& Bytes)
{
    if (!Bytes.empty())
        SendText(Bytes);
}

void TCustomLineNetSocket::FireSessionClosed(uint16_t Error)
{
    // The unterminated rest goes out as the final line before the buffer is freed.
    if (FLineMode && !FRcvBuf.empty()) {
        FLineLength = static_cast<int>(FRcvBuf.size());
        DeliverLine();
    }
    FRcvBuf.clear();
    FRcvBuf.shrink_to_fit();
    FLineLength = 0;
    inherited::FireSessionClosed(Error);
}

void TCustomLineNetSocket::FireLineLimitExceeded(int RcvdLength, bool& ClearData)
{
    Fire(OnLineLimitExceeded, this, RcvdLength, ClearData);
}
