#!/usr/bin/env python3
"""Makes the API reference from a small header in the public header's style
and from the public header itself, and checks that the comments keep their
layout on the pages (headings as headings, list items as list items,
paragraphs as paragraphs) and that the contents count functions in good
English.

Usage: CheckReferenceLayout.py MAKE_API_REFERENCE HEADER
"""

import html
import os
import re
import subprocess
import sys
import tempfile

SAMPLE = """/*
 * Sample - a header in the style of the public one.
 *
 * FIRST HEADING
 *   A paragraph that runs
 *   over two lines.
 *
 * SECOND-HEADING
 *   Before the list.
 *   - an item that goes on
 *     below itself;
 *   - a second item.
 *   After the list.
 *
 *   - a list of its own,
 *     after a blank line;
 *   - its second item.
 */
#define LUCOR_CALL
#define LUCOR_EXPORT

/* ---- One ---- */
LUCOR_EXPORT void LUCOR_CALL lucor_One(void);

/* ---- Two ---- */

/* Keys of the set:
 *   "A": the first;
 *     required.
 *   "B": the second.
 * Then prose again. */
LUCOR_EXPORT void LUCOR_CALL lucor_ITwo_A(void);
LUCOR_EXPORT void LUCOR_CALL lucor_ITwo_B(void);
"""

SAMPLE_OVERVIEW = (
    "<p>Sample - a header in the style of the public one.</p>\n"
    "<h3>FIRST HEADING</h3>\n"
    "<p>A paragraph that runs over two lines.</p>\n"
    "<h3>SECOND-HEADING</h3>\n"
    "<p>Before the list.</p>\n"
    "<ul>\n<li>an item that goes on below itself;</li>\n<li>a second item.</li>\n</ul>\n"
    "<p>After the list.</p>\n"
    "<ul>\n<li>a list of its own, after a blank line;</li>\n<li>its second item.</li>\n</ul>\n"
)
SAMPLE_KEYS = (
    "<p>Keys of the set:</p>\n"
    "<ul>\n<li>&quot;A&quot;: the first; required.</li>\n<li>&quot;B&quot;: the second.</li>\n</ul>\n"
    "<p>Then prose again.</p>\n"
)
SAMPLE_CONTENTS = ['<a href="One.html">One</a> (1 function)</li>', '<a href="Two.html">Two</a> (2 functions)</li>']


def make(generator, header_text, folder):
    header = os.path.join(folder, "header.h")
    with open(header, "w", encoding="utf-8") as out:
        out.write(header_text)
    subprocess.run([sys.executable, generator, header, folder], check=True, stdout=subprocess.DEVNULL)

    def page(name):
        with open(os.path.join(folder, name), encoding="utf-8") as stored:
            return stored.read()

    return page


def sample_faults(generator):
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        page = make(generator, SAMPLE, folder)
        for text, where in ((SAMPLE_OVERVIEW, "index.html"), (SAMPLE_KEYS, "Two.html")):
            if text not in page(where):
                faults.append("sample header: %s does not hold\n%s" % (where, text))
        faults += ["sample header: the contents lack " + item for item in SAMPLE_CONTENTS
                   if item not in page("index.html")]
    return faults


def header_faults(generator, header):
    """Every heading and list item of the header's opening comment keeps its
    kind on the overview page."""
    with open(header, encoding="utf-8") as source:
        text = source.read()
    opening = text[: text.index("*/")].splitlines()
    lines = [re.sub(r"^\s*/?\*\s?", "", line) for line in opening]
    headings = [l for l in lines if re.fullmatch(r"[A-Z][A-Z0-9 -]*[A-Z0-9]", l)]
    items = [l.strip()[2:] for l in lines if l.strip().startswith("- ")]
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        overview = make(generator, text, folder)("index.html")
    for heading in headings:
        if "<h3>%s</h3>" % heading not in overview:
            faults.append("the overview does not show %s as a heading" % heading)
    for item in items:
        if "<li>" + html.escape(item) not in overview:
            faults.append("the overview does not show the item %r as a list item" % item)
    if not headings:
        faults.append("the header's opening comment has no heading")
    return faults


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    faults = sample_faults(argv[1]) + header_faults(argv[1], argv[2])
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
