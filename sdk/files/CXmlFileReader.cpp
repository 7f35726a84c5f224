/*
 * Checks that a device holds a whole XML document of one kind without taking anything from it.
 * Check binds the device, and ReadRoot scans the prolog up to the root. The root's body is then
 * skipped and ReadToEnd consumes the rest, so trailing content is parsed too. ReadWhole folds a
 * file device's own error into the result.
 */
#include "files/CXmlFileReader.h"

#include <QFileDevice>

namespace lucor {

bool CXmlFileReader::Check(QIODevice* device, const XmlFileKind& kind)
{
    setDevice(device);
    // When the root is refused, the error is already raised, so the skip is not done and ReadWhole
    // returns false.
    if (ReadRoot(kind)) {
        skipCurrentElement();
        ReadToEnd();
    }
    return ReadWhole();
}

bool CXmlFileReader::ReadRoot(const XmlFileKind& kind)
{
    while (!atEnd()) {
        readNext();
        // Refuses a DTD that declares any entity before the root is reached.
        if (isDTD() && !entityDeclarations().isEmpty()) {
            raiseError(QStringLiteral("The document type declares entities, which are not accepted."));
            return false;
        }
        if (isStartElement()) {
            // Name and version must match byte for byte: version "1.00" or a missing attribute
            // raises the kind's foreignError.
            if (name() == QLatin1String(kind.root) &&
                attributes().value(QLatin1String(kind.versionAttribute)) == QLatin1String(kind.version))
                return true;
            raiseError(QString::fromLatin1(kind.foreignError));
            return false;
        }
    }
    return false;
}

void CXmlFileReader::ReadToEnd()
{
    while (!atEnd())
        readNext();
}

bool CXmlFileReader::ReadWhole()
{
    // qobject_cast gives null for a device that is not a file, such as a QBuffer; then only the
    // parser's error counts.
    const auto* file = qobject_cast<const QFileDevice*>(device());
    if (file && file->error() != QFileDevice::NoError)
        raiseError(file->errorString());
    return !hasError();
}

} // namespace lucor
