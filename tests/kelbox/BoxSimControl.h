// The box simulator's control channel from a test: one JSON request per line to
// 127.0.0.1 over TCP, one JSON answer per line. The port comes from TARN_BOXSIM_CONTROL,
// which tests/kelbox/beside_boxsim.py sets when it runs the test beside the simulator.
#pragma once

#include <winsock2.h>

#include <string>
#include <vector>

class TBoxSimControl {
public:
    TBoxSimControl() = default;
    ~TBoxSimControl();
    TBoxSimControl(const TBoxSimControl&) = delete;
    TBoxSimControl& operator=(const TBoxSimControl&) = delete;

    // The port of TARN_BOXSIM_CONTROL; 0 when the test does not run beside the simulator.
    static int PortFromEnvironment();
    bool Connect(int Port);

    // The answer line; empty when the channel failed.
    std::string Request(const std::string& Json);
    // Answers whether the simulator said "ok".
    bool Add(const std::string& Spec, bool Unconfigured = false);
    bool Remove(const std::string& Mac);
    bool Silence(const std::string& Mac);
    // The "hex" of the first Count received datagrams of the opcode (a name such as
    // "KO_SetPorts") from index Since on; fewer when the time-out passed first.
    std::vector<std::string> WaitHex(int Count, const std::string& Opcode, const std::string& Mac, int Since,
                                     double TimeoutSeconds = 5);
    // The index the next received datagram will have.
    int NextLogIndex();
    // The "to" fields of the received datagrams of an opcode from Since on.
    std::vector<std::string> LoggedDestinations(const std::string& Opcode, int Since);
    // Asks for a malformed datagram of a kind, with further "key": value text.
    bool Malformed(const std::string& Kind, const std::string& Fields);

private:
    SOCKET FSocket = INVALID_SOCKET;
    std::string FPending;
};

// A test's session with the simulator, shared by every fixture that runs beside it: the
// control channel that the environment names, and every box added through AddBox
// removed again when the session ends.
//
//   if (!TBoxSimSession::Available())
//       GTEST_SKIP() << "needs the box simulator";
//   ASSERT_TRUE(Control.Open());
class TBoxSimSession : public TBoxSimControl {
public:
    ~TBoxSimSession();

    // The test runs beside the simulator.
    static bool Available() { return PortFromEnvironment() != 0; }
    bool Open() { return Connect(PortFromEnvironment()); }
    // Adds the box that Description names ("kel8,name=Dimmer Rack") with the MAC Mac
    // ("02:4b:45:80:00:02"), as Add does.
    bool AddBox(const std::string& Mac, const std::string& Description, bool Unconfigured = false);

private:
    std::vector<std::string> FAdded;
};

// Every string value of "Key" in a JSON text, in order.
std::vector<std::string> JsonStrings(const std::string& Json, const std::string& Key);
bool JsonOk(const std::string& Json);
