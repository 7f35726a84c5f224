#include "files/CXmlFileReader.h"

namespace lucor {

bool CXmlFileReader::ReadRootElement()
{
    while (!atEnd()) {
        readNext();
        if (isDTD() && !entityDeclarations().isEmpty()) {
            raiseError(QStringLiteral("The document type declares entities, which are not accepted."));
            return false;
        }
        if (isStartElement())
            return true;
    }
    return false;
}

void CXmlFileReader::ReadToEnd()
{
    while (!atEnd())
        readNext();
}

} // namespace lucor
