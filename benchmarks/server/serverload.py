"""Pieces shared by the server's load benchmark and its crash test: the sorakey-server
program on a free loopback port, a throwaway PostgreSQL cluster, wrk with
registrations.lua, and counting what a database holds.
"""

import os
import pwd
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
WRK_SCRIPT = HERE / "registrations.lua"
POSTGRES_BIN = Path("/usr/lib/postgresql/15/bin")
START_TIMEOUT_S = 30
STOP_TIMEOUT_S = 30


class Failure(Exception):
    """A step that could not be done: the message says which and why."""


def make_targets(tool, count, path):
    """Writes count registration targets to path with sorakey_make_registrations."""
    subprocess.run([str(tool), str(count), str(path)], check=True)


class Server:
    """sorakey-server on 127.0.0.1 and a port the system picks, its log in a file. The load
    comes from one address standing for many clients, so the limit of connections per
    address is lifted; threads None keeps the server's default. command, when given, is
    another program to run instead (the ceiling), which names its port the same way."""

    def __init__(self, program, database, log_path, threads, command=None):
        self.log_path = Path(log_path)
        self.log = open(self.log_path, "wb")
        if command is None:
            command = [str(program), "--listen", "127.0.0.1", "--port", "0", "--db", database,
                       "--rate-limit", "0", "--connections-per-address", "0"]
            if threads is not None:
                command += ["--threads", str(threads)]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.port = self._wait_for_port()

    def _wait_for_port(self):
        # The first log line names the port: "... listening on http://127.0.0.1:PORT/ ...".
        deadline = time.monotonic() + START_TIMEOUT_S
        while time.monotonic() < deadline:
            text = self.log_path.read_text(errors="replace")
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", text)
            if found:
                return int(found.group(1))
            if self.process.poll() is not None:
                raise Failure(f"sorakey-server ended with {self.process.returncode}:\n{text[-2000:]}")
            time.sleep(0.02)
        self.kill()
        raise Failure("sorakey-server did not name its port within "
                      f"{START_TIMEOUT_S} s; its log is {self.log_path}")

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def stop(self):
        """SIGTERM, as a service manager stops it; returns its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                self.kill()
                raise Failure(f"sorakey-server did not stop within {STOP_TIMEOUT_S} s of SIGTERM")
        self.log.close()
        return self.process.returncode

    def kill(self):
        """SIGKILL: the server gets no chance to finish anything."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def run_wrk(url, targets, report, threads, connections, seconds, answered=None, timeout_s=5):
    """Runs wrk with registrations.lua and returns the figures of its report as a dict
    of numbers, with wrk's own output under "wrk_output"."""
    env = dict(os.environ, SORAKEY_TARGETS=str(targets), SORAKEY_WRK_THREADS=str(threads),
               SORAKEY_LOAD_REPORT=str(report))
    env.pop("SORAKEY_ANSWERED", None)
    if answered:
        env["SORAKEY_ANSWERED"] = str(answered)
    if shutil.which("wrk") is None:
        raise Failure("wrk is missing: `make deps` installs the Debian package wrk")
    finished = subprocess.run(
        ["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", f"--timeout={timeout_s}s", "--latency",
         "-s", str(WRK_SCRIPT), url],
        env=env, capture_output=True, text=True)
    if finished.returncode != 0 or not Path(report).exists():
        raise Failure(f"wrk failed ({finished.returncode}):\n{finished.stdout}{finished.stderr}")
    figures = {"wrk_output": finished.stdout}
    for line in Path(report).read_text().splitlines():
        key, value = line.split()
        figures[key] = float(value)
    return figures


def sqlite_count(path):
    """The registrations an SQLite file holds."""
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return db.execute("SELECT COUNT(*) FROM registrations").fetchone()[0]


def sqlite_integrity(path):
    """PRAGMA integrity_check of an SQLite file: "ok" when it is whole."""
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return "\n".join(row[0] for row in db.execute("PRAGMA integrity_check"))


def sqlite_names(path):
    """The set of nicknames that an SQLite file holds registrations of."""
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return {row[0] for row in db.execute("SELECT DISTINCT name FROM registrations")}


def remove_sqlite(path):
    """Removes an SQLite file with its log and shared-memory files."""
    for suffix in ("", "-wal", "-shm", "-journal"):
        Path(f"{path}{suffix}").unlink(missing_ok=True)


class PostgresCluster:
    """A PostgreSQL cluster of its own in a temporary folder, listening only on a Unix
    socket there, with PostgreSQL's default durability (fsync and synchronous_commit on).
    Under root it runs as the user postgres, since PostgreSQL refuses root."""

    PORT = 5432  # only names the socket file, which lies in the cluster's own folder

    def __init__(self):
        if not (POSTGRES_BIN / "initdb").exists():
            raise Failure(f"{POSTGRES_BIN}/initdb is missing: `make deps` installs the Debian package postgresql")
        self.folder = Path(tempfile.mkdtemp(prefix="sorakey-pg-"))
        self.data = self.folder / "data"
        self.account = pwd.getpwnam("postgres") if os.geteuid() == 0 else None
        if self.account:
            os.chown(self.folder, self.account.pw_uid, self.account.pw_gid)
        self.started = False
        try:
            self._run("initdb", f"--pgdata={self.data}", "--username=postgres", "--auth=trust",
                      "--encoding=UTF8", "--locale=C", "--no-sync", "--no-instructions")
            self._run("pg_ctl", "--pgdata", str(self.data), "--wait", "--log", str(self.folder / "server.log"),
                      "-o", f"-k {self.folder} -p {self.PORT} -c listen_addresses=''", "start")
            self.started = True
        except Failure:
            self.close()
            raise

    def _preexec(self):
        if self.account:
            os.setgroups([])
            os.setgid(self.account.pw_gid)
            os.setuid(self.account.pw_uid)

    def _run(self, program, *arguments):
        finished = subprocess.run([str(POSTGRES_BIN / program), *arguments], cwd=self.folder,
                                  preexec_fn=self._preexec, capture_output=True, text=True)
        if finished.returncode != 0:
            raise Failure(f"{program} failed:\n{finished.stdout}{finished.stderr}")
        return finished.stdout

    @property
    def url(self):
        """The server's --db address of the database postgres."""
        host = urllib.parse.quote(str(self.folder), safe="")
        return f"postgresql:///postgres?host={host}&port={self.PORT}&user=postgres"

    def query(self, sql):
        """The one value that a query gives, as text."""
        return self._run("psql", "--host", str(self.folder), "--port", str(self.PORT), "--username", "postgres",
                         "--no-align", "--tuples-only", "--command", sql, "postgres").strip()

    def count(self):
        return int(self.query("SELECT COUNT(*) FROM registrations"))

    def close(self):
        if self.started:
            self._run("pg_ctl", "--pgdata", str(self.data), "--wait", "--mode", "fast", "stop")
            self.started = False
        shutil.rmtree(self.folder, ignore_errors=True)
