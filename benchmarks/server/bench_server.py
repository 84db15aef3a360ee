#!/usr/bin/env python3
"""Load benchmark of the ranking server: game registrations over HTTP, as fast as wrk
sends them, into SQLite and into PostgreSQL.

For each database it starts sorakey-server on a free loopback port without a rate limit
and with a fresh database, runs wrk with registrations.lua over valid, varied
registrations (sorakey_make_registrations), stops the server with SIGTERM and counts
the registrations the database holds. It prints the registrations answered 200 per
second, the latency percentiles and how many registrations answered 200 are missing
from the database ("lost"). A registration that was still on its way when wrk stopped
may be stored without wrk having seen its answer; those are shown as "unseen", not lost.

    bench_server.py --server build/server/sorakey-server \\
                    --make-registrations build/benchmarks/server/sorakey_make_registrations \\
                    --work-dir build/bench-server

--short is the check that `make test` runs: two seconds on SQLite with fewer
connections. It exits with 1 if a registration answered 200 is missing or any answer
is not 200; speed never fails it.
"""

import argparse
import sys
from pathlib import Path

import serverload
from serverload import Failure

# Enough different registrations that a 10 s run at the goal of 5,000 a second sends
# each one at most once or twice.
BENCH_TARGETS = 60000
SHORT_TARGETS = 5000


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True, help="the sorakey-server program")
    parser.add_argument("--make-registrations", required=True, help="the sorakey_make_registrations program")
    parser.add_argument("--work-dir", required=True, help="where the targets, databases and logs go")
    parser.add_argument("--short", action="store_true", help="the short check of `make test`")
    parser.add_argument("--databases", default=None, help="sqlite, postgresql or both, comma-separated")
    parser.add_argument("--seconds", type=int, default=None, help="wrk's duration")
    parser.add_argument("--connections", type=int, default=None, help="wrk's open connections")
    parser.add_argument("--wrk-threads", type=int, default=2, help="wrk's threads")
    parser.add_argument("--server-threads", type=int, default=None,
                        help="the server's --threads (default: one per connection)")
    arguments = parser.parse_args()
    if arguments.databases is None:
        arguments.databases = "sqlite" if arguments.short else "sqlite,postgresql"
    if arguments.seconds is None:
        arguments.seconds = 2 if arguments.short else 10
    if arguments.connections is None:
        arguments.connections = 16 if arguments.short else 64
    if arguments.server_threads is None:
        arguments.server_threads = arguments.connections
    return arguments


def run_one(arguments, database, work, targets):
    """Runs the load against one database; returns its figures with "stored"."""
    log = work / f"server-{database}.log"
    report = work / f"wrk-{database}.txt"
    cluster = None
    try:
        if database == "sqlite":
            path = work / "bench.db"
            serverload.remove_sqlite(path)
            url = str(path)
        else:
            cluster = serverload.PostgresCluster()
            url = cluster.url
        server = serverload.Server(arguments.server, url, log, arguments.server_threads)
        try:
            figures = serverload.run_wrk(server.url, targets, report, arguments.wrk_threads,
                                         arguments.connections, arguments.seconds)
        finally:
            status = server.stop()
        if status != 0:
            raise Failure(f"sorakey-server exited with {status} on SIGTERM; its log is {log}")
        figures["stored"] = serverload.sqlite_count(path) if cluster is None else cluster.count()
        return figures
    finally:
        if cluster:
            cluster.close()


def show(database, figures, arguments):
    ok = int(figures["ok"])
    stored = int(figures["stored"])
    lost = max(0, ok - stored)
    unseen = max(0, stored - ok)
    print(f"{database}: {arguments.connections} connections, {arguments.server_threads} server threads, "
          f"{figures['seconds']:.1f} s")
    print(f"  registrations/s  {figures['ok_per_second']:10.1f}   (answered 200: {ok})")
    print(f"  latency ms       p50 {figures['latency_p50_ms']:.2f}  p90 {figures['latency_p90_ms']:.2f}  "
          f"p99 {figures['latency_p99_ms']:.2f}  p99.9 {figures['latency_p99.9_ms']:.2f}  "
          f"max {figures['latency_max_ms']:.2f}")
    statuses = ", ".join(f"{key[len('status_'):]}: {int(value)}" for key, value in figures.items()
                         if key.startswith("status_"))
    print(f"  not 200          {int(figures['not_ok'])}{f' ({statuses})' if statuses else ''}   "
          f"socket errors {int(figures['socket_errors'])}")
    print(f"  stored           {stored}   lost {lost}   unseen {unseen}")
    return lost, int(figures["not_ok"]) + int(figures["socket_errors"])


def main():
    arguments = parse_arguments()
    work = Path(arguments.work_dir)
    work.mkdir(parents=True, exist_ok=True)
    targets = work / "registrations.txt"
    serverload.make_targets(arguments.make_registrations, SHORT_TARGETS if arguments.short else BENCH_TARGETS,
                            targets)
    failed = False
    for database in arguments.databases.split(","):
        try:
            figures = run_one(arguments, database, work, targets)
        except Failure as failure:
            print(f"{database}: {failure}", file=sys.stderr)
            failed = True
            continue
        lost, not_ok = show(database, figures, arguments)
        if lost:
            print(f"{database}: {lost} registrations answered 200 are missing from the database", file=sys.stderr)
            failed = True
        if arguments.short and not_ok:
            print(f"{database}: {not_ok} requests were not answered 200", file=sys.stderr)
            failed = True
        if arguments.short and int(figures["ok"]) == 0:
            print(f"{database}: no registration was answered 200", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
