// TCustomLineNetSocket: line mode. With LineMode on, received bytes are collected until
// LineEnd and handed to OnDataAvailable one line at a time (LineEnd included); the
// handler reads the line with Receive, and RcvdCount tells its length. Bytes without a
// LineEnd wait for the rest of their line, up to LineLimit; the last line is delivered
// when the connection closes. Optionally the bytes are echoed to the peer, with backspace
// and tab editing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tarnnet/sockets/SocksNetSocket.h"

// (Sender, bytes held, ClearData): a line grew beyond LineLimit; unless the handler
// clears ClearData the held bytes are dropped.
using TLineLimitEvent = std::function<void(TObject* Sender, int RcvdLength, bool& ClearData)>;

enum : uint32_t {
    WM_NETSOCKET_LINE_DATA = WM_USER + 20, // delivers held bytes after a change of LineMode
};

class TCustomLineNetSocket : public TCustomSocksNetSocket {
    TARN_CLASS(TCustomLineNetSocket, TCustomSocksNetSocket)
public:
    explicit TCustomLineNetSocket(TComponent* AOwner);

    // CR LF unless set otherwise.
    const std::string& LineEnd() const { return FLineEnd; }
    void SetLineEnd(const std::string& Value) { FLineEnd = Value; }
    bool LineMode() const { return FLineMode; }
    // Held bytes are delivered again from the message loop under the new mode.
    virtual void SetLineMode(bool Value);
    // 65536 unless set otherwise; 0 sets no limit.
    int LineLimit() const { return FLineLimit; }
    void SetLineLimit(int Value) { FLineLimit = Value; }
    bool LineEcho() const { return FLineEcho; }
    void SetLineEcho(bool Value) { FLineEcho = Value; }
    bool LineEdit() const { return FLineEdit; }
    void SetLineEdit(bool Value) { FLineEdit = Value; }

    // In line mode the length of the line being delivered; outside it the held bytes
    // first.
    int RcvdCount() override;

    TLineLimitEvent OnLineLimitExceeded;

protected:
    void Dispatch(TMessage& Message) override;
    int RecvRaw(void* Buffer, int Len, int Flags) override;
    bool FireDataAvailable(uint16_t Error) override;
    void FireSessionClosed(uint16_t Error) override;
    virtual void FireLineLimitExceeded(int RcvdLength, bool& ClearData);
    // Edits the last Count bytes held: a backspace takes the byte before it back, a tab
    // becomes blanks up to the next multiple of 8. Count becomes the number of bytes from
    // the first position the editing touched to the end.
    virtual void ApplyLineEditing(int& Count);

private:
    // Appends what the platform has; answers the number of new bytes.
    int ReceiveIntoBuffer();
    void DeliverLines(size_t SearchStart);
    void DeliverLine();
    void DeliverHeldBytes();
    void Echo(const std::string& Bytes);

    std::string FRcvBuf;
    std::string FLineEnd = "\r\n";
    bool FLineMode = false;
    int FLineLength = 0;
    int FLineLimit = 65536;
    bool FLineEcho = false;
    bool FLineEdit = false;
};
