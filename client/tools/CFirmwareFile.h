#pragma once

#include "FirmwareLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace lucor {

// The controller a programming file has to fit.
struct FirmwareTarget
{
    QString vendor;
    QString model;
    QString hardwareVersion;
};

// A firmware programming file (*.fw_update): a text header of "KEY = value"
// lines up to the first '@' byte, then the program chunk and the
// controller-EEPROM chunk, which go to the controller exactly as stored.
class CFirmwareFile
{
public:
    // The header keys, in the order the check shows them.
    static const QStringList& HeaderKeys();
    // No programming file's header comes near this; a file without an '@'
    // within it is no programming file, and reading on would take as much
    // memory as the file is long.
    static constexpr int HEADER_LIMIT = 64 * 1024;
    // The value at the first occurrence of the key anywhere in the header:
    // from three characters after it up to the next CR or LF (or the end of
    // the header), each byte one character; empty when the key is missing.
    static QString HeaderValue(const QByteArray& header, const QString& key);
    // A number of the header: only decimal digits, within 32 bits; 0 otherwise.
    static quint32 ParseUnsigned(const QString& value);

    // Reads the file and checks it against the controller, every line of
    // the check going to log. True when the file may be programmed. A file
    // that cannot be opened ("Could not open file!"), is empty or has a
    // header beyond any programming file's fails with a line that names it
    // and says why, and ends an earlier passed check too. What is read never
    // takes more memory than the header's bound and the file's own bytes.
    bool Check(const QString& fileName, const FirmwareTarget& target, const FirmwareLog& log);
    bool Passed() const { return m_passed; }
    // Another file was chosen: programming waits for its check.
    void ClearPassed() { m_passed = false; }

    // What the last check read. The chunks hold the bytes actually read;
    // both are empty unless the check passed.
    const QByteArray& Header() const { return m_header; }
    const QByteArray& ProgramChunk() const { return m_programChunk; }
    const QByteArray& EepromChunk() const { return m_eepromChunk; }
    quint32 NumberOfChunks() const { return m_numberOfChunks; }
    quint32 ProgramChunkSize() const { return m_programChunkSize; }
    quint32 EepromChunkSize() const { return m_eepromChunkSize; }

private:
    void Clear();
    // Reads a chunk of the header's size; false (with the CORRUPT line)
    // when the size is no byte count or the file holds fewer bytes.
    static bool ReadChunk(QIODevice& file, quint32 size, QByteArray* chunk, const FirmwareLog& log);

    QByteArray m_header;
    QByteArray m_programChunk;
    QByteArray m_eepromChunk;
    quint32 m_numberOfChunks = 0;
    quint32 m_programChunkSize = 0;
    quint32 m_eepromChunkSize = 0;
    bool m_passed = false;
};

} // namespace lucor
