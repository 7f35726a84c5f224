#pragma once

#include "files/CXmlFileReader.h"

#include <functional>
#include <vector>

class QIODevice;

namespace lucor {

class ILuController;

// Reads a parameter file (*.lucor_par) into one controller's object model.
class CParamsXMLReader : public CXmlFileReader
{
public:
    explicit CParamsXMLReader(ILuController* controller);

    // True when the document read without error; the controller then takes
    // its defaults and, in the file's order, what the file sets. A file that
    // fails anywhere leaves the controller unchanged.
    bool Read(QIODevice* device);

private:
    // Keeps a setter call until the whole document has read.
    void Later(std::function<void()> set);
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
    std::vector<std::function<void()>> m_setters;
};

} // namespace lucor
