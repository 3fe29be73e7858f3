#!/usr/bin/env python3
"""Fails when a German text of the code has no finished English translation,
or the interface would show a text in the wrong language.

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

Texts with a count ("%n Treffer", marked with QT_TR_N_NOOP) need their forms
in both tables, the German one included: German is the source language, and
without its forms the interface shows "1 Sessions". A count written into a
text by hand ("%1 Sessions", "Session(s)") is refused, as is Qt's English
description of a failed network request (`errorString()` of a reply, curl's
`curl_easy_strerror`) shown to the user instead of our own words for it, and
the system's description of a failed call (`strerror`, a file's
`errorString()`, an error code's `message()`) instead of ours
(platform/LocalizedSystemError).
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
    if message.get("numerus") == "yes":
        forms = [(form.text or "").strip() for form in translation.iter("numerusform")]
        return len(forms) == 2 and all(forms)
    return bool((translation.text or "").strip())


def counted_forms(ts_file):
    """The texts with a count that a table gives all their forms."""
    return {m.findtext("source") for m in ET.parse(ts_file).iter("message")
            if m.get("numerus") == "yes" and finished(m)}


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
# A count put in by hand before a word that changes with it.
HAND_COUNTED = re.compile(r"%(?:\d|lld) (?:[\w-]*-)?(?:Sessions?|Treffer|Prompts|Zeilen|Warnungen|Terminals|Prozesse)\b"
                          r"|\w\((?:s|e|n|en)\)")
# Qt's and curl's own English descriptions of a failed request.
RAW_NETWORK_ERROR = re.compile(r"[rR]eply\w*(?:\.|->)errorString\(\)|curl_easy_strerror")
NETWORK_WORDS_FILES = {"model/NetworkFailure.cpp"}
# The system's own description of a failed call.
RAW_SYSTEM_ERROR = re.compile(r"\bstrerror(?:desc_np)?\(|[fF]ile\w*(?:\.|->)errorString\(\)"
                              r"|fromStdString\([\w.()>-]*message\(\)\)|error\(\)\.message\(\)")
SYSTEM_WORDS_FILES = {
    "core/SystemErrorText.cpp",
    "platform/LocalizedSystemError.cpp",
    "model/SaveError.cpp",  # a code of another kind than the system's keeps its words
    "terminal/Pty.cpp",  # the child, between fork and exec, has only the words made before it for a rare reason
}


def unescape(text):
    return text.replace('\\n', "\n").replace('\\"', '"').replace("\\\\", "\\")


def interface_lines(sources, folders=None):
    """Each line of the interface's code that is not a comment or a log call;
    with `folders`, of the code in those folders instead."""
    for path in sorted(sources.rglob("*.cpp")) + sorted(sources.rglob("*.h")):
        relative = path.relative_to(sources).as_posix()
        if folders is not None:
            if relative.split("/")[0] not in folders:
                continue
        elif relative.split("/")[0] in NOT_SHOWN_FOLDERS or relative in NOT_SHOWN_FILES or "/luahost/" in relative:
            continue
        statement = ""
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            statement = line if STATEMENT_END.search(statement) or not statement else statement + "\n" + line
            if line.lstrip().startswith("//") or LOGGING.search(statement):
                continue
            yield relative, number, line.split(" // ")[0]


def unreachable_german(sources, known):
    """German literals of the interface that no translation can reach."""
    known_text = "\n".join(known)
    found = []
    for relative, number, line in interface_lines(sources):
        for match in LITERAL.finditer(line):
            text = unescape(match.group(1))
            if GERMAN.search(text) and text not in known_text:
                found.append(f"{relative}:{number}: {text}")
    return found


def raw_network_errors(sources):
    """Places that would show Qt's or curl's English text of a failed request."""
    return [f"{relative}:{number}: {line.strip()}" for relative, number, line in interface_lines(sources)
            if relative not in NETWORK_WORDS_FILES and RAW_NETWORK_ERROR.search(line)]


def raw_system_errors(sources):
    """Places that would show the system's English description of a failed call,
    in the interface or in what the command-line client says in German."""
    def raw(line):
        return any(not line[:m.start()].endswith("localizedSystemError(") for m in RAW_SYSTEM_ERROR.finditer(line))
    lines = list(interface_lines(sources)) + list(interface_lines(sources, {"core"}))
    return [f"{relative}:{number}: {line.strip()}" for relative, number, line in lines
            if relative not in SYSTEM_WORDS_FILES and raw(line)]


def hand_counted(messages):
    """Texts that put a count before its words without their plural forms."""
    return sorted(m.findtext("source") for m in messages
                  if m.get("numerus") != "yes" and HAND_COUNTED.search(m.findtext("source") or ""))


def main():
    lupdate, sources, ts_file = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    german_ts = Path(sys.argv[4]) if len(sys.argv) > 4 else None
    with tempfile.TemporaryDirectory() as folder:
        found_file = Path(folder) / "found.ts"
        run = subprocess.run([lupdate, "-silent", "-tr-function-alias", "tr+=localized", "-extensions", "cpp,h",
                              str(sources), "-ts", str(found_file)], capture_output=True, text=True)
        if run.returncode != 0 or not found_file.exists():
            print("lupdate failed:\n" + run.stdout + run.stderr)
            return 1
        found_messages = list(ET.parse(found_file).iter("message"))
        found = {m.findtext("source") for m in found_messages}
        counted = {m.findtext("source") for m in found_messages if m.get("numerus") == "yes"}
    if len(found) < 100:
        print(f"lupdate found only {len(found)} texts in {sources}; the search itself is broken")
        return 1
    translated = {m.findtext("source") for m in ET.parse(ts_file).iter("message") if finished(m)}
    missing = sorted(text for text in found if text not in translated)
    unreachable = unreachable_german(sources, found | translated)
    problems = [
        (f"texts of the code have no finished English translation in {ts_file.name}", missing),
        ("German texts of the interface do not go through the translation", unreachable),
        (f"texts with a count lack their English forms in {ts_file.name}", sorted(counted - counted_forms(ts_file))),
        ("texts put a count before words without their plural forms", hand_counted(found_messages)),
        ("places show the English text of a failed network request", raw_network_errors(sources)),
        ("places show the system's English text of a failed call", raw_system_errors(sources)),
    ]
    if german_ts:
        problems.append((f"texts with a count lack their German forms in {german_ts.name}",
                         sorted(counted - counted_forms(german_ts))))
    failed = False
    for title, texts in problems:
        if texts:
            failed = True
            print(f"{len(texts)} {title}:")
            for text in texts:
                print("  " + text)
    if failed:
        return 1
    print(f"{len(found)} texts, each with its English translation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
