#!/usr/bin/env python3
"""Fails when a German text of the code has no finished English translation.

Runs lupdate over the sources into a temporary file (texts passed to
`localized` and those marked with QT_TR_NOOP), then looks each source text up
in the translation file. Contexts are ignored: every text is looked up in the
one context of the application. The failure lists the missing texts, so they
can be added in one go.
"""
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
    if missing:
        print(f"{len(missing)} texts of the code have no finished English translation in {ts_file.name}:")
        for text in missing:
            print("  " + text)
        return 1
    print(f"{len(found)} texts, each with its English translation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
