#pragma once

#include "files/CXmlFileReader.h"

class QIODevice;

namespace lucor {

class ILuController;

// Reads a parameter file (*.lucor_par) into one controller's object model.
class CParamsXMLReader : public CXmlFileReader
{
public:
    explicit CParamsXMLReader(ILuController* controller);

    // True when the document read without error. A wrong root leaves the
    // controller unchanged; otherwise it starts from its defaults, and an
    // error further on keeps what was applied before it.
    bool Read(QIODevice* device);

private:
    void ReadParams();
    void ReadTiming();
    void ReadTriggerInput();
    void ReadPhysOutput();
    void ReadCurrentOutput();
    void ReadVoltageOutput();
    QString Text();
    int IntegerText();
    double NumberText();

    ILuController* m_controller;
};

} // namespace lucor
