"""Runs the command given on the command line beside a box simulator that starts without
boxes; the tests add the boxes they need through its control channel, whose port they
find in TARN_BOXSIM_CONTROL. Boxes speak every 0.2 s and restart in 0.3 s. The
command's exit status is the result."""

import os
import subprocess
import sys
import threading

BOXSIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "boxsim", "boxsim.py")
READY = "boxsim: ready"


def main():
    sim = subprocess.Popen([sys.executable, BOXSIM, "--control", "0", "--interval", "0.2", "--reboot", "0.3"],
                           stdout=subprocess.PIPE, text=True)
    port = None
    for line in sim.stdout:
        if line.startswith(READY):
            port = line.rsplit(":", 1)[1].strip()
            break
    if port is None:
        print(f"boxsim did not start (exit status {sim.wait()})", file=sys.stderr)
        return 2
    # Whatever the simulator prints later must not fill the pipe and stop it.
    threading.Thread(target=sim.stdout.read, daemon=True).start()
    try:
        return subprocess.call(sys.argv[1:], env=dict(os.environ, TARN_BOXSIM_CONTROL=port))
    finally:
        sim.terminate()
        sim.wait(timeout=30)


if __name__ == "__main__":
    sys.exit(main())
