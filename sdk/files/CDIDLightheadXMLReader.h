#pragma once

#include "files/CXmlFileReader.h"

class QIODevice;

namespace lucor {

class CDIDLightheadFormat;

// Reads a definition file (*.lucor_did) into one lighthead description.
class CDIDLightheadXMLReader : public CXmlFileReader
{
public:
    explicit CDIDLightheadXMLReader(CDIDLightheadFormat* description);

    // True when the document read without error. A wrong root leaves the
    // description unchanged; an error further on keeps what was read before it.
    bool Read(QIODevice* device);

private:
    void ReadDescription();
    void ReadCircuit();
    std::string Latin1Text();
    long long IntegerText();
    double NumberText();

    CDIDLightheadFormat* m_description;
};

} // namespace lucor
