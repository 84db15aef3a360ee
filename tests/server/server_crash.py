#!/usr/bin/env python3
"""The ranking server killed under load keeps every registration it answered 200.

Three times over: sorakey-server on an SQLite file takes registrations from wrk, and
SIGKILL ends it in the middle, while transactions are under way. Every registration
carries a nickname of its own, and wrk notes the nickname of each 200 answer. Then the
server starts again on the same file and must take a new registration; after it stops,
the file must hold every nickname answered 200 and pass PRAGMA integrity_check.

    server_crash.py --server build/server/sorakey-server \\
                    --make-registrations build/benchmarks/server/sorakey_make_registrations \\
                    --work-dir build/tests/server/crash
"""

import argparse
import random
import re
import shutil
import sys
import threading
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "benchmarks" / "server"))
import serverload  # noqa: E402  (found through the path above)

ROUNDS = 3
LOAD_SECONDS = 3
CONNECTIONS = 32
WRK_THREADS = 2
SERVER_THREADS = 32
# Enough that no round sends a registration twice, whatever the speed.
TARGETS_PER_ROUND = 30000


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True)
    parser.add_argument("--make-registrations", required=True)
    parser.add_argument("--work-dir", required=True)
    return parser.parse_args()


def crash_round(arguments, work, database, number, targets):
    """Load, then SIGKILL in the middle; returns the nicknames answered 200 and the
    answers that were not 200."""
    server = serverload.Server(arguments.server, str(database), work / f"server-{number}.log", SERVER_THREADS)
    # Somewhere in the middle of the load, not at a moment the server could get used to.
    killer = threading.Timer(random.uniform(0.8, LOAD_SECONDS - 0.8), server.kill)
    killer.start()
    try:
        figures = serverload.run_wrk(server.url, targets, work / f"wrk-{number}.txt", WRK_THREADS, CONNECTIONS,
                                     LOAD_SECONDS, answered=work / f"answered-{number}.txt")
    finally:
        killer.cancel()
        server.kill()
    if server.process.returncode != -9:
        raise serverload.Failure(f"round {number}: the server ended by itself ({server.process.returncode}) "
                                 f"before it was killed; its log is {work}/server-{number}.log")
    answered = (work / f"answered-{number}.txt").read_text().split()
    return answered, int(figures["not_ok"])


def main():
    arguments = parse_arguments()
    work = Path(arguments.work_dir)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    database = work / "ranking.db"

    # Round r sends lines r*TARGETS_PER_ROUND onwards; the last line is the registration
    # sent after the restart.
    everything = work / "registrations.txt"
    serverload.make_targets(arguments.make_registrations, ROUNDS * TARGETS_PER_ROUND + 1, everything)
    lines = everything.read_text().splitlines()
    failures = []
    answered = []
    for number in range(ROUNDS):
        targets = work / f"registrations-{number}.txt"
        targets.write_text("\n".join(lines[number * TARGETS_PER_ROUND:(number + 1) * TARGETS_PER_ROUND]) + "\n")
        names, not_ok = crash_round(arguments, work, database, number, targets)
        print(f"round {number}: {len(names)} answered 200 before the kill, {not_ok} answered otherwise")
        if not names:
            failures.append(f"round {number}: no registration was answered 200 before the kill")
        if not_ok:
            failures.append(f"round {number}: {not_ok} registrations were answered, but not with 200")
        answered += names

    server = serverload.Server(arguments.server, str(database), work / "server-restarted.log", SERVER_THREADS)
    try:
        with urllib.request.urlopen(server.url + lines[-1], timeout=30) as answer:
            status = answer.status
    except OSError as error:
        status = error
    finally:
        stopped = server.stop()
    if status == 200:
        answered.append(re.search(r"[?&]Name=(\w+)&", lines[-1]).group(1))
    else:
        failures.append(f"the restarted server answered a new registration with {status}")
    if stopped != 0:
        failures.append(f"the restarted server exited with {stopped} on SIGTERM")

    integrity = serverload.sqlite_integrity(database)
    if integrity != "ok":
        failures.append(f"PRAGMA integrity_check: {integrity}")
    stored = serverload.sqlite_names(database)
    missing = [name for name in answered if name not in stored]
    print(f"{len(answered)} registrations answered 200 in all, {len(stored)} nicknames stored, "
          f"{len(missing)} missing")
    if missing:
        failures.append(f"{len(missing)} registrations answered 200 are missing, among them {missing[:5]}")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
