#!/usr/bin/env python3
"""Makes the API reference from the public header and checks that every
section of the header has its own page in the contents, and that no
interface's function is on another interface's page.

Usage: CheckReferenceSections.py MAKE_API_REFERENCE HEADER
"""

import os
import re
import subprocess
import sys
import tempfile

# "/* ---- Title ---- */" or a section comment that goes on past its title.
MARKER = re.compile(r"^/\*\s*----\s*(.*?)\s*----")
FUNCTION = re.compile(r"\b(lucor_(I\w+?)_\w+)\s*\(")
TOC_ITEM = re.compile(r'<param name="Name" value="([^"]*)"><param name="Local" value="([^"]*)">')


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    generator, header = argv[1], argv[2]
    with open(header, encoding="utf-8") as source:
        text = source.read()
    markers = (MARKER.match(line.strip()) for line in text.splitlines())
    titles = [m.group(1).partition(":")[0].strip() for m in markers if m]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.executable, generator, header, folder], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(folder, "toc.hhc"), encoding="utf-8") as toc:
            items = TOC_ITEM.findall(toc.read())
    pages = {name: local for name, local in items if "#" not in local}
    faults = ["section %s has no page in the contents" % t for t in titles if t not in pages]
    for name, local in items:
        match = FUNCTION.match(name + "(")
        if not match or "#" not in local:
            continue
        # Another interface's page; a page of its own kind ("C++ hosts") may
        # gather functions of several interfaces.
        interface, page = match.group(2), local.split("#")[0]
        owner = [title for title, p in pages.items() if p == page]
        if interface in pages and page != pages[interface] and owner and owner[0].startswith("I"):
            faults.append("%s is on the page of %s, not on its own interface's" % (name, owner[0]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
