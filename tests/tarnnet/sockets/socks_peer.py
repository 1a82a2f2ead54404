"""A scripted SOCKS proxy on loopback for the proxy tests of the socket component.

Runs the command given on the command line while the proxy listens; the command sees
TARN_SOCKS_PEER set to the proxy's base port, and its exit status is the result.

Each scenario listens on a port of its own (the base port plus the scenario's number) and
connects nowhere. It reads each request, compares it with the exact bytes it expects, and
answers one byte at a time, so that the component sees every reply arrive in pieces. A
request that differs from the expected bytes is answered with a failure (SOCKS 5 reply 1,
SOCKS 4 reply 91) and logged to stderr, so the test that expected success fails visibly.
"""

import os
import socket
import struct
import subprocess
import sys
import threading
import time

BASE_PORT = 47190
BYTE_GAP = 0.003
REQUEST_WAIT = 5

USER = b"user"
PASSWORD = b"secret"
HOST = b"target.example"
AFTER_GRANT = b"after grant\r\n"


def socks5_connect(port):
    return bytes([5, 1, 0, 3, len(HOST)]) + HOST + struct.pack(">H", port)


def socks5_grant_ipv4():
    return bytes([5, 0, 0, 1, 10, 1, 2, 3]) + struct.pack(">H", 4660)


def socks5_grant_domain(name):
    return bytes([5, 0, 0, 3, len(name)]) + name + struct.pack(">H", 8080)


def socks4_connect(port, address, host=None):
    request = bytes([4, 1]) + struct.pack(">H", port) + address + USER + b"\0"
    if host is not None:
        request += host + b"\0"
    return request


NO_AUTH = b"\x05\x01\x00"
USER_AUTH = b"\x05\x01\x02"
AUTH_REQUEST = b"\x01" + bytes([len(USER)]) + USER + bytes([len(PASSWORD)]) + PASSWORD
SOCKS4_GRANT = bytes([0, 90, 0, 0, 0, 0, 0, 0])

# Scenario number -> its steps: ("expect", bytes) reads and compares a request;
# ("reply", bytes) answers byte by byte; ("echo",) sends AFTER_GRANT, then echoes what
# follows; the exchange ends with the last step, closing the connection.
SCENARIOS = {
    1: [("expect", NO_AUTH), ("reply", b"\x05\x00"),
        ("expect", socks5_connect(2001)), ("reply", socks5_grant_ipv4()), ("echo",)],
    2: [("expect", USER_AUTH), ("reply", b"\x05\x02"), ("expect", AUTH_REQUEST), ("reply", b"\x01\x00"),
        ("expect", socks5_connect(2002)), ("reply", socks5_grant_domain(b"proxy.lan")), ("echo",)],
    3: [("expect", USER_AUTH), ("reply", b"\x05\x02"), ("expect", AUTH_REQUEST)],
    4: [("expect", USER_AUTH), ("reply", b"\x05\x02"), ("expect", AUTH_REQUEST), ("reply", b"\x01\x01")],
    5: [("expect", NO_AUTH), ("reply", b"\x05\x00"),
        ("expect", socks5_connect(2005)), ("reply", bytes([5, 5, 0, 1]))],
    6: [("expect", NO_AUTH), ("reply", b"\x05\xff")],
    7: [("expect", NO_AUTH), ("reply", b"\x05\x00"),
        ("expect", socks5_connect(2007)), ("reply", socks5_grant_domain(b"n" * 200))],
    8: [("expect", NO_AUTH), ("reply", b"\x05\x00"),
        ("expect", socks5_connect(2008)), ("reply", bytes([4, 0, 0, 1]))],
    9: [("expect", USER_AUTH), ("reply", b"\x05\x00"),
        ("expect", socks5_connect(2009)), ("reply", socks5_grant_ipv4()), ("echo",)],
    10: [("expect", socks4_connect(1001, bytes([127, 0, 0, 1]))), ("reply", SOCKS4_GRANT), ("echo",)],
    11: [("expect", socks4_connect(1002, bytes([127, 0, 0, 1]))), ("reply", bytes([0, 91]))],
    12: [("expect", socks4_connect(1003, bytes([0, 0, 0, 1]), HOST)), ("reply", SOCKS4_GRANT), ("echo",)],
}


def log(text):
    sys.stderr.write("socks_peer: %s\n" % text)
    sys.stderr.flush()


def read_exactly(conn, count):
    data = b""
    try:
        while len(data) < count:
            chunk = conn.recv(count - len(data))
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    return data


def reply_slowly(conn, data):
    for i in range(len(data)):
        conn.sendall(data[i:i + 1])
        time.sleep(BYTE_GAP)


def echo(conn):
    conn.sendall(AFTER_GRANT)
    conn.settimeout(None)
    while True:
        data = conn.recv(4096)
        if not data:
            return
        conn.sendall(data)


def exchange(conn, number, steps):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn.settimeout(REQUEST_WAIT)
    with conn:
        try:
            for step in steps:
                if step[0] == "expect":
                    request = read_exactly(conn, len(step[1]))
                    if request != step[1]:
                        log("scenario %d: expected %r, got %r" % (number, step[1], request))
                        reply_slowly(conn, b"\x05\x01" if step[1][:1] == b"\x05" else b"\x00\x5b")
                        return
                elif step[0] == "reply":
                    reply_slowly(conn, step[1])
                elif step[0] == "echo":
                    echo(conn)
        except OSError:
            # The client ends the connection once it has judged a reply.
            pass


def listen(number, steps):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", BASE_PORT + number))
    server.listen(8)

    def accept_loop():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=exchange, args=(conn, number, steps), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    return server


def main():
    servers = [listen(number, steps) for number, steps in SCENARIOS.items()]
    try:
        return subprocess.call(sys.argv[1:], env=dict(os.environ, TARN_SOCKS_PEER=str(BASE_PORT)))
    finally:
        for server in servers:
            server.close()


if __name__ == "__main__":
    sys.exit(main())
