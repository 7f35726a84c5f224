#pragma once

#include <QXmlStreamWriter>

class QIODevice;

namespace lucor {

class CDIDLightheadFormat;

// Writes one lighthead description as a definition file (*.lucor_did).
class CDIDLightheadXMLWriter : public QXmlStreamWriter
{
public:
    explicit CDIDLightheadXMLWriter(const CDIDLightheadFormat* description);

    // False when the device failed or a text held a character that XML cannot carry.
    bool Write(QIODevice* device);

private:
    const CDIDLightheadFormat* m_description;
};

} // namespace lucor
