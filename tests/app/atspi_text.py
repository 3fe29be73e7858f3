#!/usr/bin/python3
"""Whether a running application shows a text, read as a screen reader reads it.

Usage: atspi_text.py <pid> <text>
Looks through the accessible objects of the process with that pid on the
accessibility bus of the session bus in DBUS_SESSION_BUS_ADDRESS and exits 0
when the name or description of one of them contains the text, 1 when none
does (the names seen are printed), 77 when pyatspi is not installed.
"""

import sys


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def main():
    try:
        import pyatspi
    except ImportError:
        return 77
    pid, text = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    names = []
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for node in walk(app):
            name, description = node.name or "", node.description or ""
            if text in name or text in description:
                print(repr(name), repr(description))
                return 0
            if name:
                names.append(name)
    print("not shown; names:", names[:200])
    return 1


if __name__ == "__main__":
    sys.exit(main())
