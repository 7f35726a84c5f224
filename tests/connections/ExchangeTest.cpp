// The line reader and the send-and-wait exchange.
#include "FakeConnection.h"
#include "TimeBounds.h"

#include "api/CLucorAPI.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace lucor;
using namespace lucor::test;

namespace {

// One expected ReadUntil call: what it returns and what it leaves in its line argument.
struct LineCall
{
    bool result;
    QString line;
};

// pending is queued before any call, arrivals are handed to the fake device after it, calls run in
// order on one connection, and left is what ReadAll still finds at the end.
struct ReadUntilCase
{
    const char* name;
    QByteArray pending;
    QList<QByteArray> arrivals;
    QList<LineCall> calls;
    QByteArray left;
};

// The explicit size keeps embedded NULs; a QByteArray built from the pointer alone would end at
// the first NUL.
QByteArray Bytes(const char* text, int size)
{
    return QByteArray(text, size);
}

} // namespace

TEST(ReadUntilTest, Lines)
{
    // 1030 bytes with no line end is more than the 1024-byte look-ahead, so this line takes the
    // overlong path.
    const QByteArray longLine = QByteArray(1030, 'x') + "OK\r";
    const ReadUntilCase cases[] = {
        {"each terminator ends a line", "AB\r\nCD", {}, {{true, "AB\r"}, {true, "\n"}, {false, ""}}, "CD"},
        {"nothing pending", "", {}, {{false, ""}}, ""},
        {"a line that comes during the first wait", "", {"L1\n"}, {{true, "L1\n"}}, ""},
        {"a line completed during a later wait", "AB", {"\r"}, {{true, "AB\r"}}, ""},
        {"a partial line stays", "AB", {}, {{false, ""}}, "AB"},
        {"a NUL after the line end does not matter", Bytes("OK\r\0junk", 8), {}, {{true, "OK\r"}}, Bytes("\0junk", 5)},
        // A NUL hides the line end; the broken line is dropped so the next one reads.
        {"a line cut by NUL", Bytes("A\0B\rC\r", 6), {}, {{false, ""}, {true, "C\r"}}, ""},
        // Until its line end has come, a line with a NUL waits as any other.
        {"a NUL before the line end has come", Bytes("A\0BC", 4), {}, {{false, ""}}, Bytes("A\0BC", 4)},
        {"a NUL first, the rest of its line still to come", Bytes("\0AB", 3), {}, {{false, ""}}, Bytes("\0AB", 3)},
        {"a NUL first, its line end during the wait", Bytes("\0AB", 3), {"C\r"}, {{false, ""}}, ""},
        // 1024 bytes without a line end can never be returned: the line
        // goes whole, up to its line end, however long.
        {"an overlong line", longLine, {}, {{false, ""}, {false, ""}}, ""},
        {"the line after an overlong one", longLine + "NEXT\r", {}, {{false, ""}, {true, "NEXT\r"}}, ""},
        {"the rest of an overlong line that comes later", QByteArray(1024, 'x'), {"A!", "xx\nA!\r"},
         {{false, ""}, {false, ""}, {true, "A!\r"}}, ""},
        {"an overlong line many times the look-ahead", QByteArray(64 * 1024, 'x') + "A!\rB\r", {},
         {{false, ""}, {true, "B\r"}}, ""},
        {"a line that fills the look-ahead with its line end", QByteArray(1023, 'x') + "\rA!\r", {},
         {{true, QString(1023, 'x') + "\r"}, {true, "A!\r"}}, ""},
    };
    // A fresh connection for each case keeps pending bytes and any cut line from reaching the next
    // case.
    for (const ReadUntilCase& c : cases) {
        CFakeConnection connection;
        connection.device.Queue(c.pending);
        for (const QByteArray& bytes : c.arrivals)
            connection.device.Arrive(bytes);
        for (const LineCall& call : c.calls) {
            // Presetting the line to "stale" shows that a failing call clears it: every false call
            // in the table expects an empty line.
            QString line = "stale";
            EXPECT_EQ(CLucorAPI::ReadUntil(&connection, line, "\r\n"), call.result) << c.name;
            EXPECT_EQ(line, call.line) << c.name;
        }
        // What ReadAll returns shows how far the calls consumed; for "AB\r\nCD" the third call
        // finds no line end and leaves "CD".
        EXPECT_EQ(connection.ReadAll(), c.left) << c.name;
    }
}

// A caller that asks is told what each call dropped, so that it can tell
// a damaged line from one that never came.
TEST(ReadUntilTest, TellsWhatItDropped)
{
    const struct
    {
        const char* name;
        QByteArray pending;
        // For "A\0B\rC\r" the first call drops "A\0B\r" and reads nothing, then the second reads
        // "C\r" and drops nothing.
        QList<QByteArray> dropped; // per call
    } cases[] = {
        {"a line cut by NUL", Bytes("A\0B\rC\r", 6), {Bytes("A\0B\r", 4), ""}},
        {"a NUL before the line end has come", Bytes("A\0BC", 4), {""}},
        {"a NUL after a line end", Bytes("OK\r\0NO\r", 7), {"", Bytes("\0NO\r", 4)}},
        {"an overlong line", QByteArray(1030, 'x') + "\r", {QByteArray(1024, 'x'), ""}},
        {"a whole line", "OK\r", {""}},
        {"a partial line", "AB", {""}},
    };
    for (const auto& c : cases) {
        CFakeConnection connection;
        connection.device.Queue(c.pending);
        for (const QByteArray& expected : c.dropped) {
            QString line;
            // Presetting "stale" shows that every call sets the dropped bytes, to empty when it
            // dropped none.
            QByteArray dropped = "stale";
            CLucorAPI::ReadUntil(&connection, line, "\r", &dropped);
            EXPECT_EQ(dropped, expected) << c.name;
        }
    }
}

TEST(ReadUntilTest, WaitsNotAtAllAndThenTwiceTwentyMilliseconds)
{
    CFakeConnection connection;
    QString line;
    // With no input at all, the only wait recorded is one of 0 ms, a single look that does not
    // block.
    EXPECT_FALSE(CLucorAPI::ReadUntil(&connection, line, "\r"));
    EXPECT_EQ(connection.device.waits, QList<int>{0});

    connection.device.waits.clear();
    connection.device.Queue("partial");
    // A partial line gets two waits of 20 ms for its rest before the call gives up.
    EXPECT_FALSE(CLucorAPI::ReadUntil(&connection, line, "\r"));
    EXPECT_EQ(connection.device.waits, (QList<int>{20, 20}));

    // A whole line with a NUL inside goes at once: a reply of such lines
    // must not cost two waits each.
    connection.device.waits.clear();
    // Draining "partial" first means the queued bytes below make a line of their own.
    connection.ReadAll();
    connection.device.Queue(Bytes("A\0B\r", 4));
    // The call fails because the NUL-damaged line is dropped, and it waits not at all because the
    // line end was already there.
    EXPECT_FALSE(CLucorAPI::ReadUntil(&connection, line, "\r"));
    EXPECT_TRUE(connection.device.waits.isEmpty());
}

// Whoever takes the line end from the input ends the cut: a drop of pending
// input does, and a new connection starts without one.
TEST(ReadUntilTest, ACutLineEndsAtTheFirstLineEndTakenOrWithANewConnection)
{
    const struct
    {
        const char* name;
        // Queued after the cut has begun and then discarded at once by ReadAll.
        QByteArray dropped; // by ReadAll after the cut began
        bool reopened;
        bool lineAfter; // "A!\r" then reads as a line
    } cases[] = {
        {"nothing between", "", false, false},
        {"a drop without the line end", "xxx", false, false},
        {"a drop that takes the line end", "xx\rP!", false, true},
        {"a new connection", "", true, true},
    };
    for (const auto& c : cases) {
        CFakeConnection connection;
        // 1024 bytes with no line end fill the look-ahead, so the call fails and a cut begins.
        connection.device.Queue(QByteArray(1024, 'x'));
        QString line;
        EXPECT_FALSE(CLucorAPI::ReadUntil(&connection, line, "\r")) << c.name;
        // The cut waits for the terminator set passed to the call that began it, here "\r".
        EXPECT_EQ(connection.CutLineEnds(), QByteArray("\r")) << c.name;
        connection.device.Queue(c.dropped);
        // In the third case the discarded "xx\rP!" holds the "\r", so the cut ends there, and "P!"
        // goes with it, leaving "A!\r" to read alone.
        connection.ReadAll();
        if (c.reopened) {
            connection.Close(0.0);
            connection.Open(0.0);
        }
        connection.device.Queue("A!\r");
        // While the cut is still on, "A!\r" counts as the tail of the overlong line, so the call
        // fails and the line stays empty.
        EXPECT_EQ(CLucorAPI::ReadUntil(&connection, line, "\r"), c.lineAfter) << c.name;
        EXPECT_EQ(line, c.lineAfter ? "A!\r" : "") << c.name;
    }
}

// A caller that looks again soon (the search's polls) waits for no line's
// rest; the default is two waits of 20 ms.
TEST(ReadUntilTest, WaitsForTheRestOfALineOnlyAsLongAsTheCallerSays)
{
    const struct
    {
        double lineWait;
        QList<int> waits;
    } cases[] = {{0.0, {}}, {0.01, {10}}, {0.025, {20, 5}}, {CLucorAPI::DEFAULT_LINE_WAIT, {20, 20}}, {1.0, {20, 20}}};
    for (const auto& c : cases) {
        CFakeConnection connection;
        connection.device.Queue("partial");
        QString line;
        EXPECT_FALSE(CLucorAPI::ReadUntil(&connection, line, "\r", nullptr, c.lineWait));
        EXPECT_EQ(connection.device.waits, c.waits) << c.lineWait;
        // However long it waited, a failed call leaves the partial line in the input.
        EXPECT_EQ(connection.ReadAll(), QByteArray("partial"));
    }
}

TEST(ReadUntilTest, TerminatorsAreCharactersNotPatterns)
{
    CFakeConnection connection;
    connection.device.Queue("a-b]c^d");
    QString line;
    // Each character of the terminator string ends a line on its own, so "]" and "^" match
    // literally with no pattern meaning, and "-" ends nothing.
    EXPECT_TRUE(CLucorAPI::ReadUntil(&connection, line, "]^"));
    EXPECT_EQ(line, "a-b]");
    EXPECT_TRUE(CLucorAPI::ReadUntil(&connection, line, "]^"));
    EXPECT_EQ(line, "c^");
}

TEST(SendAndWaitTest, ZeroTriesStillSendOnce)
{
    CFakeConnection connection;
    // Zero tries still writes the command once; with no reply the call returns false.
    EXPECT_FALSE(CLucorAPI::SendAndWait(0, 0.05, &connection, "*\r", "*#1"));
    EXPECT_EQ(connection.device.written, QList<QByteArray>{"*\r"});
}

TEST(SendAndWaitTest, StaleInputIsDroppedFirst)
{
    CFakeConnection connection;
    connection.device.Queue("*#1\r");
    // The reply queued before the send is stale input and is dropped before the command goes out,
    // so with nothing answering it is never seen.
    EXPECT_FALSE(CLucorAPI::SendAndWait(1, 0.05, &connection, "*\r", "*#1"));
}

TEST(SendAndWaitTest, RetriesUntilTheReplyComesAndLeavesIt)
{
    CFakeConnection connection;
    // The first write is answered with nothing and the second with "xx+\r", so success comes on
    // the second of three tries.
    connection.device.ReplyToWrites({"", "xx+\r"});
    EXPECT_TRUE(CLucorAPI::SendAndWait(3, 0.05, &connection, "+\r", "+"));
    EXPECT_EQ(connection.device.written, (QList<QByteArray>{"+\r", "+\r"}));
    QString line;
    // The matched reply is left in the input for the caller to read.
    EXPECT_TRUE(CLucorAPI::ReadUntil(&connection, line, "\r"));
    EXPECT_EQ(line, "xx+\r");
}

TEST(SendAndWaitTest, EveryTryWaitsItsTime)
{
    CFakeConnection connection;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(CLucorAPI::SendAndWait(3, 0.1, &connection, "-", "-"));
    // With no reply, each of the three tries waits its whole 0.1 s, so the call takes at least 300
    // ms.
    EXPECT_EQ(connection.device.written.size(), 3);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), ScaledMs(2000));
}

TEST(SendAndWaitTest, ExpectedTextIsCaseSensitiveAndEndsAtNul)
{
    const struct
    {
        QByteArray reply;
        bool found;
    } cases[] = {{"A!", true}, {"a!", false}, {Bytes("\0A!", 3), false}, {"..A!..", true}};
    for (const auto& c : cases) {
        CFakeConnection connection;
        connection.device.ReplyToWrites({c.reply});
        EXPECT_EQ(CLucorAPI::SendAndWait(1, 0.05, &connection, "RA\r", "A!"), c.found) << c.reply.toHex().data();
    }
}

TEST(SendAndWaitTest, CommandGoesOutAsLatin1)
{
    CFakeConnection connection;
    // The UTF-8 bytes C3 A9 are one character, which goes out as the single Latin-1 byte E9.
    CLucorAPI::SendAndWait(1, 0.0, &connection, QString::fromUtf8("&\xc3\xa9\r"), "x");
    EXPECT_EQ(connection.device.written.first(), QByteArray("&\xe9\r"));
}
