#!/usr/bin/env python3
"""Figures of the ranking server's HTTP layer, side by side with its ceiling.

The ceiling is sorakey_ceiling_server: the same HTTP layer with the same limits, answering
every request with one constant page of the same size as the page measured. Each load
runs on both in turn, several rounds interleaved, and the medians are printed with their
ratio:

  registrations    the game's registrations on SQLite, sorakey-server with its default
                   options (the connections-per-address limit lifted: wrk is one address);
  /ranking         the ranking page once the database holds --rows registrations;
  drip             --drips connections that send one header byte a second, from 32
                   loopback addresses (within the limit per address), held open while
                   a normal request's latency is measured;
  body             a chunked body of --body-mib MiB sent to POST /ranking and POST /regist:
                   how much the server's resident memory grows and how much it took.

    bench_http.py --server build/server/sorakey-server \\
                  --ceiling build/benchmarks/server/sorakey_ceiling_server \\
                  --make-registrations build/benchmarks/server/sorakey_make_registrations \\
                  --work-dir build/bench-server
"""

import argparse
import os
import re
import socket
import statistics
import subprocess
import threading
import time
from pathlib import Path

import serverload


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True)
    parser.add_argument("--ceiling", required=True)
    parser.add_argument("--make-registrations", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--connections", type=int, default=64)
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--drips", type=int, default=1000)
    parser.add_argument("--body-mib", type=int, default=256)
    parser.add_argument("--only", default="registrations,ranking,drip,body",
                        help="which figures, comma-separated")
    return parser.parse_args()


def wrk(url, targets, work, name, connections, seconds, threads=2):
    """wrk with registrations.lua over the targets; its figures as a dict."""
    return serverload.run_wrk(url, targets, work / f"wrk-{name}.txt", threads, connections, seconds)


def page_size(url):
    """The bytes of the page at url."""
    import urllib.request
    with urllib.request.urlopen(url, timeout=60) as answer:
        return len(answer.read())


class Ceiling(serverload.Server):
    def __init__(self, program, log_path, page_bytes, on_workers=False):
        command = [str(program), "--port", "0", "--bytes", str(page_bytes)]
        if on_workers:
            command.append("--on-workers")
        super().__init__(None, None, log_path, None, command=command)


def side_by_side(arguments, work, name, targets, contenders):
    """Rounds of the load on each contender in turn (the server first, its ceiling last);
    prints the medians and each one's ratio to the ceiling."""
    runs = {which: [] for which in contenders}
    for round_number in range(arguments.rounds):
        for which, start in contenders.items():
            process = start()
            try:
                label = which.replace(" ", "-")
                runs[which].append(wrk(process.url, targets, work, f"{name.strip('/')}-{label}-{round_number}",
                                       arguments.connections, arguments.seconds))
            finally:
                process.stop()
    medians = {}
    for which, figures in runs.items():
        medians[which] = {
            "per_second": statistics.median(run["ok_per_second"] for run in figures),
            "p99": statistics.median(run["latency_p99_ms"] for run in figures),
            "not_ok": sum(int(run["not_ok"]) + int(run["socket_errors"]) for run in figures),
        }
    ceiling = medians[list(contenders)[-1]]["per_second"]
    print(f"{name}: {arguments.connections} connections, {arguments.rounds} rounds of {arguments.seconds} s, "
          "medians (ratio to the ceiling)")
    for which, figures in medians.items():
        ratio = figures["per_second"] / ceiling if ceiling else 0
        print(f"  {which:26} {figures['per_second']:10.1f}/s  p99 {figures['p99']:8.2f} ms  ratio {ratio:6.3f}  "
              f"(not 200 or errors: {figures['not_ok']})", flush=True)
    return medians


def registrations(arguments, work, database):
    targets = work / "registrations.txt"
    serverload.make_targets(arguments.make_registrations, max(arguments.rows, 60000), targets)
    side_by_side(arguments, work, "registrations", targets, {
        "sorakey-server": lambda: serverload.Server(arguments.server, str(database),
                                                    work / "server-registrations.log", None),
        "ceiling on the workers": lambda: Ceiling(arguments.ceiling, work / "ceiling-workers.log", 300, True),
        "ceiling": lambda: Ceiling(arguments.ceiling, work / "ceiling-registrations.log", 300),
    })


def fill(arguments, work, database):
    """Registrations until the database holds --rows."""
    targets = work / "registrations.txt"
    if not targets.exists():
        serverload.make_targets(arguments.make_registrations, max(arguments.rows, 60000), targets)
    while not database.exists() or serverload.sqlite_count(database) < arguments.rows:
        server = serverload.Server(arguments.server, str(database), work / "server-fill.log", None)
        try:
            wrk(server.url, targets, work, "fill", arguments.connections, 5)
        finally:
            server.stop()
    print(f"database: {serverload.sqlite_count(database)} registrations", flush=True)


def ranking(arguments, work, database):
    fill(arguments, work, database)
    targets = work / "ranking-target.txt"
    targets.write_text("/ranking\n" * 4)
    server = serverload.Server(arguments.server, str(database), work / "server-ranking.log", None)
    try:
        size = page_size(server.url + "/ranking")
    finally:
        server.stop()
    print(f"/ranking: {size} bytes", flush=True)

    side_by_side(arguments, work, "/ranking", targets, {
        "sorakey-server": lambda: serverload.Server(arguments.server, str(database), work / "server-ranking.log",
                                                    None),
        "ceiling": lambda: Ceiling(arguments.ceiling, work / "ceiling-ranking.log", size),
    })


class Drips:
    """Connections that each send one byte of an endless header a second, from 32 loopback
    addresses; a connection the server closes is opened again."""

    ADDRESSES = [f"127.0.1.{i}" for i in range(1, 33)]

    def __init__(self, port, count):
        self.port = port
        self.count = count
        self.stopping = threading.Event()
        self.closed_by_server = 0
        self.thread = threading.Thread(target=self._run)
        self.thread.start()

    def _connect(self, index):
        connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        connection.bind((self.ADDRESSES[index % len(self.ADDRESSES)], 0))
        connection.connect(("127.0.0.1", self.port))
        connection.setblocking(False)
        connection.send(b"G")
        return connection

    def _run(self):
        connections = [self._connect(i) for i in range(self.count)]
        header = b"ET / HTTP/1.1\r\nX-Drip: " + b"a" * 100000
        at = 0
        while not self.stopping.wait(1.0):
            for index, connection in enumerate(connections):
                try:
                    connection.send(header[at:at + 1])
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    self.closed_by_server += 1
                    connection.close()
                    connections[index] = self._connect(index)
            at += 1
        for connection in connections:
            connection.close()

    def stop(self):
        self.stopping.set()
        self.thread.join()


def drip(arguments, work, database):
    targets = work / "regist-target.txt"
    targets.write_text("/regist\n" * 4)
    server = serverload.Server(arguments.server, str(database), work / "server-drip.log", None)
    try:
        quiet = wrk(server.url, targets, work, "drip-none", 8, arguments.seconds)
        drips = Drips(server.port, arguments.drips)
        try:
            time.sleep(2)
            held = wrk(server.url, targets, work, "drip-held", 8, arguments.seconds)
            open_connections = count_connections(server.process.pid)
        finally:
            drips.stop()
    finally:
        server.stop()
    print(f"drip: {arguments.drips} connections dripping one byte a second, GET /regist on 8 connections "
          f"for {arguments.seconds} s")
    print(f"  without drips   {quiet['ok_per_second']:10.1f}/s  p99 {quiet['latency_p99_ms']:8.2f} ms")
    print(f"  with drips      {held['ok_per_second']:10.1f}/s  p99 {held['latency_p99_ms']:8.2f} ms  "
          f"(server's open sockets during the load: {open_connections}; not 200 or errors: "
          f"{int(held['not_ok']) + int(held['socket_errors'])})", flush=True)


def count_connections(pid):
    """The sockets the process holds open."""
    count = 0
    for descriptor in Path(f"/proc/{pid}/fd").iterdir():
        try:
            if os.readlink(descriptor).startswith("socket:"):
                count += 1
        except OSError:
            pass
    return count


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def send_chunked(port, path, mib):
    """Sends a chunked body of mib MiB to path; returns (bytes sent, the answer's status line)."""
    connection = socket.create_connection(("127.0.0.1", port))
    connection.settimeout(10)
    piece = b"a" * 65536
    chunk = b"10000\r\n" + piece + b"\r\n"
    sent = 0
    try:
        connection.sendall(f"POST {path} HTTP/1.1\r\nHost: sorakey\r\nTransfer-Encoding: chunked\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n\r\n".encode())
        while sent < mib * 1024 * 1024:
            connection.sendall(chunk)
            sent += len(piece)
        connection.sendall(b"0\r\n\r\n")
    except OSError:
        pass
    answer = b""
    try:
        answer = connection.recv(200)
    except OSError:
        pass
    connection.close()
    return sent, answer.split(b"\r\n")[0].decode(errors="replace")


def body(arguments, work, database):
    server = serverload.Server(arguments.server, str(database), work / "server-body.log", None)
    try:
        for path in ("/ranking", "/regist"):
            before = resident_kib(server.process.pid)
            peak = [before]
            done = threading.Event()

            def sample():
                while not done.is_set():
                    peak[0] = max(peak[0], resident_kib(server.process.pid))
                    time.sleep(0.005)

            sampler = threading.Thread(target=sample)
            sampler.start()
            sent, status = send_chunked(server.port, path, arguments.body_mib)
            done.set()
            sampler.join()
            print(f"body: {arguments.body_mib} MiB chunked to POST {path}: answered \"{status}\", "
                  f"{sent / 1048576:.1f} MiB sent before the close, resident memory "
                  f"{before / 1024:.1f} -> {peak[0] / 1024:.1f} MiB (+{(peak[0] - before) / 1024:.1f})", flush=True)
    finally:
        server.stop()


def main():
    arguments = parse_arguments()
    work = Path(arguments.work_dir)
    work.mkdir(parents=True, exist_ok=True)
    database = work / "http-bench.db"
    serverload.remove_sqlite(database)
    steps = {"registrations": registrations, "ranking": ranking, "drip": drip, "body": body}
    for name in arguments.only.split(","):
        steps[name](arguments, work, database)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
