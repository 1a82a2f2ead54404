"""Runs the command given on the command line while the box simulator holds the box
ports and groups, with one configured and one unconfigured box speaking every 0.2 s.
The command sees TARN_BOXSIM set; its exit status is the result."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "boxsim"))

from boxsim_client import BoxSim  # noqa: E402


def main():
    with BoxSim.launch("--box", "kel2-10", "--unconfigured", "kel2-10/100", "--interval", "0.2"):
        return subprocess.call(sys.argv[1:], env=dict(os.environ, TARN_BOXSIM="1"))


if __name__ == "__main__":
    sys.exit(main())
