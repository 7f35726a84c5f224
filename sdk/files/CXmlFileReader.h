#pragma once

#include <QXmlStreamReader>

namespace lucor {

// Base of the library's XML file readers. A file is outside input: a document
// type that declares entities is refused, since expanding them would let a
// small file take any amount of memory.
class CXmlFileReader : public QXmlStreamReader
{
protected:
    // Reads up to the first element; false when there is none or the prolog is refused.
    bool ReadRootElement();
    // Reads what follows the root element, so that trailing garbage is an error.
    void ReadToEnd();
};

} // namespace lucor
