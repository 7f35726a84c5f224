#!/usr/bin/env python3
"""Reads the compiled help file back with an independent CHM reader
(extract_chmLib, Debian package libchm-bin) and checks what a viewer needs
from it: the contents, the index and the default topic named in its system
file and stored, every page they refer to stored as an HTML page (with an
extension the viewer takes for HTML) and every anchor they refer to
present in its page.

Usage: CheckHelpFile.py HELP_FILE EXTRACT_CHMLIB
Exits 77 (skipped) when the reader is not installed.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77
# Records of the system file: contents file, index file, default topic.
CONTENTS, INDEX, DEFAULT_TOPIC = 0, 1, 2
# A viewer takes a page's content type from its extension: xchm on Debian
# 12 (wxWidgets 3.2 with the shared MIME database) takes ".htm" for XHTML
# and shows such pages as source; ".html" it renders.
PAGE_EXTENSION = ".html"
LOCAL = re.compile(r'<param name="Local" value="([^"]*)">', re.IGNORECASE)
HREF = re.compile(r'href="([^"#:]+)(?:#[^"]*)?"', re.IGNORECASE)


def system_records(data):
    """The records of the #SYSTEM file: code -> text."""
    records = {}
    offset = 4  # the file's version
    while offset + 4 <= len(data):
        code, length = struct.unpack_from("<HH", data, offset)
        value = data[offset + 4 : offset + 4 + length]
        records[code] = value.split(b"\0", 1)[0].decode("latin-1")
        offset += 4 + length
    return records


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as stored:
        return stored.read().decode("utf-8")


def check(folder):
    """The faults found in the extracted archive."""
    faults = []
    system = system_records(open(os.path.join(folder, "#SYSTEM"), "rb").read())
    names = {}
    for code, what in ((CONTENTS, "contents"), (INDEX, "index"), (DEFAULT_TOPIC, "default topic")):
        name = system.get(code, "")
        if not name:
            faults.append("the system file names no %s" % what)
        elif not os.path.isfile(os.path.join(folder, name)):
            faults.append("the %s %s is not stored" % (what, name))
        else:
            names[what] = name
    if len(names) < 3:
        return faults

    pages = {names["default topic"]: "the default topic"}
    anchors = []
    for what in ("contents", "index"):
        targets = LOCAL.findall(read(folder, names[what]))
        if not targets:
            faults.append("the %s %s refers to no page" % (what, names[what]))
        for target in targets:
            page, _, anchor = target.partition("#")
            pages.setdefault(page, "the " + what)
            if anchor:
                anchors.append((page, anchor, what))

    for page, source in sorted(pages.items()):
        if not page.endswith(PAGE_EXTENSION):
            faults.append("%s, named by %s, is not stored as *%s" % (page, source, PAGE_EXTENSION))
        if not os.path.isfile(os.path.join(folder, page)):
            faults.append("%s, named by %s, is not stored" % (page, source))
            continue
        text = read(folder, page)
        if not re.match(r"\s*(<!DOCTYPE HTML|<html)", text, re.IGNORECASE):
            faults.append("%s is not an HTML page" % page)
        for link in HREF.findall(text):
            if not os.path.isfile(os.path.join(folder, link)):
                faults.append("%s links to %s, which is not stored" % (page, link))
    for page, anchor, what in anchors:
        path = os.path.join(folder, page)
        if os.path.isfile(path) and ('<a name="%s">' % anchor) not in read(folder, page):
            faults.append("%s#%s, named by the %s, has no such anchor" % (page, anchor, what))
    return faults


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    help_file, reader = argv[1], argv[2]
    if not reader or not os.access(reader, os.X_OK):
        print("no CHM reader (extract_chmLib, package libchm-bin): skipped")
        return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([reader, help_file, folder], check=True, stdout=subprocess.DEVNULL)
        faults = check(folder)
    for fault in faults:
        print("FAULT: " + fault)
    print("%s: %s" % (help_file, "%d faults" % len(faults) if faults else "contents, index and pages as a viewer needs them"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
