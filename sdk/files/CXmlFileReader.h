#pragma once

#include "files/XmlFileKind.h"

#include <QXmlStreamReader>

namespace lucor {

// Base of the library's XML file readers. A file is outside input: a document
// type that declares entities is refused, since expanding them would let a
// small file take any amount of memory.
class CXmlFileReader : public QXmlStreamReader
{
public:
    // Reads a whole document of the kind from an open device and takes
    // nothing from it: false, with the reason in errorString(), exactly where
    // a reader of that kind fails.
    bool Check(QIODevice* device, const XmlFileKind& kind);

protected:
    // Reads up to the root element; false, with the error raised, when there
    // is none, the prolog is refused or the root is not of the kind.
    bool ReadRoot(const XmlFileKind& kind);
    // Reads what follows the root element, so that trailing garbage is an error.
    void ReadToEnd();
    // Whether the document read without error. A file that failed to read
    // counts too, also where what it gave looked complete.
    bool ReadWhole();
};

} // namespace lucor
