#!/usr/bin/env python3
"""The Debian packages of `make package`: sorakey (the game) and sorakey-server.

    package_test.py build    --cpack CPACK --config CPackConfig.cmake --out DIR
    package_test.py contents --debs DIR --changelog packaging/debian/changelog
    package_test.py install  --debs DIR --sample-result sorakey_sample_result

build    makes both packages with cpack into DIR, as `make package` does into build/.
contents reads them with dpkg-deb: their fields, files, modes, conffiles, maintainer
         scripts and the service unit; runs the packaged server with the packaged
         options; and runs lintian, which must report no error and no warning.
install  (root only; otherwise it is skipped with 77) installs both packages with dpkg
         into a throwaway copy of this machine: an overlay of its root filesystem on a
         tmpfs, in a mount namespace of its own, so that nothing of the machine changes.
         There it checks the service's user and folder, runs the service's command as
         its user with the options of /etc/default/sorakey-server, registers a result,
         and then removes and purges both packages.
"""

import argparse
import gzip
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.error
import urllib.request
from pathlib import Path

SKIPPED = 77
WAIT_SECONDS = 30

GAME = "sorakey"
SERVER = "sorakey-server"
SERVICE_USER = "sorakey-server"
STATE_DIR = "/var/lib/sorakey-server"
DEFAULTS = "/etc/default/sorakey-server"
UNIT = "/lib/systemd/system/sorakey-server.service"

# What each package must hold: its control fields, the packages it must depend on, its
# files with their modes (a link with its target), and its control files.
EXPECTED = {
    GAME: {
        "fields": {"Package": GAME, "Source": GAME, "Section": "games", "Architecture": None},
        "depends": ["timgm6mb-soundfont", "fonts-ipafont-gothic", "qt6-translations-l10n", "libqt6svg6"],
        "files": {
            "/usr/lib/sorakey/sorakey": "-rwxr-xr-x",
            "/usr/lib/sorakey/data/normal.txt": "-rw-r--r--",
            "/usr/lib/sorakey/data/5thSunshine.mid": "-rw-r--r--",
            "/usr/lib/sorakey/installed": "-rw-r--r--",
            "/usr/games/sorakey": "-> ../lib/sorakey/sorakey",
            "/usr/share/applications/sorakey.desktop": "-rw-r--r--",
            "/usr/share/icons/hicolor/scalable/apps/sorakey.svg": "-rw-r--r--",
            "/usr/share/man/man6/sorakey.6.gz": "-rw-r--r--",
            "/usr/share/doc/sorakey/copyright": "-rw-r--r--",
            "/usr/share/doc/sorakey/changelog.Debian.gz": "-rw-r--r--",
        },
        "control": {"control", "md5sums"},
        "conffiles": [],
    },
    SERVER: {
        "fields": {"Package": SERVER, "Source": GAME, "Section": "games", "Architecture": None},
        "depends": ["adduser", "libsqlite3-0", "libpq5"],
        "files": {
            "/usr/sbin/sorakey-server": "-rwxr-xr-x",
            UNIT: "-rw-r--r--",
            DEFAULTS: "-rw-r--r--",
            "/usr/share/man/man8/sorakey-server.8.gz": "-rw-r--r--",
            "/usr/share/doc/sorakey-server/copyright": "-rw-r--r--",
            "/usr/share/doc/sorakey-server/changelog.Debian.gz": "-rw-r--r--",
        },
        "control": {"control", "md5sums", "conffiles", "postinst", "prerm", "postrm"},
        "conffiles": [DEFAULTS],
    },
}

# The service's settings that must hold: who it runs as, where its state is, how it
# restarts, and the hardening.
UNIT_SETTINGS = {
    "User": SERVICE_USER,
    "Group": SERVICE_USER,
    "EnvironmentFile": DEFAULTS,
    "StateDirectory": "sorakey-server",
    "WorkingDirectory": STATE_DIR,
    "Restart": "on-failure",
    "NoNewPrivileges": "yes",
    "ProtectSystem": "strict",
    "ProtectHome": "yes",
    "PrivateTmp": "yes",
    "PrivateDevices": "yes",
    "CapabilityBoundingSet": "",
    "WantedBy": "multi-user.target",
}


class Failures:
    """Collects what is wrong, so that one run names every fault."""

    def __init__(self):
        self.items = []

    def check(self, condition, what):
        if not condition:
            self.items.append(what)
            print("FAIL: " + what, flush=True)
        return condition

    def equal(self, actual, expected, what):
        return self.check(actual == expected, f"{what}: {actual!r}, expected {expected!r}")

    def finish(self):
        if self.items:
            print(f"{len(self.items)} check(s) failed", flush=True)
            return 1
        print("all checks passed", flush=True)
        return 0


def run(command, **options):
    options.setdefault("check", True)
    options.setdefault("capture_output", True)
    return subprocess.run(command, **options)


def package_files(debs):
    """The .deb of each package in the folder."""
    found = {}
    for name in (GAME, SERVER):
        matches = sorted(Path(debs).glob(f"{name}_*.deb"))
        if len(matches) != 1:
            raise SystemExit(f"expected one {name}_*.deb in {debs}, found {[str(m) for m in matches]}")
        found[name] = matches[0]
    return found


# --- build ---

def build(arguments):
    out = Path(arguments.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    result = run([arguments.cpack, "--config", arguments.config, "-G", "DEB", "-B", str(out)], check=False)
    sys.stdout.write(result.stdout.decode(errors="replace"))
    sys.stderr.write(result.stderr.decode(errors="replace"))
    if result.returncode != 0:
        return result.returncode
    package_files(out)
    return 0


# --- contents ---

def control_fields(deb):
    fields = {}
    key = None
    for line in run(["dpkg-deb", "-f", str(deb)]).stdout.decode().splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def listing(deb):
    """Path -> (mode text, owner, link target) from dpkg-deb -c."""
    entries = {}
    for line in run(["dpkg-deb", "-c", str(deb)]).stdout.decode().splitlines():
        mode, owner, _size, _date, _time, rest = line.split(None, 5)
        path, _, target = rest.partition(" -> ")
        entries[path.lstrip(".").rstrip("/") or "/"] = (mode, owner, target)
    return entries


def unit_settings(text):
    """Key -> last value of a systemd unit file (continuation lines are not used here)."""
    settings = {}
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(("#", ";", "[")):
            continue
        key, _, value = line.partition("=")
        settings[key.strip()] = value.strip()
    return settings


def environment_file(text):
    """The assignments of a systemd EnvironmentFile (shell-style quotes)."""
    values = {}
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(("#", ";")):
            continue
        key, _, value = line.partition("=")
        words = shlex.split(value)
        values[key.strip()] = " ".join(words)
    return values


def service_command(unit_text, defaults_text):
    """The service's command line as systemd makes it: $NAME is split into words."""
    settings = unit_settings(unit_text)
    values = environment_file(defaults_text)
    argv = []
    for word in settings["ExecStart"].split():
        if word.startswith("$"):
            argv.extend(values.get(word[1:].strip("{}"), "").split())
        else:
            argv.append(word)
    return argv


def check_contents(deb, name, root, failures):
    expected = EXPECTED[name]
    fields = control_fields(deb)
    for key, value in expected["fields"].items():
        if value is None:
            failures.check(fields.get(key), f"{name}: control field {key} is missing")
        else:
            failures.equal(fields.get(key), value, f"{name}: {key}")
    depends = [item.split()[0] for item in fields.get("Depends", "").split(",") if item.strip()]
    for needed in expected["depends"]:
        failures.check(needed in depends, f"{name}: Depends lacks {needed}: {fields.get('Depends')}")
    failures.check(fields.get("Description", "").count("\n") >= 2, f"{name}: the description has no long part")

    entries = listing(deb)
    for path, mode in expected["files"].items():
        if not failures.check(path in entries, f"{name}: {path} is not in the package"):
            continue
        actual_mode, owner, target = entries[path]
        failures.equal(owner, "root/root", f"{name}: owner of {path}")
        if mode.startswith("-> "):
            failures.equal(target, mode[3:], f"{name}: the link {path}")
        else:
            failures.equal(actual_mode, mode, f"{name}: mode of {path}")
    for path, (mode, owner, _target) in entries.items():
        if mode.startswith("d"):
            failures.equal(mode, "drwxr-xr-x", f"{name}: mode of the folder {path}")
        failures.equal(owner, "root/root", f"{name}: owner of {path}")

    control = root / "control"
    run(["dpkg-deb", "-e", str(deb), str(control)])
    present = {item.name for item in control.iterdir()}
    failures.equal(present, expected["control"], f"{name}: control files")
    conffiles = (control / "conffiles").read_text().split() if (control / "conffiles").exists() else []
    failures.equal(conffiles, expected["conffiles"], f"{name}: conffiles")
    for script in ("postinst", "prerm", "postrm"):
        if (control / script).exists():
            failures.equal(oct((control / script).stat().st_mode & 0o777), "0o755", f"{name}: mode of {script}")
            failures.equal(run(["sh", "-n", str(control / script)], check=False).returncode, 0,
                           f"{name}: {script} is a valid shell script")

    files = root / "files"
    run(["dpkg-deb", "-x", str(deb), str(files)])
    # md5sums names every file (the conffiles may be left out), each with its sum.
    listed = {}
    for line in (control / "md5sums").read_text().splitlines():
        digest, path = line.split(None, 1)
        listed["/" + path] = digest
    regular = {path for path, (mode, _o, _t) in entries.items() if mode.startswith("-")}
    failures.check(regular - set(conffiles) <= set(listed) <= regular,
                   f"{name}: md5sums names {sorted(listed)}, the files are {sorted(regular)}")
    for path, digest in listed.items():
        actual = run(["md5sum", str(files / path.lstrip("/"))]).stdout.decode().split()[0]
        failures.equal(actual, digest, f"{name}: md5sum of {path}")

    # The changelog's newest entry is this version of this source package.
    changelog = files / f"usr/share/doc/{name}/changelog.Debian.gz"
    if changelog.exists():
        first = gzip.decompress(changelog.read_bytes()).decode().splitlines()[0]
        failures.check(first.startswith(f"{GAME} ({fields.get('Version')}) "),
                       f"{name}: the changelog begins with {first!r}, not version {fields.get('Version')}")
    copyright_file = files / f"usr/share/doc/{name}/copyright"
    if copyright_file.exists():
        failures.check(copyright_file.read_text().startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
            f"{name}: the copyright file is not in the machine-readable format")
    for page in (p for p in expected["files"] if "/man/" in p):
        rendered = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(files / page.lstrip("/"))],
                       check=False, env={**os.environ, "LC_ALL": "C.UTF-8", "MANROFFSEQ": "", "MANWIDTH": "80"})
        failures.check(rendered.returncode == 0 and not rendered.stderr,
                       f"{name}: {page} renders with warnings: {rendered.stderr.decode(errors='replace')}")
    return control, files


def check_server_package(control, files, failures):
    """The service, its options, its user: they must fit together."""
    unit_text = (files / UNIT.lstrip("/")).read_text()
    settings = unit_settings(unit_text)
    for key, value in UNIT_SETTINGS.items():
        failures.equal(settings.get(key), value, f"{UNIT}: {key}")
    defaults_text = (files / DEFAULTS.lstrip("/")).read_text()
    argv = service_command(unit_text, defaults_text)
    failures.equal(argv[0], "/usr/sbin/sorakey-server", "the service's program")
    failures.check("--db" in argv and argv[argv.index("--db") + 1].startswith(STATE_DIR + "/"),
                   f"the service's database is not in {STATE_DIR}: {argv}")

    postinst = (control / "postinst").read_text()
    failures.check(re.search(rf"adduser --system\b.*\n?.*--home \"?\$state\"?", postinst)
                   and f"user={SERVICE_USER}\n" in postinst and f"state={STATE_DIR}\n" in postinst,
                   "the postinst does not make the system user with its home in the state folder")
    postrm = (control / "postrm").read_text()
    failures.check(re.search(r'"\$1" = purge', postrm) and "deluser --system" in postrm
                   and 'rm -rf "$state"' in postrm,
                   "the postrm does not remove the state folder and the user on purge")

    # The packaged program takes the packaged options (with a database and a port of this
    # test's own) and serves.
    with tempfile.TemporaryDirectory() as folder:
        program = files / argv[0].lstrip("/")
        options = argv[1:] + ["--db", os.path.join(folder, "ranking.db"), "--port", "0"]
        server = subprocess.Popen([str(program), *options], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        line = server.stderr.readline().decode(errors="replace")
        if failures.check("listening on http://127.0.0.1:" in line, f"the packaged server with {options} said: {line}"):
            server.terminate()
            server.stderr.read()
            failures.equal(server.wait(timeout=WAIT_SECONDS), 0, "the packaged server's exit status on SIGTERM")
        else:
            server.kill()
            server.wait()


def contents(arguments):
    failures = Failures()
    debs = package_files(arguments.debs)
    versions = {name: control_fields(deb).get("Version") for name, deb in debs.items()}
    failures.equal(versions[SERVER], versions[GAME], "the two packages' versions")
    top = Path(arguments.changelog).read_text().splitlines()[0]
    failures.check(top.startswith(f"{GAME} ({versions[GAME]}) "),
                   f"packaging/debian/changelog begins with {top!r}, not the package's version {versions[GAME]}")
    with tempfile.TemporaryDirectory() as folder:
        for name, deb in debs.items():
            root = Path(folder) / name
            root.mkdir()
            control, files = check_contents(deb, name, root, failures)
            if name == SERVER and (files / UNIT.lstrip("/")).exists():
                check_server_package(control, files, failures)

    lint = run(["lintian", "--fail-on", "error,warning", "--display-level", ">=info",
                *map(str, debs.values())], check=False)
    report = lint.stdout.decode(errors="replace")
    print("lintian:\n" + (report or "(nothing to report)\n"), flush=True)
    failures.check(lint.returncode == 0, "lintian reports errors or warnings (above)")
    return failures.finish()


# --- install ---

def install(arguments):
    """Runs the rest in a mount namespace of its own, where the throwaway root is built."""
    if os.geteuid() != 0:
        print("not root: the packages are not installed (the contents test still checks them)")
        return SKIPPED
    probe = run(["unshare", "--mount", "true"], check=False) if shutil.which("unshare") else None
    if probe is None or probe.returncode != 0:
        said = probe.stderr.decode(errors="replace").strip() if probe else "no unshare"
        print(f"no mount namespace here ({said}): the packages are not installed")
        return SKIPPED
    debs = package_files(arguments.debs)
    base = tempfile.mkdtemp(prefix="sorakey-package-test-")
    try:
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "--",
                               sys.executable, __file__, "install-inside", "--base", base,
                               "--game", str(debs[GAME]), "--server", str(debs[SERVER]),
                               "--sample-result", arguments.sample_result]).returncode
    finally:
        os.rmdir(base)


class Throwaway:
    """An overlay of this machine's root filesystem, written to a tmpfs: what dpkg changes
    in it is gone when the mount namespace ends."""

    def __init__(self, base):
        self.base = Path(base)
        self.root = self.base / "root"

    def mount(self):
        run(["mount", "-t", "tmpfs", "-o", "mode=0755", "throwaway", str(self.base)])
        for name in ("upper", "work", "root"):
            (self.base / name).mkdir()
        run(["mount", "-t", "overlay", "overlay", "-o",
             f"lowerdir=/,upperdir={self.base}/upper,workdir={self.base}/work", str(self.root)])
        run(["mount", "-t", "proc", "proc", str(self.root / "proc")])
        run(["mount", "--rbind", "/dev", str(self.root / "dev")])
        # An empty /run: no systemd runs in here, so the maintainer scripts leave systemd alone.
        for folder in ("run", "tmp"):
            run(["mount", "-t", "tmpfs", "-o", "mode=1777" if folder == "tmp" else "mode=0755", folder,
                 str(self.root / folder)])

    def __call__(self, *command, check=True):
        result = run(["chroot", str(self.root), *command], check=False,
                     env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
                          "DEBIAN_FRONTEND": "noninteractive"})
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n"
                                 + result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace"))
        return result

    def path(self, inside):
        return self.root / inside.lstrip("/")

    def owner(self, inside):
        return self("stat", "-c", "%U:%G %a", inside).stdout.decode().strip()

    def installed(self, package):
        status = self("dpkg-query", "-W", "-f", "${db:Status-Status}", package, check=False)
        return status.stdout.decode().strip() if status.returncode == 0 else "unknown"


def serve_and_register(root, sample_result, failures):
    """The service's command, run as the service's user in its working folder, takes a
    registration from the game and lists it."""
    unit_text = root.path(UNIT).read_text()
    settings = unit_settings(unit_text)
    argv = service_command(unit_text, root.path(DEFAULTS).read_text())
    # A port of its own instead of the fixed one, which another test may be using.
    argv += ["--port", "0"]
    command = ["chroot", str(root.root), "setpriv", f"--reuid={settings['User']}", f"--regid={settings['Group']}",
               "--init-groups", "--no-new-privs", "sh", "-c", 'cd "$1" && shift && exec "$@"', "sh",
               settings["WorkingDirectory"], *argv]
    print("running: " + " ".join(command[2:]), flush=True)
    server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    line = server.stderr.readline().decode(errors="replace")
    match = re.search(r"listening on (http://127\.0\.0\.1:\d+)/", line)
    if not failures.check(match, f"the service's command did not listen: {line}"):
        server.kill()
        server.wait()
        return
    threading.Thread(target=server.stderr.read, daemon=True).start()
    base = match.group(1)

    sample = json.loads(run([sample_result, "packagetest", "normal", "900", "4", "18000", "pkg"]).stdout)

    def get(target):
        try:
            with urllib.request.urlopen(base + target, timeout=WAIT_SECONDS) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    status, _body = get(sample["target"])
    failures.equal(status, 200, "the status of the game's registration")
    status, body = get("/ranking?course=normal&all=1")
    failures.check(status == 200 and b"packagetest" in body, "the ranking does not list the registered result")
    database = STATE_DIR + "/ranking.db"
    failures.check(root.path(database).exists(), f"no database at {database}")
    if root.path(database).exists():
        failures.check(root.owner(database).startswith(f"{SERVICE_USER}:{SERVICE_USER} "),
                       f"the database belongs to {root.owner(database)}")
    server.terminate()
    failures.equal(server.wait(timeout=WAIT_SECONDS), 0, "the server's exit status on SIGTERM")


def install_inside(arguments):
    failures = Failures()
    root = Throwaway(arguments.base)
    try:
        root.mount()
    except subprocess.CalledProcessError as error:
        print(f"no throwaway root here ({' '.join(error.cmd)}: {error.stderr.decode(errors='replace').strip()}); "
              "the packages are not installed")
        return SKIPPED

    # A machine that has the packages already starts from without them.
    for package in (SERVER, GAME):
        if root.installed(package) != "not-installed" and root.installed(package) != "unknown":
            root("dpkg", "--purge", package)
    for deb in (arguments.game, arguments.server):
        shutil.copy(deb, root.path("/tmp"))
    root("dpkg", "-i", "/tmp/" + Path(arguments.game).name, "/tmp/" + Path(arguments.server).name)
    for package in (GAME, SERVER):
        failures.equal(root.installed(package), "installed", f"{package} after dpkg -i")

    # The service's system user, with its home in the state folder and no login.
    entry = root("getent", "passwd", SERVICE_USER, check=False).stdout.decode().strip().split(":")
    if failures.check(len(entry) == 7, f"no user {SERVICE_USER} after the install"):
        failures.check(int(entry[2]) < 1000, f"{SERVICE_USER} is not a system user: uid {entry[2]}")
        failures.equal(entry[5], STATE_DIR, f"the home of {SERVICE_USER}")
        failures.check(entry[6].endswith("nologin") or entry[6] == "/bin/false",
                       f"{SERVICE_USER} may log in: {entry[6]}")
    failures.equal(root.owner(STATE_DIR), f"{SERVICE_USER}:{SERVICE_USER} 750", f"owner and mode of {STATE_DIR}")
    conffiles = root("dpkg-query", "-W", "-f", "${Conffiles}", SERVER).stdout.decode()
    failures.check(DEFAULTS in conffiles, f"dpkg does not keep {DEFAULTS} as a conffile: {conffiles!r}")
    for page in (["6", "sorakey"], ["8", "sorakey-server"]):
        failures.check(root("man", "-w", *page, check=False).returncode == 0, f"man {' '.join(page)} is not found")
    for program in ("/usr/lib/sorakey/sorakey", "/usr/sbin/sorakey-server"):
        libraries = root("ldd", program).stdout.decode()
        failures.check("not found" not in libraries, f"{program} lacks libraries:\n{libraries}")
    failures.check(os.path.realpath(root.path("/usr/games/sorakey")).endswith("/usr/lib/sorakey/sorakey"),
                   "/usr/games/sorakey does not lead to the program")
    if shutil.which("systemd-analyze"):
        verify = root("systemd-analyze", "verify", UNIT, check=False)
        said = (verify.stdout + verify.stderr).decode(errors="replace").strip()
        failures.check(verify.returncode == 0 and not said, f"systemd-analyze verify {UNIT}: {said}")

    serve_and_register(root, arguments.sample_result, failures)

    # Removed: the programs go, the options, the database and the user stay.
    root("dpkg", "--remove", GAME, SERVER)
    for path in ("/usr/sbin/sorakey-server", "/usr/lib/sorakey/sorakey", UNIT):
        failures.check(not root.path(path).exists(), f"{path} is still there after dpkg --remove")
    for path in (DEFAULTS, STATE_DIR + "/ranking.db"):
        failures.check(root.path(path).exists(), f"{path} is gone after dpkg --remove")
    failures.check(root("getent", "passwd", SERVICE_USER, check=False).returncode == 0,
                   f"the user {SERVICE_USER} is gone after dpkg --remove")

    # Purged: nothing is left.
    root("dpkg", "--purge", GAME, SERVER)
    for path in (DEFAULTS, STATE_DIR, "/usr/share/doc/sorakey-server", "/usr/share/doc/sorakey"):
        failures.check(not root.path(path).exists(), f"{path} is still there after dpkg --purge")
    for database in ("passwd", "group"):
        failures.check(root("getent", database, SERVICE_USER, check=False).returncode != 0,
                       f"{SERVICE_USER} is still in {database} after dpkg --purge")
    for package in (GAME, SERVER):
        failures.check(root.installed(package) in ("not-installed", "unknown"),
                       f"{package} after dpkg --purge: {root.installed(package)}")
    return failures.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    build_command = commands.add_parser("build")
    build_command.add_argument("--cpack", required=True)
    build_command.add_argument("--config", required=True)
    build_command.add_argument("--out", required=True)
    contents_command = commands.add_parser("contents")
    contents_command.add_argument("--debs", required=True)
    contents_command.add_argument("--changelog", required=True)
    install_command = commands.add_parser("install")
    install_command.add_argument("--debs", required=True)
    install_command.add_argument("--sample-result", required=True)
    inside = commands.add_parser("install-inside")
    inside.add_argument("--base", required=True)
    inside.add_argument("--game", required=True)
    inside.add_argument("--server", required=True)
    inside.add_argument("--sample-result", required=True)
    arguments = parser.parse_args()
    return {"build": build, "contents": contents, "install": install,
            "install-inside": install_inside}[arguments.command](arguments)


if __name__ == "__main__":
    sys.exit(main())
