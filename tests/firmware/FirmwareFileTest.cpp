// The programming file's header, its chunks and the check against the
// selected controller.
#include "tools/CFirmwareFile.h"

#include "MemoryUse.h"
#include "SpecialFiles.h"
#include "TimeBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace lucor;

namespace {

// The checker writes these exact closing lines. The tests compare whole strings, so any change to
// the checker's wording breaks them.
const char CORRUPT[] = "Programming file is CORRUPT... Programming is disabled... FAILED";
const char COMPATIBLE[] = "Programming file is compatible with selected device... Programming is enabled... PASSED";
const char NOT_COMPATIBLE[] =
    "Programming file is NOT compatible with selected device... Programming is disabled... FAILED";

// A file as the test writes it.
struct FileLayout
{
    // A prefix can plant a key inside an earlier line. It can also pad the header so that its '@'
    // lands exactly at the 64 KiB bound.
    QByteArray prefix; // before the header lines
    QList<QPair<QString, QString>> header;
    // Cases swap this for "\n" or "\r" to show that each kind of line end is accepted.
    QByteArray lineEnd = "\r\n";
    // When false, no '@' is written and the header runs straight into the chunk bytes, which the
    // checker must report as CORRUPT.
    bool separator = true;
    QByteArray program;
    QByteArray eeprom;
    QByteArray trailing;
    // cutBytes is applied after everything is appended. For example, 1 leaves the eeprom chunk one
    // byte short of its declared 40.
    int cutBytes = 0; // taken off the end

    // Changes every line that has the key. An absent key is not added, so Set only alters keys
    // that the layout already has.
    void Set(const QString& key, const QString& value)
    {
        for (auto& line : header) {
            if (line.first == key)
                line.second = value;
        }
    }
    // Drops every line with the key, so the checker meets the file as if the key had never been
    // written.
    void Remove(const QString& key)
    {
        header.erase(std::remove_if(header.begin(), header.end(), [&](const auto& line) { return line.first == key; }),
                     header.end());
    }
    // Order: prefix, then each header line as "key = value" plus lineEnd in Latin-1, then the
    // optional '@', program, eeprom, trailing, and finally cutBytes chopped off the end.
    QByteArray Bytes() const
    {
        QByteArray bytes = prefix;
        for (const auto& line : header)
            bytes += (line.first + " = " + line.second).toLatin1() + lineEnd;
        if (separator)
            bytes += '@';
        bytes += program + eeprom + trailing;
        bytes.chop(cutBytes);
        return bytes;
    }
};

// The byte at index i is (i*37 + seed) & 0xFF. With seed 1 this gives 1, 38, 75 and so on. Seeds 1
// and 2 make the program and eeprom chunks differ, so a split at the wrong offset shows up in the
// compared chunks.
QByteArray Pattern(int size, int seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char((i * 37 + seed) & 0xFF); // holds '@' bytes as well
    return bytes;
}

class FirmwareFileTest : public ::testing::Test
{
protected:
    // The chunk sizes 100 and 40 match the generated bytes. Vendor and model match the fixture's
    // target, and its hardware 2.0 lies between MIN 1.5 and MAX 2.3, so any single change a case
    // makes is the only reason for a failure.
    static FileLayout ValidFile()
    {
        FileLayout layout;
        layout.program = Pattern(100, 1);
        layout.eeprom = Pattern(40, 2);
        layout.header = {{"VENDOR_NAME", "Norvake"},
                         {"MODEL_NAME", "VANT-NWLU4"},
                         {"APPLICATION", "Strobe controller"},
                         {"FIRMWARE_VERSION", "1.4"},
                         {"BUILD_DATE", "2024-05-02"},
                         {"MIN_HARDWARE_VERSION", "1.5"},
                         {"MAX_HARDWARE_VERSION", "2.3"},
                         {"FORMAT_VERSION", "1.2"},
                         {"NUM_OF_CHUNKS", "2"},
                         {"CHUNK_1_DESC", "Program memory"},
                         {"CHUNK_1_SIZE", "100"},
                         {"CHUNK_2_DESC", "Controller EEPROM"},
                         {"CHUNK_2_SIZE", "40"}};
        return layout;
    }

    // Always the same path, truncated, so each call replaces the previous file. The QFile closes
    // as it leaves scope, which flushes the bytes before Check reads them.
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir.filePath("update.fw_update");
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }

    // The log is cleared first so each assertion sees the lines of one check only. The callback
    // appends every line the checker reports.
    bool Check(const QString& path)
    {
        log.clear();
        return file.Check(path, target, [this](const QString& line) { log << line; });
    }

    QTemporaryDir dir;
    CFirmwareFile file;
    QStringList log;
    // The default target passes with ValidFile. ChecksAsATable resets it before each case because
    // cases change it.
    FirmwareTarget target{"Norvake", "VANT-NWLU4", "2.0"};
};

} // namespace

// The expected log is a row of 36 asterisks, every header line in file order, a second row, then
// COMPATIBLE. Header() is expected to stop before the '@'.
TEST_F(FirmwareFileTest, ValidFileShowsEveryKeyAndPasses)
{
    const FileLayout layout = ValidFile();
    ASSERT_TRUE(Check(Write(layout.Bytes())));
    QStringList expected = {QString(36, '*')};
    for (const auto& line : layout.header)
        expected << line.first + " = " + line.second;
    expected << QString(36, '*') << COMPATIBLE;
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(file.Passed());
    EXPECT_EQ(file.ProgramChunk(), layout.program);
    EXPECT_EQ(file.EepromChunk(), layout.eeprom);
    EXPECT_EQ(file.NumberOfChunks(), 2u);
    EXPECT_EQ(file.ProgramChunkSize(), 100u);
    EXPECT_EQ(file.EepromChunkSize(), 40u);
    EXPECT_FALSE(file.Header().contains('@'));
}

TEST_F(FirmwareFileTest, ChecksAsATable)
{
    // CORRUPT_FILE adds one log line before the verdict, which is why the log size below depends
    // on the outcome.
    enum Outcome
    {
        PASSES,
        CORRUPT_FILE, // the CORRUPT line, then NOT compatible
        INCOMPATIBLE  // NOT compatible only
    };
    struct Case
    {
        const char* name;
        std::function<void(FileLayout&, FirmwareTarget&)> change;
        Outcome outcome;
    };
    // After the '@' the valid file holds 100 + 40 = 140 bytes, so a CHUNK_1_SIZE of 141 cannot
    // fit, and cutting one byte leaves 139. Both 2147483648 (2^31) and 3000000000 fit in 32 bits
    // but are still expected to be CORRUPT. "1.2 " is INCOMPATIBLE rather than CORRUPT because
    // values are not trimmed. The prefix case plants "MODEL_NAME = VANT-OTHER" ahead of the real
    // key, and the first occurrence wins.
    const Case cases[] = {
        {"trailing bytes after chunk 2", [](FileLayout& s, FirmwareTarget&) { s.trailing = "more@bytes"; }, PASSES},
        {"LF line ends", [](FileLayout& s, FirmwareTarget&) { s.lineEnd = "\n"; }, PASSES},
        {"CR line ends", [](FileLayout& s, FirmwareTarget&) { s.lineEnd = "\r"; }, PASSES},
        {"hardware equal to MIN", [](FileLayout&, FirmwareTarget& t) { t.hardwareVersion = "1.5"; }, PASSES},
        {"hardware equal to MAX", [](FileLayout&, FirmwareTarget& t) { t.hardwareVersion = "2.3.0"; }, PASSES},
        {"chunk size 0", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_1_SIZE", "0"); }, CORRUPT_FILE},
        {"chunk size abc", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_2_SIZE", "abc"); }, CORRUPT_FILE},
        {"chunk size -1", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_1_SIZE", "-1"); }, CORRUPT_FILE},
        {"chunk size 3000000000", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_2_SIZE", "3000000000"); },
         CORRUPT_FILE},
        {"chunk size 2^31", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_1_SIZE", "2147483648"); }, CORRUPT_FILE},
        {"chunk size not parsing completely", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_1_SIZE", "100 "); },
         CORRUPT_FILE},
        {"chunk 1 larger than the file holds", [](FileLayout& s, FirmwareTarget&) { s.Set("CHUNK_1_SIZE", "141"); },
         CORRUPT_FILE},
        {"too short a file", [](FileLayout& s, FirmwareTarget&) { s.cutBytes = 1; }, CORRUPT_FILE},
        {"no '@'", [](FileLayout& s, FirmwareTarget&) { s.separator = false; }, CORRUPT_FILE},
        {"format version with a blank", [](FileLayout& s, FirmwareTarget&) { s.Set("FORMAT_VERSION", "1.2 "); },
         INCOMPATIBLE},
        {"three chunks", [](FileLayout& s, FirmwareTarget&) { s.Set("NUM_OF_CHUNKS", "3"); }, INCOMPATIBLE},
        {"other vendor", [](FileLayout& s, FirmwareTarget&) { s.Set("VENDOR_NAME", "Other"); }, INCOMPATIBLE},
        {"model key missing", [](FileLayout& s, FirmwareTarget&) { s.Remove("MODEL_NAME"); }, INCOMPATIBLE},
        {"hardware below MIN", [](FileLayout&, FirmwareTarget& t) { t.hardwareVersion = "1.4.9"; }, INCOMPATIBLE},
        {"1.10 against a MAX of 1.9",
         [](FileLayout& s, FirmwareTarget& t) {
             // A numeric comparison puts 1.10 above 1.9, so hardware 1.10 exceeds this MAX even
             // though it sorts lower as text.
             s.Set("MAX_HARDWARE_VERSION", "1.9");
             t.hardwareVersion = "1.10";
         },
         INCOMPATIBLE},
        {"key found first inside an earlier line",
         [](FileLayout& s, FirmwareTarget&) { s.prefix = "NOTE = was MODEL_NAME = VANT-OTHER\r\n"; }, INCOMPATIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileLayout layout = ValidFile();
        // Reset each time, because an earlier case's change to the target would otherwise carry
        // into the next one.
        target = FirmwareTarget{"Norvake", "VANT-NWLU4", "2.0"};
        c.change(layout, target);
        const bool passed = Check(Write(layout.Bytes()));
        EXPECT_EQ(passed, c.outcome == PASSES);
        EXPECT_EQ(file.Passed(), passed);
        // The log holds two asterisk rows, 13 key lines and the verdict, which makes 16, or 17
        // when the CORRUPT line is present.
        EXPECT_EQ(log.contains(CORRUPT), c.outcome == CORRUPT_FILE);
        EXPECT_EQ(log.last(), passed ? COMPATIBLE : NOT_COMPATIBLE);
        // Every key is shown before the decision.
        EXPECT_EQ(log.size(), 2 + 13 + 1 + (c.outcome == CORRUPT_FILE ? 1 : 0));
        if (passed) {
            EXPECT_EQ(file.ProgramChunk(), layout.program);
            EXPECT_EQ(file.EepromChunk(), layout.eeprom);
        } else {
            // A failed check leaves no chunk data behind for programming to use.
            EXPECT_TRUE(file.ProgramChunk().isEmpty());
            EXPECT_TRUE(file.EepromChunk().isEmpty());
        }
    }
}

// The missing key still gets a "key = " line, so every check shows all 13 keys.
TEST_F(FirmwareFileTest, MissingKeyShowsAnEmptyValue)
{
    FileLayout layout = ValidFile();
    layout.Remove("MODEL_NAME");
    EXPECT_FALSE(Check(Write(layout.Bytes())));
    EXPECT_TRUE(log.contains("MODEL_NAME = "));
}

TEST_F(FirmwareFileTest, FailedOpenEndsAnEarlierPassedCheck)
{
    // The check passes first, so each failed open must be seen to clear Passed and both chunks.
    ASSERT_TRUE(Check(Write(ValidFile().Bytes())));
    // A pipe would hold the open and a device never end: neither is opened.
    test::CFifoWatch fifo(dir.filePath("pipe.fw_update"));
    ASSERT_TRUE(fifo.Made());
    for (const QString& path :
         {dir.filePath("missing.fw_update"), dir.path(), dir.filePath("pipe.fw_update"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(Check(path));
        const QString reason = path.contains("missing") ? "No such file or directory"
                                                        : "Not a regular file: a folder, pipe, socket or device.";
        // The log must be exactly these two lines, with the path in native separators.
        EXPECT_EQ(log.join('\n').toStdString(),
                  ("Could not open file!\n" + QDir::toNativeSeparators(path) + ": " + reason).toStdString());
        EXPECT_FALSE(file.Passed());
        EXPECT_TRUE(file.ProgramChunk().isEmpty());
        EXPECT_TRUE(file.EepromChunk().isEmpty());
    }
    EXPECT_FALSE(fifo.Freed());
}

// A file that is empty, or whose header runs on past any programming file's
// without an '@', is no programming file: it fails at once with a line that
// names it and says why, and ends an earlier passed check. A header just
// within the bound is read as any other.
TEST_F(FirmwareFileTest, FilesThatAreNoProgrammingFileFailSayingWhy)
{
    // headerSize is the offset of the '@' in the valid file, which is the byte length of its
    // header lines.
    const int bound = 64 * 1024;
    const FileLayout valid = ValidFile();
    const int headerSize = valid.Bytes().indexOf('@');
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* reason; // none: checked as usual
        bool passes;
    };
    FileLayout padded = valid;
    // Padding with bound - headerSize spaces puts the '@' at offset bound exactly, so the header
    // is 64 KiB long and is still expected to pass.
    padded.prefix = QByteArray(bound - headerSize, ' ');
    // The whole file is the header: the chunks find no bytes.
    FileLayout unended = padded;
    // This file is exactly bound bytes long with no '@'. It is read as a header and fails as
    // CORRUPT, instead of being refused with a reason line.
    unended.separator = false;
    unended.program.clear();
    unended.eeprom.clear();
    const Case cases[] = {
        {"empty", QByteArray(), "The file is empty.", false},
        {"no '@' within 64 KiB", QByteArray(bound + 1, 'x'), "No '@' ends the header within its first 64 KiB.", false},
        {"'@' right after 64 KiB of header", padded.Bytes(), nullptr, true},
        {"a header of 64 KiB without '@'", unended.Bytes(), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a passed check so that a failure must visibly clear it.
        ASSERT_TRUE(Check(Write(valid.Bytes())));
        const QString path = Write(c.bytes);
        EXPECT_EQ(Check(path), c.passes);
        EXPECT_EQ(file.Passed(), c.passes);
        // A refusal logs only the path with its reason and NOT_COMPATIBLE, with no asterisk rows
        // and no header.
        if (c.reason) {
            EXPECT_EQ(log.join('\n').toStdString(),
                      (QDir::toNativeSeparators(path) + ": " + c.reason + "\n" + NOT_COMPATIBLE).toStdString());
            EXPECT_TRUE(file.Header().isEmpty());
        } else {
            // In both of these cases the header takes the whole 64 KiB bound.
            EXPECT_EQ(file.Header().size(), bound);
            EXPECT_EQ(log.size(), 2 + 13 + 1 + (c.passes ? 0 : 1));
            EXPECT_EQ(log.contains(CORRUPT), !c.passes);
        }
        if (!c.passes) {
            EXPECT_TRUE(file.ProgramChunk().isEmpty());
            EXPECT_TRUE(file.EepromChunk().isEmpty());
        }
    }
}

// A sparse file of 2.2 GB without an '@' (a 600 MB one once grew the
// program by 623 MB, this size aborted it): refused at once, the memory it
// takes bounded by the header's bound, not by the file.
TEST_F(FirmwareFileTest, AHugeFileWithoutSeparatorIsRefusedAtOnceInBoundedMemory)
{
    const QString path = dir.filePath("huge.fw_update");
    {
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // resize extends the file with zero bytes, so it holds no '@' anywhere.
        ASSERT_TRUE(huge.resize(2200LL * 1000 * 1000));
    }
    // These readings are baselines. The growth measured after the check must stay under 64 MiB,
    // far below the file's 2.2 GB.
    const qint64 resident = test::MemoryInUse();
    const qint64 peak = test::PeakAddressSpace();
    ASSERT_GT(resident, 0);
    ASSERT_GT(peak, 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Check(path));
    // The refusal must also be quick, within a scaled bound of one second.
    EXPECT_LT(clock.elapsed(), test::ScaledMs(1000));
    // Measured while the check still holds what it read.
    const qint64 bound = 64 * 1024 * 1024;
    EXPECT_LT(test::MemoryInUse() - resident, bound);
    EXPECT_LT(test::PeakAddressSpace() - peak, bound);
    EXPECT_EQ(log.value(0), QDir::toNativeSeparators(path) + ": No '@' ends the header within its first 64 KiB.");
    EXPECT_EQ(log.value(1), NOT_COMPATIBLE);
}

// A small file whose header claims chunks of some 2 GB each: CORRUPT, and
// nothing of the claimed size is taken, not even for a moment.
TEST_F(FirmwareFileTest, ChunkSizesBeyondTheFileTakeNoMemory)
{
    // Each chunk claims 2,000,000,000 bytes in turn. The eeprom bytes are dropped so the real file
    // stays tiny.
    for (const char* key : {"CHUNK_1_SIZE", "CHUNK_2_SIZE"}) {
        SCOPED_TRACE(key);
        FileLayout layout = ValidFile();
        layout.Set(key, "2000000000");
        layout.eeprom.clear();
        const qint64 peak = test::PeakAddressSpace();
        ASSERT_GT(peak, 0);
        EXPECT_FALSE(Check(Write(layout.Bytes())));
        EXPECT_LT(test::PeakAddressSpace() - peak, 64 * 1024 * 1024);
        EXPECT_TRUE(log.contains(CORRUPT));
        EXPECT_EQ(log.last(), NOT_COMPATIBLE);
    }
}

// After ClearPassed, Passed() reports false even though the file was valid.
TEST_F(FirmwareFileTest, ChoosingAnotherFileClearsThePass)
{
    ASSERT_TRUE(Check(Write(ValidFile().Bytes())));
    file.ClearPassed();
    EXPECT_FALSE(file.Passed());
}

TEST(FirmwareHeader, ValuesComeFromTheHeaderAlone)
{
    struct Case
    {
        QByteArray header;
        const char* key;
        QString value;
    };
    // The value starts three characters after the key, skipping " = " unread, and runs to the next
    // CR or LF or to the end of the header. For "B=12345\n" this skips "=12" and gives "345". Each
    // byte becomes one character.
    const Case cases[] = {
        {"A = 1\r\nB = 2\r\n", "B", "2"},
        {"A = 1\r\nB = 2", "B", "2"},              // up to the end of the header
        {"A = 1\r\nB", "B", ""},                   // nothing after the key
        {"A = 1\r\nB =", "B", ""},                 // nor after the skipped characters
        {"A = 1\r\n", "B", ""},                    // missing
        {"", "B", ""},                             // no header
        {"A = x B = 3\r\nB = 2\r\n", "B", "3"},    // the first occurrence, inside another value
        {"B = \xE9t\xE9\n", "B", "\u00E9t\u00E9"}, // one character per byte
        {"B=12345\n", "B", "345"},                 // three characters skipped unread
        {"B = 1.2 \r\n", "B", "1.2 "},             // not trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFirmwareFile::HeaderValue(c.header, c.key), c.value) << c.header.constData();
}

// Only plain decimal digits that fit in 32 bits parse. The largest is 4294967295 = 2^32 - 1, and
// 4294967296 overflows. Failure returns 0, so a caller cannot tell "0" from bad text.
TEST(FirmwareHeader, NumbersAreDecimalDigitsOnly)
{
    EXPECT_EQ(CFirmwareFile::ParseUnsigned("2"), 2u);
    EXPECT_EQ(CFirmwareFile::ParseUnsigned("4294967295"), 4294967295u);
    for (const char* text : {"", "abc", "-1", "+2", " 2", "2 ", "4294967296", "99999999999999999999999", "1e3"})
        EXPECT_EQ(CFirmwareFile::ParseUnsigned(text), 0u) << text;
}
