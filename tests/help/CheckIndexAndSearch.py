#!/usr/bin/env python3
"""Reads the compiled help file with a CHM reader that is not ours
(python3-chm, over CHMLIB) and checks its Index and its Search tab as a
viewer shows them:

- the index names exactly the header's exported functions, each once, each
  pointing at its own anchor. A file with a binary keyword index is shown
  from that one (xchm reads its listing blocks one after the other until a
  block says it is the last), otherwise from the index sitemap;
- a search for any word of the pages finds exactly the pages that hold it:
  with partial matches, the pages that hold a word beginning with it; for
  whole words (xchm's default), the pages that hold the word itself. That
  one is checked for words with letters and in no page title: chmcmd
  stores a title's words apart from the body's, and a whole-word search
  stops at the first of the two, the title's.

Usage: CheckIndexAndSearch.py HELP_FILE HEADER
Exits 77 (skipped) when python3-chm is not installed.
"""

import collections
import html
import re
import struct
import sys

SKIPPED = 77
try:
    from chm import chm, chmlib
except ImportError:
    chm = None

KEYWORDS = "/$WWKeywordLinks/BTree"
# The keyword tree: a 76-byte header, then blocks of 2048 bytes; a listing
# block starts with free space, entry count, previous and next block.
TREE_HEADER, BLOCK, LISTING_HEADER = 76, 2048, 12
NAME = re.compile(r'<param name="Name" value="([^"]*)">', re.IGNORECASE)
LOCAL = re.compile(r'<param name="Local" value="([^"]*)">', re.IGNORECASE)
WORD = re.compile(r"[A-Za-z0-9]+(?:\.[0-9]+)*")
NUMBER = re.compile(r"[0-9.]+")


def exported_functions(header):
    """The lucor_ functions the header exports, in its order."""
    text = re.sub(r"/\*.*?\*/", " ", header, flags=re.DOTALL)
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))
    return re.findall(r"\bLUCOR_EXPORT\b[^;]*?\b(lucor_\w+)\s*\(", text)


def stored(help_file, path):
    result, unit = chmlib.chm_resolve_object(help_file.file, path.encode())
    if result != chmlib.CHM_RESOLVE_SUCCESS:
        return None
    size, data = help_file.RetrieveObject(unit)
    return data[:size]


def binary_keywords(tree):
    """The keywords of a binary index, read as xchm reads them."""
    names = []
    offset = TREE_HEADER
    while offset + LISTING_HEADER <= len(tree):
        free, _, _, following = struct.unpack_from("<HHii", tree, offset)
        end = offset + BLOCK - free
        at = offset + LISTING_HEADER
        while at < end:
            stop = at
            while tree[stop : stop + 2] != b"\0\0":
                stop += 2
            names.append(tree[at:stop].decode("utf-16-le"))
            see_also, = struct.unpack_from("<H", tree, stop + 2)
            pairs, = struct.unpack_from("<I", tree, stop + 2 + 12)
            at = stop + 2 + 16
            if see_also:
                while tree[at : at + 2] != b"\0\0":
                    at += 2
                at += 2
            else:
                at += 4 * pairs
            at += 8
        offset += BLOCK
        if following == -1:
            break
    return names


def shown_index(help_file):
    """The names of the Index tab and, for a sitemap, where each points."""
    tree = stored(help_file, KEYWORDS)
    if tree is not None:
        return "binary keyword index", binary_keywords(tree), {}
    sitemap = stored(help_file, help_file.index.decode()).decode("utf-8")
    names = [html.unescape(n) for n in NAME.findall(sitemap)]
    return "index sitemap", names, dict(zip(names, LOCAL.findall(sitemap)))


def words_of(text):
    return {w.lower() for w in WORD.findall(html.unescape(re.sub(r"<[^>]*>", " ", text)))}


def page_words(help_file, page):
    """The words of a page's visible text and those of its title."""
    text = stored(help_file, "/" + page).decode("utf-8")
    title = re.search(r"(?is)<title>(.*?)</title>", text)
    text = re.sub(r"(?is)<style.*?</style>", " ", text)
    return words_of(text), words_of(title.group(1) if title else "")


def search(help_file, word, whole):
    result = help_file.Search(word.encode(), 1 if whole else 0, 0)
    return {url.decode() for url in result[1].values()} if result else set()


def check(help_file, functions):
    faults = []
    source, names, targets = shown_index(help_file)
    counts = collections.Counter(names)
    for name in sorted(set(names) - set(functions)):
        faults.append("the %s lists %s, which the header does not export" % (source, name))
    for name in functions:
        if counts[name] != 1:
            faults.append("the %s lists %s %d times" % (source, name, counts[name]))
    for name, target in targets.items():
        page, _, anchor = target.partition("#")
        if anchor != name or ('<a name="%s">' % name) not in stored(help_file, "/" + page).decode("utf-8"):
            faults.append("the %s sends %s to %s, which is not its anchor" % (source, name, target))

    if not help_file.IsSearchable():
        return faults + ["the file has no full-text index: a search finds nothing"]
    contents = stored(help_file, help_file.topics.decode()).decode("utf-8")
    pages = sorted({target.partition("#")[0] for target in LOCAL.findall(contents)})
    words, titles = {}, set()
    for page in pages:
        words[page], title = page_words(help_file, page)
        titles |= title
    for word in sorted(set().union(*words.values())):
        cases = [("partial", False, {p for p, held in words.items() if any(w.startswith(word) for w in held)})]
        if word not in titles and not NUMBER.fullmatch(word):
            cases.append(("whole-word", True, {p for p, held in words.items() if word in held}))
        for kind, whole, holding in cases:
            found = search(help_file, word, whole)
            if found != holding:
                faults.append("a %s search for %r finds %s; the pages that hold it: %s"
                              % (kind, word, sorted(found) or "nothing", sorted(holding)))
    return faults


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    if chm is None:
        print("no CHM reader for Python (python3-chm): skipped")
        return SKIPPED
    with open(argv[2], encoding="utf-8") as header:
        functions = exported_functions(header.read())
    help_file = chm.CHMFile()
    if not help_file.LoadCHM(argv[1]):
        print("FAULT: %s does not open" % argv[1])
        return 1
    faults = check(help_file, functions)
    for fault in faults[:40]:
        print("FAULT: " + fault)
    if len(faults) > 40:
        print("... and %d faults more" % (len(faults) - 40))
    print("%s: %s" % (argv[1], "%d faults" % len(faults) if faults else
                      "the index names the %d exported functions once each; searches find their pages" % len(functions)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
