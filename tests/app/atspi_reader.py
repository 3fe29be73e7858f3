#!/usr/bin/python3
"""Reads the running application as a screen reader does, over AT-SPI.

Starts Quenmar on a display and a session bus of its own with Qt's
accessibility bridge on, one shell session whose shell writes a line and then
reports itself waiting, and checks through pyatspi that the tile's terminal
offers that line as text and that the session's row in the tree says
"wartet" in its description.

Usage: atspi_reader.py <folder of the quenmar binary>
Exits 77 (skipped) where Xvfb, the AT-SPI bus or pyatspi are not installed.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

from atspi_text import walk

SKIPPED = 77
LINE = "Bitte den Zugang pruefen"


def missing_tools():
    missing = []
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("python3-pyatspi")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi2-core")
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            missing.append(tool)
    return missing


def wait_for(what, check, limit=60.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def write(path, text, mode=0o600):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    os.chmod(path, mode)


def prepare_home(root, binaries):
    home = os.path.join(root, "home")
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local/state"),
        "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
        "PATH": binaries + ":/usr/bin:/bin",
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    # Asked with arguments (the login environment) it is a plain shell; as
    # the session's shell it writes a line and reports the session waiting.
    shell = os.path.join(root, "shell")
    write(shell, "#!/bin/sh\n"
                 "if [ $# -gt 0 ]; then exec /bin/sh \"$@\"; fi\n"
                 f"printf '%s\\n' '{LINE}'\n"
                 f"'{binaries}/quenmar' status waiting --waiting-for Bash\n"
                 "exec sleep 1000\n", 0o700)
    env["SHELL"] = shell
    data = os.path.join(env["XDG_DATA_HOME"], "de.ostrel.quenmar")
    write(os.path.join(data, "sessions.json"),
          f'[{{"id":"shell-1","cwd":"{home}","startedAt":1700000000,"sessionId":"","name":"Pruefung"}}]')
    config = os.path.join(env["XDG_CONFIG_HOME"], "de.ostrel.quenmar")
    write(os.path.join(config, "de.ostrel.quenmar.json"),
          '{"workspace.selected":["shell-1"],"helpShown":true,"ask.quit":false,"checkForUpdates":false}')
    return env


def application_of(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def terminal_text(pyatspi, app):
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_TERMINAL:
            text = node.queryText()
            content = text.getText(0, -1)
            if LINE in content:
                return node, content
    return None


def waiting_row(app):
    for node in walk(app):
        if node.name.startswith("Session ") and "wartet" in (node.description or ""):
            return node
    return None


def run(binaries):
    import pyatspi

    root = tempfile.mkdtemp(prefix="quenmar-atspi-")
    processes = []
    try:
        env = prepare_home(root, binaries)
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1600x1000x24"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        processes.append(xvfb)
        display = ":" + xvfb.stdout.readline().decode().strip()
        env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "LANG": "de_DE.UTF-8"})
        log = open(os.path.join(root, "app.log"), "w")
        app_process = subprocess.Popen([os.path.join(binaries, "quenmar")], env=env, stdout=log, stderr=log,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
        processes.append(app_process)

        app = wait_for("the application on the accessibility bus",
                       lambda: application_of(pyatspi, app_process.pid))
        terminal, content = wait_for("the terminal's text", lambda: terminal_text(pyatspi, app))
        print("terminal:", repr(terminal.name), repr(content.strip()))
        if not terminal.name:
            raise AssertionError("the terminal has no name")
        row = wait_for("a row saying wartet", lambda: waiting_row(app))
        print("row:", repr(row.name), repr(row.description))
        return 0
    except AssertionError as failure:
        print("FAILED:", failure)
        try:
            with open(os.path.join(root, "app.log")) as file:
                print(file.read()[-3000:])
        except OSError:
            pass
        return 1
    finally:
        for process in reversed(processes):
            try:
                os.killpg(process.pid, 9) if process is not processes[0] else process.kill()
            except (ProcessLookupError, PermissionError):
                pass
            process.wait()
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    missing = missing_tools()
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return SKIPPED
    # The accessibility bus and its registry start on demand on a private
    # session bus, so this run never reaches the desktop's screen reader.
    if os.environ.get("QUENMAR_ATSPI_PRIVATE_BUS") != "1":
        env = dict(os.environ, QUENMAR_ATSPI_PRIVATE_BUS="1")
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                               env=env)
    return run(os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
