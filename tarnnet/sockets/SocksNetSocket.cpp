/*
 * Runs the proxy exchange as a state machine on FSocksState. Connect lets PrepareSocksConnect
 * point the socket at the proxy and sets ssMethodReply. The connected event of that connection
 * then sends either the SOCKS 5 method request or, for levels 4 and 4A, the connect request. Each
 * data event reads into FReply only what Judge says the reply still needs, and HandleReply moves
 * on to the next request. Once the proxy grants the connection the state returns to ssNone, so
 * every overridden event passes straight to the base again. SocksError can end the exchange from
 * any stage.
 */
#include "tarnnet/sockets/SocksNetSocket.h"

#include "platform/core/SysUtils.h"

void TCustomSocksNetSocket::ResetDefaults()
{
    inherited::ResetDefaults();
    // User code, password and authentication are not reset here, only the state, proxy, level and
    // reply buffer.
    ResetSocks();
}

void TCustomSocksNetSocket::ResetSocks()
{
    FSocksState = ssNone;
    FSocksServer.clear();
    FSocksPort.clear();
    FSocksLevel = "5";
    FReplyCount = 0;
}

void TCustomSocksNetSocket::SetSocksLevel(const std::string& Value)
{
    if (State() != wsClosed) {
        ReportError("Can't change socks level if not closed");
        return;
    }
    // Upper-casing lets "4a" pass, and it is stored as "4A", the form SendConnectRequest compares
    // against.
    const std::string Level = UpperCase(Value);
    if (Level != "4" && Level != "4A" && Level != "5") {
        ReportError("Invalid socks level. Must be 4, 4A or 5.");
        return;
    }
    FSocksLevel = Level;
}

void TCustomSocksNetSocket::SetSocksServer(const std::string& Value)
{
    if (State() != wsClosed) {
        ReportError("Can't change socks server if not closed");
        return;
    }
    // A value of only blanks trims to empty, so SocksAssigned is false and Connect goes straight
    // to Addr.
    FSocksServer = Trim(Value);
}

void TCustomSocksNetSocket::SetSocksPort(const std::string& Value)
{
    if (State() != wsClosed) {
        ReportError("Can't change socks port if not closed");
        return;
    }
    FSocksPort = Trim(Value);
}

void TCustomSocksNetSocket::Listen()
{
    if (SocksAssigned()) {
        ReportError("Listening is not supported thru socks server");
        return;
    }
    inherited::Listen();
}

void TCustomSocksNetSocket::Connect()
{
    // A socket in use keeps its connection; the base refuses the connect.
    if (!SocksAssigned() || (FHSocket != INVALID_SOCKET && State() != wsClosed)) {
        inherited::Connect();
        return;
    }
    // The comparison ignores case, so "TCP" passes too.
    if (LowerCase(Proto()) != "tcp") {
        ReportError("tcp is the only protocol supported thru socks server");
        return;
    }
    if (!PrepareSocksConnect())
        return;
    // If the base connect left the socket closed, no proxy reply will come, so the state goes back
    // to ssNone and later events reach the base unchanged.
    inherited::Connect();
    if (State() == wsClosed)
        FSocksState = ssNone;
}

// The connection goes to the proxy; the target's port is kept for the request, and
// every field the requests will carry is checked before anything is sent.
bool TCustomSocksNetSocket::PrepareSocksConnect()
{
    try {
        // Any resolve failure or over-long field throws and is reported by the catch below, with
        // nothing sent and the state untouched.
        const uint32_t Server = NetSocketResolveHost(FSocksServer);
        const uint16_t ServerPort = NetSocketResolvePort(FSocksPort, "tcp");
        FTargetPort = NetSocketResolvePort(Port(), "tcp");
        // Levels 4 and 4A always carry the user code, and SOCKS 5 carries it only with user-code
        // authentication.
        if (!LevelFive() || FSocksAuthentication == socksAuthenticateUsercode)
            socks::CheckField("user code", FSocksUsercode);
        if (LevelFive() && FSocksAuthentication == socksAuthenticateUsercode)
            socks::CheckField("password", FSocksPassword);
        // Only level 4 sends an address instead of a name; SendConnectRequest resolves Addr
        // locally for it later.
        if (FSocksLevel != "4")
            socks::CheckField("host name", Addr());
        UseRemoteAddress(Server, htons(ServerPort));
    } catch (const Exception& E) {
        ReportError("connect: " + E.Message());
        return false;
    }
    // Both levels start in ssMethodReply; FireSessionConnected uses it to recognise the proxy
    // connection even for level 4, which has no method stage.
    FSocksState = ssMethodReply;
    FReplyCount = 0;
    return true;
}

void TCustomSocksNetSocket::FireSessionConnected(uint16_t Error)
{
    if (FSocksState != ssMethodReply) {
        inherited::FireSessionConnected(Error);
        return;
    }
    // OnSocksConnected fires first; on an error the application's connected event follows with the
    // same code and the exchange stops.
    FireSocksConnected(Error);
    if (Error != 0) {
        inherited::FireSessionConnected(Error);
        return;
    }
    if (!LevelFive()) {
        SendConnectRequest();
        return;
    }
    // Only one method is offered, so the proxy can accept it or refuse it but cannot pick another.
    FSocksMethod = FSocksAuthentication == socksAuthenticateUsercode ? socks::MethodUserCode : socks::MethodNone;
    SendRequest(socks::MethodRequest(FSocksMethod));
}

void TCustomSocksNetSocket::SendRequest(const std::vector<uint8_t>& Bytes)
{
    // A failing send shows in the close that follows it.
    try {
        Send(Bytes.data(), static_cast<int>(Bytes.size()));
    } catch (const Exception&) {
    }
}

void TCustomSocksNetSocket::SendAuthRequest()
{
    // The state is set before sending so that the proxy's answer is judged as an authentication
    // reply.
    FSocksState = ssAuthReply;
    FireAuthState(socksAuthStart);
    SendRequest(socks::AuthRequest(FSocksUsercode, FSocksPassword));
}

void TCustomSocksNetSocket::SendConnectRequest()
{
    FSocksState = ssConnectReply;
    if (LevelFive()) {
        SendRequest(socks::Socks5ConnectRequest(Addr(), FTargetPort));
        return;
    }
    if (FSocksLevel == "4A") {
        SendRequest(socks::Socks4AConnectRequest(FTargetPort, FSocksUsercode, Addr()));
        return;
    }
    uint32_t Target;
    try {
        // Level 4 needs a numeric address, so a name that cannot be resolved ends the exchange
        // with ErrRequest.
        Target = NetSocketResolveHost(Addr());
    } catch (const Exception& E) {
        SocksError(socks::ErrRequest, "ESocketException " + E.Message());
        return;
    }
    SendRequest(socks::Socks4ConnectRequest(FTargetPort, Target, FSocksUsercode));
}

void TCustomSocksNetSocket::FireAuthState(TSocksAuthState AuthState)
{
    Fire(OnSocksAuthState, this, AuthState);
}

bool TCustomSocksNetSocket::FireDataAvailable(uint16_t Error)
{
    // Outside the exchange the data belongs to the application.
    if (FSocksState == ssNone)
        return inherited::FireDataAvailable(Error);
    if (Error != 0) {
        SocksError(Error, "data receive error");
        return false;
    }
    // A level 4 socket leaves ssMethodReply when it sends its connect request, so data in this
    // state cannot be a proxy reply.
    if (FSocksState == ssMethodReply && !LevelFive()) {
        SocksError(socks::ErrLogic, "TNetSocket logic error");
        return false;
    }
    // Example, a SOCKS 5 connect reply with an IPv4 address: nothing read gives Needed 4. Four
    // bytes are read and judged again, giving Needed 10. HandleReply then returns true to wait,
    // and the next event reads the last 6 bytes.
    socks::TSocksReply Reply = Judge();
    if (Reply.Needed > 0) {
        // No bytes came, so nothing can be judged yet; the next data event tries again.
        if (!ReadReply(Reply.Needed))
            return true;
        Reply = Judge();
    }
    return HandleReply(Reply);
}

socks::TSocksReply TCustomSocksNetSocket::Judge() const
{
    // The judges see only the bytes read so far, never the rest of the buffer.
    const std::span<const uint8_t> Bytes(FReply.data(), FReplyCount);
    switch (FSocksState) {
    case ssMethodReply: return socks::JudgeMethodReply(Bytes);
    case ssAuthReply: return socks::JudgeAuthReply(Bytes);
    case ssConnectReply: return LevelFive() ? socks::JudgeSocks5Reply(Bytes) : socks::JudgeSocks4Reply(Bytes);
    default: {
        socks::TSocksReply Internal;
        Internal.Error = socks::ErrInternal;
        Internal.Message = "internal error";
        return Internal;
    }
    }
}

bool TCustomSocksNetSocket::ReadReply(size_t Needed)
{
    // Never beyond the reply, so that what follows it stays with the platform for the
    // application, and never beyond the buffer.
    const size_t Wanted = std::min(Needed, FReply.size()) - FReplyCount;
    const int Got = Receive(FReply.data() + FReplyCount, static_cast<int>(Wanted));
    // Nothing was read; FReplyCount stays as it was.
    if (Got <= 0)
        return false;
    FReplyCount += static_cast<size_t>(Got);
    return true;
}

bool TCustomSocksNetSocket::HandleReply(const socks::TSocksReply& Reply)
{
    if (Reply.Needed > 0)
        return true;
    if (Reply.Error != 0) {
        SocksError(Reply.Error, Reply.Message);
        return false;
    }
    // Each reply starts again at the front of FReply.
    FReplyCount = 0;
    switch (FSocksState) {
    case ssMethodReply:
        if (Reply.Method == socks::MethodUserCode) {
            SendAuthRequest();
            return true;
        }
        // User code was offered but the proxy chose no authentication.
        if (FSocksMethod == socks::MethodUserCode)
            FireAuthState(socksAuthNotRequired);
        SendConnectRequest();
        return true;
    case ssAuthReply:
        FireAuthState(socksAuthSuccess);
        SendConnectRequest();
        return true;
    default:
        // Only SOCKS 5 judges fill BoundAddr and BoundPort.
        if (LevelFive()) {
            FBoundAddr = Reply.BoundAddr;
            FBoundPort = Reply.BoundPort;
        }
        // The state goes back to ssNone first, so the two calls below reach the base.
        // FireDataAvailable then hands on any bytes the proxy sent after its reply, which
        // ReadReply left unread.
        FSocksState = ssNone;
        FireSessionConnected(0);
        return FireDataAvailable(0);
    }
}

void TCustomSocksNetSocket::SocksError(int Code, const std::string& Msg)
{
    // The order is OnSocksError, then the connected event with the code, then the close. The codes
    // used here, from 20001 to 20017, fit in 16 bits.
    FireSocksError(Code, Msg);
    FSocksState = ssNone;
    FireSessionConnected(static_cast<uint16_t>(Code));
    InternalClose(true, static_cast<uint16_t>(Code));
}

void TCustomSocksNetSocket::FireSessionClosed(uint16_t Error)
{
    // SocksError has already left ssAuthReply, so this fires only when the connection closes while
    // the authentication reply is still awaited.
    if (FSocksState == ssAuthReply)
        FireAuthState(socksAuthFailure);
    inherited::FireSessionClosed(Error);
}

void TCustomSocksNetSocket::FireSocksConnected(uint16_t Error)
{
    Fire(OnSocksConnected, this, Error);
}

void TCustomSocksNetSocket::FireSocksError(int Error, const std::string& Msg)
{
    Fire(OnSocksError, this, Error, Msg);
}
