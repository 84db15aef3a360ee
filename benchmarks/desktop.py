"""What the benchmarks that start the real game in a virtual display share."""

import os
import random
import subprocess
import sys
import time

# A settings file of a player who has been here before: no welcome, no settings dialog,
# no registration.
SETTINGS = (
    "[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\nla=0\r\n"
    "InputView=1\r\nNetRanking=0\r\nusername=bench\r\n"
)


def start_xvfb(screen="1280x1024x24"):
    """Starts Xvfb on a free display number; returns the process and the display name."""
    for _ in range(20):
        number = random.randint(200, 899)
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", screen, "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return proc, f":{number}"
            if proc.poll() is not None:
                break
            time.sleep(0.05)
        proc.kill()
        proc.wait()
    sys.exit("cannot start Xvfb")
