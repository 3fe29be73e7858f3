#!/usr/bin/env python3
"""Fails when a German text of the code has no finished English translation.

Runs lupdate over the sources into a temporary file (texts passed to
`localized` and those marked with QT_TR_NOOP), then looks each source text up
in the translation file. Contexts are ignored: every text is looked up in the
one context of the application. The failure lists the missing texts, so they
can be added in one go.

It also reads the interface's own folders for German texts the translation
cannot reach: a literal with German letters (ä ö ü ß „ “) that is neither part
of a text lupdate sees nor a source text of the translation file, such as a
`std::expected` error text or a message put together at run time. Such a text
shows German in the English interface; it goes through `localized`. Log
messages stay German, as do the folders and files below whose texts only
reach the log or the command-line client.
"""
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def finished(message):
    translation = message.find("translation")
    if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete"):
        return False
    return bool((translation.text or "").strip()) or message.get("numerus") == "yes"


# Texts that never reach the interface: the command-line client answers in
# German, and these files only log or answer the client.
NOT_SHOWN_FOLDERS = {"core", "control"}
NOT_SHOWN_FILES = {
    "accounts/CachedUsage.cpp",  # a stored usage record that does not parse is dropped and logged
    "accounts/JsonFields.cpp",
    "accounts/UsageSample.cpp",
    "app/QuitController.cpp",  # the last unsaved changes, logged while quitting
    "sessions/ResumeObstacle.cpp",  # answers `quenmar resume`
    "statusbar/UpdateChecker.cpp",  # a bad manifest is logged
}
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
GERMAN = re.compile("[äöüÄÖÜß„“]")
LOGGING = re.compile(r"\bqC?(Debug|Info|Warning|Critical)\b|\bfprintf\b")
STATEMENT_END = re.compile(r"[;{}]\s*$")


def unescape(text):
    return text.replace('\\n', "\n").replace('\\"', '"').replace("\\\\", "\\")


def unreachable_german(sources, known):
    """German literals of the interface that no translation can reach."""
    known_text = "\n".join(known)
    found = []
    for path in sorted(sources.rglob("*.cpp")) + sorted(sources.rglob("*.h")):
        relative = path.relative_to(sources).as_posix()
        if relative.split("/")[0] in NOT_SHOWN_FOLDERS or relative in NOT_SHOWN_FILES or "/luahost/" in relative:
            continue
        statement = ""
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            statement = line if STATEMENT_END.search(statement) or not statement else statement + "\n" + line
            if line.lstrip().startswith("//") or LOGGING.search(statement):
                continue
            for match in LITERAL.finditer(line.split(" // ")[0]):
                text = unescape(match.group(1))
                if GERMAN.search(text) and text not in known_text:
                    found.append(f"{relative}:{number}: {text}")
    return found


def main():
    lupdate, sources, ts_file = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    with tempfile.TemporaryDirectory() as folder:
        found_file = Path(folder) / "found.ts"
        run = subprocess.run([lupdate, "-silent", "-tr-function-alias", "tr+=localized", "-extensions", "cpp,h",
                              str(sources), "-ts", str(found_file)], capture_output=True, text=True)
        if run.returncode != 0 or not found_file.exists():
            print("lupdate failed:\n" + run.stdout + run.stderr)
            return 1
        found = {m.findtext("source") for m in ET.parse(found_file).iter("message")}
    if len(found) < 100:
        print(f"lupdate found only {len(found)} texts in {sources}; the search itself is broken")
        return 1
    translated = {m.findtext("source") for m in ET.parse(ts_file).iter("message") if finished(m)}
    missing = sorted(text for text in found if text not in translated)
    unreachable = unreachable_german(sources, found | translated)
    if missing:
        print(f"{len(missing)} texts of the code have no finished English translation in {ts_file.name}:")
        for text in missing:
            print("  " + text)
    if unreachable:
        print(f"{len(unreachable)} German texts of the interface do not go through the translation:")
        for text in unreachable:
            print("  " + text)
    if missing or unreachable:
        return 1
    print(f"{len(found)} texts, each with its English translation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
