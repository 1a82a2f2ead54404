/*
 * Implements the test side of the box simulator's control channel. Each operation builds a
 * one-line JSON request, Request sends it over a loopback TCP socket and reads back one
 * newline-ended answer, and the helpers pick fields out of that answer by plain text search
 * instead of parsing it. Connect must succeed before any request. The destructor closes the socket
 * and releases Winsock only when a socket was made. TBoxSimSession records every MAC given to
 * AddBox and removes each one when it is destroyed.
 */
#include "tests/kelbox/BoxSimControl.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace {

std::string Quoted(const std::string& S)
{
    return "\"" + S + "\"";
}

} // namespace

// Matches only the exact text "Key": " and takes everything up to the next quote. For example,
// {"hex": "0a", "hex": "ff"} with Key hex gives {"0a", "ff"}.
std::vector<std::string> JsonStrings(const std::string& Json, const std::string& Key)
{
    std::vector<std::string> Values;
    const std::string Lead = Quoted(Key) + ": \"";
    for (size_t At = Json.find(Lead); At != std::string::npos; At = Json.find(Lead, At)) {
        At += Lead.size();
        const size_t End = Json.find('"', At);
        if (End == std::string::npos)
            break;
        Values.push_back(Json.substr(At, End - At));
        // The next search starts at the closing quote, so it never lands inside the value just
        // taken.
        At = End;
    }
    return Values;
}

bool JsonOk(const std::string& Json)
{
    // An empty answer from a failed channel reads as not ok.
    return Json.find("\"ok\": true") != std::string::npos;
}

TBoxSimControl::~TBoxSimControl()
{
    if (FSocket != INVALID_SOCKET) {
        closesocket(FSocket);
        WSACleanup();
    }
}

int TBoxSimControl::PortFromEnvironment()
{
    const char* Port = std::getenv("TARN_BOXSIM_CONTROL");
    return Port ? std::atoi(Port) : 0;
}

bool TBoxSimControl::Connect(int Port)
{
    WSADATA Data;
    if (WSAStartup(MAKEWORD(2, 2), &Data) != 0)
        return false;
    FSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (FSocket == INVALID_SOCKET) {
        WSACleanup();
        return false;
    }
    // A simulator that stops answering fails the test instead of hanging it.
    DWORD TimeoutMs = 60000;
    setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&TimeoutMs), sizeof TimeoutMs);
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(static_cast<u_short>(Port));
    // Only the simulator on this machine is reached; the port alone is configurable.
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(FSocket, reinterpret_cast<const sockaddr*>(&To), sizeof To) == 0;
}

// FPending keeps whatever arrived after the first newline, so an answer that came in the same recv
// as an earlier one is not lost. A short send gives an empty answer.
std::string TBoxSimControl::Request(const std::string& Json)
{
    const std::string Line = Json + "\n";
    if (send(FSocket, Line.data(), static_cast<int>(Line.size()), 0) != static_cast<int>(Line.size()))
        return "";
    for (;;) {
        if (size_t End = FPending.find('\n'); End != std::string::npos) {
            std::string Answer = FPending.substr(0, End);
            FPending.erase(0, End + 1);
            return Answer;
        }
        char Buffer[4096];
        const int N = recv(FSocket, Buffer, sizeof Buffer, 0);
        // Zero means the peer closed; a negative value means an error or the receive time-out.
        // Either way the caller gets an empty string, while FPending keeps any partial line.
        if (N <= 0)
            return "";
        FPending.append(Buffer, static_cast<size_t>(N));
    }
}

bool TBoxSimControl::Add(const std::string& Spec, bool Unconfigured)
{
    // Quoted does not escape anything, so Spec must hold no quote or backslash.
    return JsonOk(Request("{\"op\": \"add\", \"spec\": " + Quoted(Spec) +
                          ", \"unconfigured\": " + (Unconfigured ? "true" : "false") + "}"));
}

TBoxSimSession::~TBoxSimSession()
{
    // Runs before the base destructor closes the socket, so each remove still has a channel.
    // Failed removes are ignored.
    for (const std::string& Mac : FAdded)
        Remove(Mac);
}

bool TBoxSimSession::AddBox(const std::string& Mac, const std::string& Description, bool Unconfigured)
{
    // Recorded before Add, so even a box whose add failed gets a remove at session end.
    FAdded.push_back(Mac);
    // For example, AddBox("02:4b:45:80:00:02", "kel8,name=Dimmer Rack") sends the spec
    // "kel8,name=Dimmer Rack,mac=02:4b:45:80:00:02".
    return Add(Description + ",mac=" + Mac, Unconfigured);
}

bool TBoxSimControl::Remove(const std::string& Mac)
{
    return JsonOk(Request("{\"op\": \"remove\", \"mac\": " + Quoted(Mac) + "}"));
}

bool TBoxSimControl::Silence(const std::string& Mac)
{
    return JsonOk(Request("{\"op\": \"silence\", \"mac\": " + Quoted(Mac) + "}"));
}

std::vector<std::string> TBoxSimControl::WaitHex(int Count, const std::string& Opcode, const std::string& Mac,
                                                 int Since, double TimeoutSeconds)
{
    std::string Filter = ", \"opcode\": " + Quoted(Opcode);
    // An empty Mac leaves out the filter, so datagrams to any box count.
    if (!Mac.empty())
        Filter += ", \"mac\": " + Quoted(Mac);
    const std::string Answer =
        Request("{\"op\": \"wait\", \"count\": " + std::to_string(Count) + ", \"since\": " + std::to_string(Since) +
                Filter + ", \"timeout\": " + std::to_string(TimeoutSeconds) + "}");
    return JsonOk(Answer) ? JsonStrings(Answer, "hex") : std::vector<std::string>{};
}

int TBoxSimControl::NextLogIndex()
{
    // The start index lies far beyond any entry; only the answer's "next" field is used.
    const std::string Answer = Request("{\"op\": \"log\", \"since\": 1000000000}");
    const std::string Lead = "\"next\": ";
    const size_t At = Answer.find(Lead);
    // When "next" is missing, the index is 0, so a later wait or log starts from the beginning.
    return At == std::string::npos ? 0 : std::atoi(Answer.c_str() + At + Lead.size());
}

std::vector<std::string> TBoxSimControl::LoggedDestinations(const std::string& Opcode, int Since)
{
    const std::string Answer =
        Request("{\"op\": \"log\", \"since\": " + std::to_string(Since) + ", \"opcode\": " + Quoted(Opcode) + "}");
    return JsonStrings(Answer, "to");
}

bool TBoxSimControl::Malformed(const std::string& Kind, const std::string& Fields)
{
    // Fields is spliced in unquoted and must itself be valid key-value JSON text, for example
    // "mac": "02:4b:45:10:00:46".
    return JsonOk(Request("{\"op\": \"malformed\", \"kind\": " + Quoted(Kind) + ", " + Fields + "}"));
}
