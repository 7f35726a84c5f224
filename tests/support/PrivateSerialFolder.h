#pragma once

// A folder of the test's own that LUCOR_SERIAL_DIR names for as long as the
// object lives, so that no search or port listing reaches the machine's own
// serial ports. As a fixture's member it outlives TearDown: the library,
// exited there, never sees the variable go.
#include <QString>
#include <QTemporaryDir>

namespace lucor::test {

class CPrivateSerialFolder
{
public:
    CPrivateSerialFolder()
    {
        if (m_folder.isValid())
            qputenv("LUCOR_SERIAL_DIR", m_folder.path().toLocal8Bit());
    }
    // The variable goes before the folder does.
    ~CPrivateSerialFolder() { qunsetenv("LUCOR_SERIAL_DIR"); }
    CPrivateSerialFolder(const CPrivateSerialFolder&) = delete;
    CPrivateSerialFolder& operator=(const CPrivateSerialFolder&) = delete;

    // Whether the folder was made (and the variable names it).
    bool IsValid() const { return m_folder.isValid(); }
    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace lucor::test
