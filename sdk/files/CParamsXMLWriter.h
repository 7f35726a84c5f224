#pragma once

#include <QXmlStreamWriter>

class QIODevice;

namespace lucor {

class ILuController;

// Writes the user-settable parameters of one controller as a parameter file
// (*.lucor_par).
class CParamsXMLWriter : public QXmlStreamWriter
{
public:
    explicit CParamsXMLWriter(ILuController* controller);

    // False when the device failed.
    bool Write(QIODevice* device);

private:
    void WriteTiming();
    void WritePhysOutput();

    ILuController* m_controller;
};

} // namespace lucor
