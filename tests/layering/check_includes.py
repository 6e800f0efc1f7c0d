#!/usr/bin/env python3
"""Checks the project's own #include lines against the layering of its libraries.

Dependencies point downwards only: app/ and cli/ on top; the subsystems (core, image, explore,
convert, vdrive, shell) and their ui/ folders in the middle; platform/, res/ and host/ below. Qt
is included only in app/, the ui/ folders, components/ and res/ui/. Tests, fuzz targets and
benchmarks may include anything and are not checked.

Usage: check_includes.py SOURCE_DIR. Prints every include that breaks the table and exits 1 if
there is one.
"""

import os
import re
import sys

# What each library may include besides itself: the one table of the layering.
BOTTOM = {"platform", "res", "host"}
ALLOWED = {
    "platform": set(),
    "res": set(),
    "host": {"platform", "res"},
    "core": BOTTOM,
    "image": BOTTOM | {"core"},
    "explore": BOTTOM | {"core", "image"},
    "convert": BOTTOM | {"core", "image"},
    "vdrive": BOTTOM | {"core", "image"},
    "shell": BOTTOM | {"core"},
    # The windows' shared pieces: pictures, then the components every dialog is made of.
    "res/ui": BOTTOM,
    # The job dialogs' shared pieces stop their worker through the core's pause gate.
    "components": BOTTOM | {"res/ui", "core"},
}
UI_BASE = BOTTOM | {"res/ui", "components"}
ALLOWED.update({
    # A subsystem's dialogs see their subsystem and what it sees. The new disc dialog lists the
    # image types, so core/ui sits above image.
    "core/ui": UI_BASE | {"core", "image"},
    "image/ui": UI_BASE | ALLOWED["image"] | {"image"},
    "explore/ui": UI_BASE | ALLOWED["explore"] | {"explore"},
    "convert/ui": UI_BASE | ALLOWED["convert"] | {"convert"},
    "vdrive/ui": UI_BASE | ALLOWED["vdrive"] | {"vdrive"},
})
MIDDLE = {"core", "image", "explore", "convert", "vdrive", "shell"}
ALLOWED["cli"] = BOTTOM | MIDDLE
ALLOWED["app"] = set(ALLOWED) - {"app", "cli"}

QT_ALLOWED = {"app", "components", "res/ui"} | {name for name in ALLOWED if name.endswith("/ui")}

# Longest folder first, so that core/ui/X.h belongs to core/ui and not to core.
LIBRARIES = sorted(ALLOWED, key=len, reverse=True)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/|q[a-z]+\.h$)")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def library_of(path):
    for library in LIBRARIES:
        if path == library or path.startswith(library + "/"):
            return library
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = []
    checked = 0
    for top in sorted({library.split("/")[0] for library in ALLOWED}):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                library = library_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    text = source.read()
                checked += 1
                for match in INCLUDE.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    header = match.group(2)
                    if QT_HEADER.match(header) and library not in QT_ALLOWED:
                        problems.append(f"{path}:{line}: {library} includes Qt ({header})")
                    target = library_of(header) if match.group(1) == '"' else None
                    if target is not None and target != library and target not in ALLOWED[library]:
                        problems.append(f"{path}:{line}: {library} may not include {target} ({header})")
    for problem in problems:
        print(problem)
    if checked == 0:
        print(f"no sources found below {root}")
        return 1
    print(f"{checked} files checked, {len(problems)} includes against the layering")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
