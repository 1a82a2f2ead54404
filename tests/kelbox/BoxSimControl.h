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

// Every string value of "Key" in a JSON text, in order.
std::vector<std::string> JsonStrings(const std::string& Json, const std::string& Key);
bool JsonOk(const std::string& Json);
