/*
 * Decides whether a firmware programming file may go to a given controller. Check clears the last
 * result, opens the file, reads the header up to the first '@' within a bound, pulls each known
 * key's value out of it and parses the chunk count and sizes. It then reads the program chunk and
 * the EEPROM chunk, each of exactly the size the header gives, and matches vendor, model and
 * hardware range against the target. Every step writes lines to the log callback. The stored
 * chunks survive only a passed check, and the accessors read the state that Check leaves behind.
 */
#include "CFirmwareFile.h"

#include "main/CompareVersions.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <limits>

namespace lucor {

namespace {

const char SEPARATOR = '@';
const int STAR_COUNT = 36;
const char FORMAT_VERSION[] = "1.2";
const quint32 CHUNK_COUNT = 2;

const char COULD_NOT_OPEN[] = "Could not open file!";
const char CORRUPT[] = "Programming file is CORRUPT... Programming is disabled... FAILED";
const char COMPATIBLE[] = "Programming file is compatible with selected device... Programming is enabled... PASSED";
const char NOT_COMPATIBLE[] =
    "Programming file is NOT compatible with selected device... Programming is disabled... FAILED";


// The bytes up to the first '@', which is consumed; the whole file when it
// holds none. False when the header would be longer than the limit.
bool ReadHeader(QIODevice& file, QByteArray* header)
{
    header->clear();
    char byte = 0;
    while (file.getChar(&byte) && byte != SEPARATOR) {
        // The bound is tested before each append, so the header never exceeds HEADER_LIMIT bytes.
        // An '@' read as byte 65537 still ends the header normally. Reaching the end of the file
        // also leaves the loop, and the function returns true.
        if (header->size() == CFirmwareFile::HEADER_LIMIT)
            return false;
        header->append(byte);
    }
    return true;
}

// A line of the check that says which file and why it fails.
QString AboutFile(const QString& fileName, const QString& reason)
{
    return QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
}

} // namespace

const QStringList& CFirmwareFile::HeaderKeys()
{
    static const QStringList keys = {
        "VENDOR_NAME",          "MODEL_NAME",           "APPLICATION",    "FIRMWARE_VERSION", "BUILD_DATE",
        "MIN_HARDWARE_VERSION", "MAX_HARDWARE_VERSION", "FORMAT_VERSION", "NUM_OF_CHUNKS",    "CHUNK_1_DESC",
        "CHUNK_1_SIZE",         "CHUNK_2_DESC",         "CHUNK_2_SIZE"};
    return keys;
}

QString CFirmwareFile::HeaderValue(const QByteArray& header, const QString& key)
{
    const QByteArray keyBytes = key.toLatin1();
    // An empty key would match at index 0, so it is treated as missing.
    const int at = keyBytes.isEmpty() ? -1 : header.indexOf(keyBytes);
    if (at < 0)
        return QString();
    // The " = " after the key is skipped unread.
    const int from = at + keyBytes.size() + 3;
    // For "MODEL_NAME = X10\r\n": at 0, from 13, to stops at the CR at 16, giving "X10".
    int to = from;
    while (to < header.size() && header[to] != '\r' && header[to] != '\n')
        ++to;
    // A key at the very end of the header puts from past the end, so to equals from and the value
    // is empty.
    return from < to ? QString::fromLatin1(header.constData() + from, to - from) : QString();
}

quint32 CFirmwareFile::ParseUnsigned(const QString& value)
{
    if (value.isEmpty())
        return 0;
    // Only plain digits count, so a sign, spaces or hex give 0 instead of whatever toULongLong
    // would accept.
    for (const QChar c : value) {
        if (c < '0' || c > '9')
            return 0;
    }
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok, 10);
    // A value such as "4294967296", or one too big for 64 bits (ok false), becomes 0.
    return ok && number <= std::numeric_limits<quint32>::max() ? quint32(number) : 0;
}

void CFirmwareFile::Clear()
{
    m_header.clear();
    m_programChunk.clear();
    m_eepromChunk.clear();
    // Each failure path in Check relies on this reset so that no earlier chunk or pass survives.
    m_numberOfChunks = m_programChunkSize = m_eepromChunkSize = 0;
    m_passed = false;
}

bool CFirmwareFile::ReadChunk(QIODevice& file, quint32 size, QByteArray* chunk, const FirmwareLog& log)
{
    // Checked before reading, so that a size from the header never decides
    // what is allocated or programmed.
    const qint64 left = file.size() - file.pos();
    // A size of 0, a size above int (a QByteArray's limit) or one beyond the bytes left fails. For
    // example, with 1000 bytes left, a size of 2000 reads nothing.
    bool complete = size > 0 && size <= quint32(std::numeric_limits<int>::max()) && qint64(size) <= left;
    if (complete) {
        *chunk = file.read(qint64(size));
        complete = chunk->size() == int(size);
    }
    if (!complete) {
        // A short read is dropped rather than kept in part.
        chunk->clear();
        log(CORRUPT);
    }
    return complete;
}

bool CFirmwareFile::Check(const QString& fileName, const FirmwareTarget& target, const FirmwareLog& sink)
{
    // A null callback becomes a no-op, so log can be called everywhere below.
    const FirmwareLog log = sink ? sink : [](const QString&) {};
    Clear();
    // Only a plain file: a pipe would block the open, a device never end.
    CRegularFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        log(COULD_NOT_OPEN);
        log(AboutFile(fileName, file.errorString()));
        return false;
    }
    // Neither has anything to show or to check.
    QString notAProgrammingFile;
    if (file.size() == 0)
        notAProgrammingFile = QCoreApplication::translate("CFirmwareFile", "The file is empty.");
    else if (!ReadHeader(file, &m_header))
        notAProgrammingFile = QCoreApplication::translate("CFirmwareFile",
                                                          "No '@' ends the header within its first %1 KiB.")
                                  .arg(CFirmwareFile::HEADER_LIMIT / 1024);
    if (!notAProgrammingFile.isEmpty()) {
        // A file that is no programming file shows no header through Header().
        m_header.clear();
        log(AboutFile(fileName, notAProgrammingFile));
        log(NOT_COMPATIBLE);
        return false;
    }

    const QString stars(STAR_COUNT, '*');
    log(stars);
    QHash<QString, QString> values;
    // Every key is logged, even with an empty value, so the log shows what was missing.
    for (const QString& key : HeaderKeys()) {
        values[key] = HeaderValue(m_header, key);
        log(key + " = " + values[key]);
    }
    // A missing or malformed number becomes 0, which then fails the chunk count or ReadChunk.
    m_numberOfChunks = ParseUnsigned(values["NUM_OF_CHUNKS"]);
    m_programChunkSize = ParseUnsigned(values["CHUNK_1_SIZE"]);
    m_eepromChunkSize = ParseUnsigned(values["CHUNK_2_SIZE"]);
    log(stars);

    m_passed = values["FORMAT_VERSION"] == FORMAT_VERSION && m_numberOfChunks == CHUNK_COUNT;
    // The && skips reading once an earlier test failed. The chunks follow the '@' back to back,
    // program first.
    m_passed = m_passed && ReadChunk(file, m_programChunkSize, &m_programChunk, log);
    m_passed = m_passed && ReadChunk(file, m_eepromChunkSize, &m_eepromChunk, log);
    if (values["VENDOR_NAME"] != target.vendor || values["MODEL_NAME"] != target.model)
        m_passed = false;
    // From MIN to MAX inclusive.
    if (CompareVersions(target.hardwareVersion, values["MIN_HARDWARE_VERSION"]) < 0 ||
        CompareVersions(values["MAX_HARDWARE_VERSION"], target.hardwareVersion) < 0)
        m_passed = false;
    // Vendor, model and hardware are tested after the reads, so chunks read for a mismatched
    // device are dropped here.
    if (!m_passed) {
        m_programChunk.clear();
        m_eepromChunk.clear();
    }
    log(m_passed ? COMPATIBLE : NOT_COMPATIBLE);
    return m_passed;
}

} // namespace lucor
