#!/usr/bin/env python3
# Records what kitty shows for byte streams whose terminal narrows and
# widens, into tests/fixtures/terminal/kitty-reflow.json, which the reflow
# table of TerminalScreenTest compares the screen with. The test needs
# neither kitty nor X; run this again only to record anew:
#
#   python3 tests/terminal/record_kitty_reflow.py [part of a case's name ...]
#
# (with names, only the cases they match are recorded anew).
#
# It starts its own Xvfb and, for each case, a kitty of the case's size
# (`kitty --config NONE`, remote control on a private socket) running a small
# program that writes what it is told to its raw terminal. After each step
# (bytes written, or the window resized to a width in cells) it takes
# `kitty @ get-text --extent all`: scrollback and screen, a line break after
# each line as kitty joins wrapped rows.
#
# A case may say where the screen deliberately shows other lines than kitty
# ("ours", with the reason in "why"); the test takes those instead.
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
FIXTURE = HERE.parent / "fixtures" / "terminal" / "kitty-reflow.json"

ESC = "\x1b"
CSI = ESC + "["


def top_frame(width, uptime):
    """A screen as top draws it on the main screen: home, each line cut to
    the width and ended by an erase and a line feed, the rest erased."""
    lines = [
        f"top - 10:{uptime:02d}:01 up 3 days,  2 users,  load average: 1.32, 1.10",
        "Tasks: 177 total,   1 running, 176 sleeping,   0 stopped,   0 zombie",
        "%Cpu(s):  3.1 us,  1.0 sy,  0.0 ni, 95.7 id,  0.1 wa,  0.0 hi",
        "MiB Mem :  15876.4 total,   8123.9 free,   3562.2 used",
        "",
        "    PID USER      PR  NI    VIRT    RES  %CPU COMMAND",
        "      1 root      20   0  168064  13120   0.0 systemd",
        "      2 root",
    ]
    return CSI + "H" + "".join(line[:width] + CSI + "K\r\n" for line in lines[:-1]) + lines[-1][:width] + CSI + "J"


CASES = [
    {
        "name": "rows rewritten from the cursor's home over a wrapped line",
        "rows": 12, "columns": 40,
        "steps": [
            ("feed", CSI + "2J" + CSI + "H" + "x" * 300 + "\r\n"),
            ("feed", CSI + "HAAA" + CSI + "K\r\nBBB" + CSI + "K\r\nCCC" + CSI + "K\r\nDDD" + CSI + "K\r\n$ "),
            ("columns", 20), ("columns", 60), ("columns", 40),
        ],
    },
    {
        "name": "rows rewritten from the cursor's home after the wrapped line scrolled",
        "rows": 6, "columns": 20,
        "steps": [
            ("feed", "x" * 130 + "\r\n"),
            ("feed", CSI + "HAAA" + CSI + "K\r\nBBB" + CSI + "K\r\n$ "),
            ("columns", 10), ("columns", 30), ("columns", 20),
        ],
        "why": "The row the cursor went home to was written anew from its start: it no longer continues the "
               "scrollback's last row, which kitty joins to it.",
    },
    {
        "name": "a progress bar rewritten in place after a wrapped line",
        "rows": 8, "columns": 20,
        "steps": [
            ("feed", "compiling crate-with-a-long-name v1.0.0\r\n"),
            ("feed", "[#     ]  10%" + "\r[###   ]  50%" + CSI + "K" + "\r[######] 100%" + CSI + "K\r\n$ "),
            ("columns", 10), ("columns", 30), ("columns", 20),
        ],
    },
    {
        "name": "a progress bar longer than the row, rewritten from the cursor's row",
        "rows": 8, "columns": 20,
        "steps": [
            ("feed", "$ get\r\n[##        ] 20% file.tar"),
            ("feed", "\r[####      ] 40% file.tar"),
            ("columns", 30), ("columns", 20),
        ],
    },
    {
        "name": "a progress bar redrawn for a narrower window",
        "rows": 8, "columns": 40,
        "steps": [
            ("feed", "$ build\r\n[=====>      ] 50% building crate"),
            ("columns", 20),
            ("feed", "\r" + CSI + "K[==>  ] 60% build"),
            ("columns", 40),
        ],
    },
    {
        "name": "a line of exactly the width followed by CR LF",
        "rows": 6, "columns": 10,
        "steps": [
            ("feed", "0123456789\r\nabc\r\nABCDEFGHIJ\r\n0123456789ABCDE\r\n$ "),
            ("columns", 5), ("columns", 20), ("columns", 10),
        ],
    },
    {
        "name": "erasing from column 0, the middle and the end of rows written anew",
        "rows": 8, "columns": 10,
        "steps": [
            ("feed", "x" * 45 + "\r\n"),
            ("feed", CSI + "H" + CSI + "K\r\nmid" + CSI + "K\r\n0123456789" + CSI + "K\r\n$ "),
            ("columns", 5), ("columns", 20), ("columns", 10),
        ],
    },
    {
        "name": "erasing the end of a row another row continues",
        "rows": 10, "columns": 10,
        "steps": [
            ("feed", "first line and more\r\nsecond line, long too\r\nthird one, longer still\r\n$ "),
            ("feed", CSI + "1;1H" + CSI + "K" + CSI + "3;6H" + CSI + "K" + CSI + "6;10H" + CSI + "K" + CSI + "9;3H"),
            ("columns", 20), ("columns", 10),
        ],
        "why": "A row erased up to the margin no longer reaches it, so the row below no longer continues it; "
               "kitty joins the erased cells to the next row as blanks.",
    },
    {
        "name": "erasing a row that continues another, then writing it",
        "rows": 6, "columns": 10,
        "steps": [
            ("feed", "0123456789ABCDE\r" + CSI + "Knew"),
            ("feed", "\r\n0123456789ABCDE" + CSI + "D" + CSI + "K\r\n" + "0123456789ABCDE" + CSI + "2K\r\n$ "),
            ("columns", 5), ("columns", 20), ("columns", 10),
        ],
    },
    {
        "name": "a shell's line edited across the margin",
        "rows": 6, "columns": 20,
        "steps": [
            # What bash's line editor sends when the typed line reaches the
            # margin, and when the last character is taken back and typed again.
            ("feed", "$ echo abcdefghijklm \rn"),
            ("feed", "\r" + CSI + "Kn"),
            ("columns", 10), ("columns", 30), ("columns", 20),
        ],
    },
    {
        "name": "a top-like screen drawn again after each width change",
        "rows": 8, "columns": 40,
        "steps": [
            ("feed", "$ top\r\n" + CSI + "H" + CSI + "2J" + top_frame(40, 1)),
            ("columns", 20),
            ("feed", top_frame(20, 2)),
            ("columns", 40),
            ("feed", top_frame(40, 3)),
        ],
    },
    {
        "name": "wide characters at the margin",
        "rows": 6, "columns": 10,
        "steps": [
            ("feed", "abcdefghi日本語\r\nabcdefgh日本\r\n日本語日本語日本\r\n$ "),
            ("columns", 5), ("columns", 7), ("columns", 20), ("columns", 10),
        ],
        "why": "The blank a wide character leaves at the margin is no character of the line; kitty turns it "
               "into a space at some widths as it lays the rows out again.",
    },
    {
        "name": "automatic wrapping off",
        "rows": 6, "columns": 10,
        "steps": [
            ("feed", CSI + "?7l0123456789ABCDEF\r\nshort\r\n" + CSI + "?7h0123456789ABCDEF\r\n" + CSI + "?7l$ 23456789AB"),
            ("columns", 20),
            ("feed", "Z"),
            ("columns", 5), ("columns", 20),
        ],
    },
    {
        "name": "origin mode of the alternate screen ends with it",
        "rows": 6, "columns": 20,
        "steps": [
            ("feed", "one\r\ntwo, three and four\r\n$ "),
            ("feed", CSI + "?1049h" + CSI + "3;5r" + CSI + "?6h" + CSI + "Halt" + CSI + "?1049l"),
            ("feed", CSI + "1;4Hx" + CSI + "3;3H"),
            ("feed", CSI + "?1049h" + CSI + "2;4r" + CSI + "?6h" + CSI + "Halt"),
            ("columns", 10),
            ("feed", CSI + "?1049l" + "y"),
            ("columns", 20),
        ],
    },
    {
        "name": "clear empties the scrollback",
        "rows": 4, "columns": 10,
        "steps": [
            ("feed", "".join(f"secret {i} and more\r\n" for i in range(12)) + "$ clear\r\n"),
            ("feed", CSI + "H" + CSI + "2J" + CSI + "3J$ "),
            ("columns", 5), ("columns", 20),
        ],
    },
]

CHILD = r"""
import os, sys, tty
tty.setraw(0)
commands = open(sys.argv[1], 'rb', buffering=0)
acks = open(sys.argv[2], 'wb', buffering=0)
def read(n):
    data = b''
    while len(data) < n:
        part = commands.read(n - len(data))
        if not part:
            sys.exit(0)
        data += part
    return data
while True:
    os.write(1, read(int(read(8))) + b'\x1b[6n')
    reply = b''
    while not reply.endswith(b'R'):
        reply += os.read(0, 1)
    acks.write(b'k')
"""


def normalized(text):
    lines = [line.rstrip(" ") for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


class Kitty:
    """One kitty window of a case, driven through its remote control."""

    def __init__(self, folder, rows, columns):
        self.rows = rows
        self.socket = "unix:" + str(folder / "kitty.sock")
        commands, acks = folder / "commands", folder / "acks"
        for fifo in (commands, acks):
            if fifo.exists():
                fifo.unlink()
            os.mkfifo(fifo)
        (folder / "child.py").write_text(CHILD)
        self.process = subprocess.Popen(
            ["kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on", self.socket,
             "-o", f"initial_window_width={columns}c", "-o", f"initial_window_height={rows}c",
             "-o", "remember_window_size=no", "-o", "scrollback_lines=2000",
             sys.executable, str(folder / "child.py"), str(commands), str(acks)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.commands = open(commands, "wb", buffering=0)
        self.acks = open(acks, "rb", buffering=0)
        self.wait_for_size(columns)

    def remote(self, *arguments):
        return subprocess.run(["kitty", "@", "--to", self.socket, *arguments], capture_output=True,
                              check=True).stdout

    def size(self):
        window = json.loads(self.remote("ls"))[0]["tabs"][0]["windows"][0]
        return window["columns"], window["lines"]

    def wait_for_size(self, columns):
        for _ in range(200):
            try:
                if self.size() == (columns, self.rows):
                    return
            except subprocess.CalledProcessError:
                pass
            time.sleep(0.05)
        raise RuntimeError(f"kitty did not reach {columns}x{self.rows}")

    def feed(self, text):
        data = text.encode()
        self.commands.write(b"%08d" % len(data) + data)
        # The child answers once kitty has answered its position query,
        # which it does after everything written before it.
        if self.acks.read(1) != b"k":
            raise RuntimeError("the program in kitty stopped")

    def resize(self, columns):
        self.remote("resize-os-window", "--width", str(columns), "--height", str(self.rows), "--unit", "cells")
        self.wait_for_size(columns)

    def text(self):
        return normalized(self.remote("get-text", "--extent", "all").decode())

    def close(self):
        self.process.terminate()
        self.process.wait()


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "3000x2000x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            os.environ["DISPLAY"] = ":" + numbers.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


def record(case, folder):
    kitty = Kitty(folder, case["rows"], case["columns"])
    try:
        texts = []
        for kind, value in case["steps"]:
            if kind == "feed":
                kitty.feed(value)
            else:
                kitty.resize(value)
            texts.append(kitty.text())
        return texts
    finally:
        kitty.close()


def main():
    if not shutil.which("kitty") or not shutil.which("Xvfb"):
        sys.exit("kitty and Xvfb are needed to record")
    version = subprocess.run(["kitty", "--version"], capture_output=True, text=True).stdout.strip()
    old = {}
    if FIXTURE.exists():
        old = {case["name"]: case for case in json.loads(FIXTURE.read_text())["cases"]}
    wanted = sys.argv[1:]
    display = Xvfb()
    cases = []
    try:
        with tempfile.TemporaryDirectory() as temporary:
            for case in CASES:
                if wanted and case["name"] in old and not any(part in case["name"] for part in wanted):
                    cases.append(old[case["name"]])
                    continue
                print(case["name"], file=sys.stderr)
                entry = {
                    "name": case["name"], "rows": case["rows"], "columns": case["columns"],
                    "steps": [{kind: value} for kind, value in case["steps"]],
                    "kitty": record(case, pathlib.Path(temporary)),
                }
                if "why" in case:
                    # The screen's own lines are kept from the last
                    # recording: they are checked by hand, not recorded (a
                    # new case starts from kitty's and fails until they are).
                    entry["why"] = case["why"]
                    entry["ours"] = old.get(case["name"], {}).get("ours", entry["kitty"])
                cases.append(entry)
    finally:
        display.close()
    FIXTURE.parent.mkdir(parents=True, exist_ok=True)
    FIXTURE.write_text(json.dumps({"recordedWith": version, "command": "python3 tests/terminal/record_kitty_reflow.py",
                                   "cases": cases}, ensure_ascii=False, indent=1) + "\n")


if __name__ == "__main__":
    main()
