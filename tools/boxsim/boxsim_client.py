#!/usr/bin/env python3
"""Client of the box simulator's control channel, for Python and shell tests.

From Python:
    with BoxSim.launch("--box", "kel8,name=Stage") as sim:
        mac = sim.boxes()[0]["mac"]
        sim.wait(1, opcode="KO_SetName", mac=mac)

From a shell: boxsim_client.py PORT '{"op": "list"}' prints the answer and exits 1 when
the simulator refuses the request.
"""

import json
import os
import socket
import subprocess
import sys

BOXSIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "boxsim.py")
READY = "boxsim: ready"


class BoxSimError(Exception):
    """The simulator refused a request, or did not start."""


class BoxSim:
    def __init__(self, port, host="127.0.0.1", process=None):
        self.process = process
        self._sock = socket.create_connection((host, port), timeout=30)
        self._file = self._sock.makefile("rw", encoding="utf-8")

    @classmethod
    def launch(cls, *args):
        """Starts boxsim.py with a control port of its own choosing and connects to it."""
        process = subprocess.Popen([sys.executable, BOXSIM, "--control", "0", *args],
                                   stdout=subprocess.PIPE, text=True)
        for line in process.stdout:
            if line.startswith(READY):
                return cls(int(line.rsplit(":", 1)[1]), process=process)
        process.stdout.close()
        raise BoxSimError(f"boxsim did not start (exit status {process.wait()})")

    def request(self, op, **fields):
        self._file.write(json.dumps({"op": op, **fields}) + "\n")
        self._file.flush()
        answer = json.loads(self._file.readline())
        if not answer.pop("ok"):
            raise BoxSimError(answer["error"])
        return answer

    def boxes(self):
        return self.request("list")["boxes"]

    def add(self, spec, unconfigured=False):
        return self.request("add", spec=spec, unconfigured=unconfigured)["box"]

    def remove(self, mac):
        self.request("remove", mac=mac)

    def silence(self, mac):
        return self.request("silence", mac=mac)["box"]

    def speak(self, mac):
        return self.request("speak", mac=mac)["box"]

    def set(self, mac, field, value, port=None):
        extra = {} if port is None else {"port": port}
        return self.request("set", mac=mac, field=field, value=value, **extra)["box"]

    def malformed(self, kind, **fields):
        return self.request("malformed", kind=kind, **fields)

    def log(self, since=0, opcode=None, mac=None):
        return self.request("log", since=since, opcode=opcode, mac=mac)["entries"]

    def wait(self, count, opcode=None, mac=None, since=0, timeout=5.0):
        self._sock.settimeout(timeout + 30)
        return self.request("wait", count=count, opcode=opcode, mac=mac, since=since,
                            timeout=timeout)["entries"]

    def stop(self):
        self.request("stop")

    def close(self):
        """Stops a simulator this client launched and waits for it to end."""
        if self.process and self.process.poll() is None:
            self.stop()
            self.process.wait(timeout=30)
        if self.process:
            self.process.stdout.close()
        self._file.close()
        self._sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def main(argv):
    if len(argv) != 2:
        print("usage: boxsim_client.py PORT REQUEST_JSON", file=sys.stderr)
        return 2
    with socket.create_connection(("127.0.0.1", int(argv[0])), timeout=600) as sock:
        stream = sock.makefile("rw", encoding="utf-8")
        stream.write(json.dumps(json.loads(argv[1])) + "\n")
        stream.flush()
        answer = stream.readline()
    print(answer, end="")
    return 0 if json.loads(answer).get("ok") else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
