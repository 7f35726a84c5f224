// A firmware programming file of any bytes, checked against a controller:
// the header decides nothing beyond itself, and a file that passes hands
// over exactly the chunks it holds.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "tools/CFirmwareFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace lucor;
using namespace lucor::fuzz;

namespace {

// One temporary directory lives for the whole process, and every input overwrites the same file in
// it.
const QString& FilePath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("input.fw_update");
    return path;
}

bool WriteFile(const QByteArray& bytes)
{
    QFile file(FilePath());
    // Truncation keeps a shorter input from leaving the tail of an earlier, longer one. A failed
    // or short write makes the caller skip the input.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

LUCOR_FUZZ_TARGET(FirmwareFile)
{
    const QByteArray bytes = Bytes(data, size);
    if (!WriteFile(bytes))
        return;
    const FirmwareTarget target{"Vantrel", "VANT-NWLU4", "2.0"};
    int lines = 0;
    CFirmwareFile file;
    // lines counts every message the check reports through the callback.
    const bool passed = file.Check(FilePath(), target, [&](const QString&) { ++lines; });
    LUCOR_FUZZ_CHECK(passed == file.Passed());

    // The header is everything before the first '@', or the whole input if there is none. For
    // example, "A = 1\r\n@xy" has a header length of 7.
    const int separator = bytes.indexOf('@');
    const int headerLength = separator < 0 ? bytes.size() : separator;
    // Refused at once, with the file's name and the reason, then the verdict.
    if (bytes.isEmpty() || headerLength > CFirmwareFile::HEADER_LIMIT) {
        LUCOR_FUZZ_CHECK(!passed && lines == 2 && file.Header().isEmpty());
        LUCOR_FUZZ_CHECK(file.ProgramChunk().isEmpty() && file.EepromChunk().isEmpty());
        return;
    }
    // A file that is not refused at once reports at least two opening lines, one line per header
    // key and a verdict.
    LUCOR_FUZZ_CHECK(lines >= 2 + CFirmwareFile::HeaderKeys().size() + 1);
    LUCOR_FUZZ_CHECK(file.Header() == bytes.left(headerLength));
    for (const QString& key : CFirmwareFile::HeaderKeys()) {
        const QString value = CFirmwareFile::HeaderValue(file.Header(), key);
        // No header value may span a line break or be longer than the header that holds it.
        LUCOR_FUZZ_CHECK(!value.contains('\r') && !value.contains('\n') && value.size() <= file.Header().size());
    }
    if (!passed) {
        LUCOR_FUZZ_CHECK(file.ProgramChunk().isEmpty() && file.EepromChunk().isEmpty());
        return;
    }
    // A passing file has a separator and two chunks that sit back to back after the '@'. With
    // sizes 100 and 40, the program chunk is bytes separator+1 to separator+100 and the EEPROM
    // chunk is the next 40.
    LUCOR_FUZZ_CHECK(separator >= 0 && file.NumberOfChunks() == 2);
    LUCOR_FUZZ_CHECK(file.ProgramChunk() == bytes.mid(separator + 1, int(file.ProgramChunkSize())));
    LUCOR_FUZZ_CHECK(file.EepromChunk() ==
                     bytes.mid(separator + 1 + int(file.ProgramChunkSize()), int(file.EepromChunkSize())));
    // Equal sizes prove the file really held as many bytes as its header declared.
    LUCOR_FUZZ_CHECK(file.ProgramChunk().size() == int(file.ProgramChunkSize()) &&
                     file.EepromChunk().size() == int(file.EepromChunkSize()));
}
