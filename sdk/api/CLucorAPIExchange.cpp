// The line reader and the send-and-wait exchange on a connection; the
// program builds these in as well.
#include "api/CLucorAPI.h"

#include "connections/ByteText.h"
#include "connections/CConnectionBase.h"
#include "connections/IConnection.h"
#include "platform/Sleep.h"
#include "platform/TimeCounts.h"

#include <algorithm>

namespace lucor {

namespace {

constexpr qint64 PEEK_SIZE = 1024;
constexpr int LINE_ATTEMPTS = 2;
constexpr double LINE_WAIT = 0.02;
constexpr double REPLY_POLL = 0.02;

// The first byte in [from, to) that is one of the terminators, else -1.
int FindTerminator(const QByteArray& bytes, const QByteArray& terminators, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (terminators.contains(bytes[i]))
            return i;
    }
    return -1;
}

// Bytes are text up to their first NUL byte.
int TextEnd(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul >= 0 ? nul : bytes.size();
}

// The text of the pending input no later byte can change: cut by a NUL
// byte, or the peek is full.
bool TextIsFinal(const QByteArray& peeked)
{
    return peeked.size() >= PEEK_SIZE || TextEnd(peeked) < peeked.size();
}

// Drops the rest of a line cut before, up to its line end, from what is
// pending now (a peer that sends without end must not hold the call); the
// connection ends the cut once a read takes the line end. True when no line
// is being cut any more and input is left.
bool SkipRestOfCutLine(IConnection* connection, qint64 pending)
{
    const QByteArray ends = connection->CutLineEnds();
    if (ends.isEmpty())
        return true;
    for (qint64 left = pending; left > 0 && !connection->CutLineEnds().isEmpty();) {
        const QByteArray peeked = connection->Peek(std::min(PEEK_SIZE, left));
        if (peeked.isEmpty())
            break;
        const int end = FindTerminator(peeked, ends, 0, peeked.size());
        const QByteArray taken = connection->Read(end >= 0 ? end + 1 : peeked.size());
        if (taken.isEmpty())
            break;
        left -= taken.size();
    }
    return connection->CutLineEnds().isEmpty() && connection->BytesAvailable() > 0;
}

} // namespace

bool CLucorAPI::ReadUntil(IConnection* connection, QString& line, const QString& terminators, QByteArray* dropped,
                          double lineWait)
{
    line.clear();
    if (dropped)
        dropped->clear();
    qint64 pending = connection->BytesAvailable();
    if (pending == 0) {
        connection->WaitForReadyRead(0.0);
        pending = connection->BytesAvailable();
        if (pending == 0)
            return false;
    }
    // The rest of a cut line is no line: neither taken nor told as dropped,
    // so that no part of it is ever read as a line of its own.
    if (!SkipRestOfCutLine(connection, pending))
        return false;
    const QByteArray terminatorBytes = TextToBytes(terminators);
    QByteArray peeked;
    double waited = 0.0;
    for (int attempt = 0; attempt < LINE_ATTEMPTS; ++attempt) {
        peeked = connection->Peek(PEEK_SIZE);
        const int end = FindTerminator(peeked, terminatorBytes, 0, peeked.size());
        if (end >= 0) {
            const QByteArray bytes = connection->Read(end + 1);
            // A NUL byte makes the whole line no text; it goes as one.
            if (!bytes.contains('\0')) {
                line = BytesToText(bytes);
                return true;
            }
            if (dropped)
                *dropped = bytes;
            return false;
        }
        if (peeked.size() >= PEEK_SIZE)
            break; // a later byte would not be peeked
        // The caller says how long the rest of an unfinished line is worth.
        const double wait = std::min(LINE_WAIT, lineWait - waited);
        if (wait <= 0.0)
            break;
        connection->WaitForMoreInput(peeked.size(), wait);
        waited += wait;
    }
    // Left in place, a full peek without a line end would stall every later
    // read for good; the line goes whole, its rest with later reads.
    if (peeked.size() >= PEEK_SIZE) {
        const QByteArray bytes = connection->Read(peeked.size());
        connection->CutLine(terminatorBytes);
        if (dropped)
            *dropped = bytes;
    }
    return false;
}

bool CLucorAPI::SendAndWait(int tries, double seconds, IConnection* connection, const QString& command,
                            const QString& expected)
{
    connection->ReadAll();
    const QByteArray bytes = TextToBytes(command);
    // Each try asks for its own answer: those that come after the one
    // found are still owed.
    const QByteArray answer = TextToBytes(expected);
    bool found = false;
    for (int attempt = 0; !found && (attempt == 0 || attempt < tries); ++attempt) {
        QElapsedTimer clock;
        clock.start();
        connection->WriteCommand(bytes, answer);
        QByteArray peeked = connection->Peek(PEEK_SIZE);
        found = BytesToText(peeked).contains(expected);
        while (!found) {
            if (TextIsFinal(peeked)) {
                // No later byte can be seen: the try's time passes idle.
                SleepMilliseconds(MillisecondsOf(RemainingTime(&clock, seconds)));
                break;
            }
            connection->WaitForMoreInput(peeked.size(), REPLY_POLL);
            peeked = connection->Peek(PEEK_SIZE);
            found = BytesToText(peeked).contains(expected);
            if (!connection->IsOpen() || RemainingTime(&clock, seconds) <= 0.0)
                break;
        }
        // Nothing more comes on a connection the device closed.
        if (!connection->IsOpen())
            break;
    }
    return found;
}

} // namespace lucor
