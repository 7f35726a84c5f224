#!/usr/bin/env python3
"""Writes the LucorSDK API reference as HTML pages with a compiled-help
project around them (LucorSDK_API.hhp, its contents and its index), taken
from the public header: its opening comment, its sections ("/* ---- Name
---- */") and every declaration with the comments before and beside it.

Usage: make-api-reference.py LucorSDK.h OUTPUT_FOLDER
"""

import html
import os
import re
import sys

TITLE = "LucorSDK API Reference"
PROJECT = "LucorSDK_API"
# Macros of the header that say nothing to a reader of the reference.
NOISE = re.compile(r"\b(LUCOR_EXPORT|LUCOR_CALL)\b\s*")
FUNCTION = re.compile(r"\b(lucor_\w+)\s*\(")
# A section's comment opens with its title between dashes; it may go on
# past the title line.
SECTION = re.compile(r"^/\*\s*----\s*(.*?)\s*----")
# Pages end in ".html": viewers take a page's content type from its
# extension, and xchm on Debian 12 takes ".htm" for XHTML, which it shows as
# source instead of rendering it.
PAGE = "%s.html"
HOME = PAGE % "index"
# Preprocessor lines that belong to the header's machinery, not its content.
# A heading inside a comment: words in capitals ("TEXTS AND ARRAYS").
HEADING = re.compile(r"^[A-Z][A-Z0-9]*(?:[ -][A-Z0-9]+)*$")
MACHINERY = re.compile(r"^#\s*(if|ifdef|ifndef|else|elif|endif|include|define\s+(LUCOR_CALL|LUCOR_EXPORT|LUCOR_LUCORSDK_H))\b")


class Declaration:
    def __init__(self, raw_lines):
        # A braced declaration keeps its inner comments; others give theirs
        # as notes beside the code.
        if any("{" in line for line in raw_lines):
            self.code, self.notes = "\n".join(raw_lines), []
        else:
            parts = [split_trailing_comment(line) for line in raw_lines]
            self.code = "\n".join(code for code, _ in parts)
            self.notes = [note for _, note in parts if note]
        match = FUNCTION.search(self.code)
        self.name = match.group(1) if match else None


class Group:
    """Declarations that stand together under one comment."""

    def __init__(self, comment):
        self.comment = comment
        self.declarations = []


class Section:
    def __init__(self, title, note=""):
        self.title = title
        self.note = note
        self.groups = []

    @property
    def page(self):
        return PAGE % re.sub(r"[^A-Za-z0-9]+", "_", self.title).strip("_")

    @property
    def functions(self):
        return [d.name for g in self.groups for d in g.declarations if d.name]


def comment_text(block):
    """The words of a /* */ comment, its leading stars dropped."""
    inner = block.strip()
    inner = inner[2:] if inner.startswith("/*") else inner
    inner = inner[:-2] if inner.endswith("*/") else inner
    lines = [re.sub(r"^\s*\*\s?", "", line).rstrip() for line in inner.splitlines()]
    return "\n".join(lines).strip()


def split_trailing_comment(line):
    """A code line and the comment that ends it, if any."""
    match = re.search(r"/\*(.*?)\*/\s*$", line)
    if not match:
        return line.rstrip(), ""
    return line[: match.start()].rstrip(), match.group(1).strip()


def statement_ends(raw_lines):
    code = "\n".join(split_trailing_comment(line)[0] for line in raw_lines)
    return code.count("{") <= code.count("}") and code.rstrip().endswith(";")


def parse(text):
    lines = text.splitlines()
    overview = ""
    index = 0
    if lines and lines[0].lstrip().startswith("/*"):
        block = []
        while index < len(lines):
            block.append(lines[index])
            index += 1
            if "*/" in block[-1]:
                break
        overview = comment_text("\n".join(block))

    sections = [Section("Types and constants")]
    group = None
    statement = []

    def add(raw_lines):
        nonlocal group
        if group is None:
            group = Group("")
            sections[-1].groups.append(group)
        group.declarations.append(Declaration(raw_lines))

    while index < len(lines):
        line = lines[index]
        index += 1
        stripped = line.strip()
        if statement:
            statement.append(line)
            if statement_ends(statement):
                add(statement)
                statement = []
            continue
        if not stripped:
            group = None
            continue
        marker = SECTION.match(stripped)
        if marker:
            block = [line]
            while "*/" not in block[-1] and index < len(lines):
                block.append(lines[index])
                index += 1
            title, _, note = marker.group(1).partition(":")
            rest = comment_text("\n".join(block)).partition("\n")[2]
            note = note.strip()
            note = note[:1].upper() + note[1:]
            sections.append(Section(title.strip(), "\n\n".join(t for t in (note, rest.strip()) if t)))
            group = None
            continue
        if stripped.startswith("} /* extern"):
            sections.append(Section("C++ hosts"))
            group = None
            continue
        if stripped.startswith("/*"):
            block = [line]
            while "*/" not in block[-1] and index < len(lines):
                block.append(lines[index])
                index += 1
            group = Group(comment_text("\n".join(block)))
            sections[-1].groups.append(group)
            continue
        if MACHINERY.match(stripped) or stripped in ('extern "C" {', "}"):
            group = None
            continue
        if stripped.startswith("#define") or statement_ends([line]):
            add([stripped if stripped.startswith("#define") else line])
            continue
        statement = [line]
    for section in sections:
        section.groups = [g for g in section.groups if g.declarations]
    return overview, [s for s in sections if s.groups]


def tidy(code):
    """A declaration with the export macros dropped and its lines joined."""
    code = NOISE.sub("", code)
    if "{" in code:
        return code
    return re.sub(r"\s+", " ", code).replace("( ", "(").strip()


def indent(line):
    return len(line) - len(line.lstrip())


def is_heading(lines, at):
    """A comment's heading: a line of capitals at the comment's margin, with
    its text indented below it ("LIFE CYCLE")."""
    line = lines[at]
    return (indent(line) == 0 and HEADING.match(line.strip()) is not None
            and at + 1 < len(lines) and indent(lines[at + 1]) > 0)


def prose(text):
    """A comment as HTML, keeping the structure its author gave it by layout:
    blank lines part paragraphs, capital lines at the margin are headings,
    "- " lines and lines indented below a paragraph are list items (their
    continuation lines indented further), and the rest runs together."""
    out = []
    for chunk in re.split(r"\n\s*\n", text):
        lines = [line.rstrip() for line in chunk.splitlines() if line.strip()]
        blocks = []  # [kind, words]: "h", "p", or "li"
        base = item = None
        for at, line in enumerate(lines):
            words, depth = line.strip(), indent(line)
            if is_heading(lines, at):
                blocks.append(["h", words])
                base = item = None
            elif words.startswith("- ") and (item is None or depth <= item):
                blocks.append(["li", words[2:]])
                base = depth if base is None else base
                item = depth
            elif base is None or depth <= base:
                if base is None or blocks[-1][0] != "p" or item is not None:
                    blocks.append(["p", words])
                else:
                    blocks[-1][1] += " " + words
                base, item = depth, None
            elif item is not None and depth > item:
                blocks[-1][1] += " " + words
            else:
                blocks.append(["li", words])
                item = depth
        listing = False
        for kind, words in blocks:
            if listing != (kind == "li"):
                out.append("<ul>\n" if not listing else "</ul>\n")
                listing = not listing
            tag = {"h": "h3", "p": "p", "li": "li"}[kind]
            out.append("<%s>%s</%s>\n" % (tag, html.escape(words), tag))
        if listing:
            out.append("</ul>\n")
    return "".join(out)


def page(title, body):
    return (
        '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n'
        "<html><head>\n"
        '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\n'
        "<title>%s</title>\n"
        "<style>pre { background: #f2f2f2; padding: 4px; } h4 { margin-bottom: 2px; }</style>\n"
        "</head><body>\n%s</body></html>\n" % (html.escape(title), body)
    )


def section_page(section):
    body = ["<h2>%s</h2>\n" % html.escape(section.title)]
    if section.note:
        body.append(prose(section.note))
    for group in section.groups:
        # The names come first, so that the comment reads as theirs rather
        # than as the end of the group above.
        names = [d.name for d in group.declarations if d.name]
        if names:
            body.append("<h4>%s</h4>\n" % ", ".join('<a name="%s">%s</a>' % (n, n) for n in names))
        if group.comment:
            body.append(prose(group.comment))
        for declaration in group.declarations:
            body.append("<pre>%s</pre>\n" % html.escape(tidy(declaration.code)))
            if declaration.notes:
                body.append(prose("\n\n".join(n[:1].upper() + n[1:] + "." for n in declaration.notes)))
        body.append("<hr>\n")
    return page(section.title, "".join(body))


def index_page(overview, sections):
    body = ["<h2>%s</h2>\n" % html.escape(TITLE), prose(overview), "<h3>Contents</h3>\n<ul>\n"]
    for section in sections:
        count = len(section.functions)
        suffix = " (%d function%s)" % (count, "" if count == 1 else "s") if count else ""
        body.append('<li><a href="%s">%s</a>%s</li>\n' % (section.page, html.escape(section.title), suffix))
    body.append("</ul>\n")
    return page(TITLE, "".join(body))


def sitemap_item(name, local):
    return (
        '<LI><OBJECT type="text/sitemap"><param name="Name" value="%s"><param name="Local" value="%s"></OBJECT>\n'
        % (html.escape(name), local)
    )


def sitemap(items):
    return (
        '<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML><HEAD></HEAD><BODY>\n'
        '<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>\n'
        "<UL>\n%s</UL>\n</BODY></HTML>\n" % "".join(items)
    )


def contents(sections):
    items = [sitemap_item("Overview", HOME)]
    for section in sections:
        items.append(sitemap_item(section.title, section.page))
        names = section.functions
        if names:
            items.append("<UL>\n%s</UL>\n" % "".join(sitemap_item(n, "%s#%s" % (section.page, n)) for n in names))
    return sitemap(items)


def keyword_index(sections):
    entries = sorted((name, s.page) for s in sections for name in s.functions)
    return sitemap(sitemap_item(name, "%s#%s" % (page_name, name)) for name, page_name in entries)


def project(pages):
    # No binary index: chmcmd chains the blocks of its keyword tree wrongly
    # (no listing block says it is the last), so a viewer that follows them
    # reads the tree's index block as keywords too and lists their names
    # without their first two letters; viewers read the index sitemap instead.
    # The full-text index is what the Search tab looks words up in.
    return (
        "[OPTIONS]\n"
        "Compatibility=1.1 or later\n"
        "Compiled file=%s.chm\n"
        "Contents file=toc.hhc\n"
        "Index file=index.hhk\n"
        "Binary Index=No\n"
        "Full-text search=Yes\n"
        "Default topic=%s\n"
        "Display compile progress=No\n"
        "Language=0x409 English (United States)\n"
        "Title=%s\n"
        "\n[FILES]\n%s\n" % (PROJECT, HOME, TITLE, "\n".join(pages))
    )


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    header, folder = argv[1], argv[2]
    with open(header, encoding="utf-8") as source:
        overview, sections = parse(source.read())
    functions = sum(len(s.functions) for s in sections)
    if not functions:
        sys.stderr.write("%s: no exported function found in %s\n" % (argv[0], header))
        return 1
    os.makedirs(folder, exist_ok=True)
    files = {HOME: index_page(overview, sections), "toc.hhc": contents(sections),
             "index.hhk": keyword_index(sections)}
    for section in sections:
        files[section.page] = section_page(section)
    files[PROJECT + ".hhp"] = project([HOME] + [s.page for s in sections])
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    print("API reference: %d functions in %d sections" % (functions, len(sections)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
