// The transaction engine of the network model: the opening exchange, the
// steps that send a write and read the reply, and the hand-over of what was
// read to the object model. Every exchange lies between "+\r" / "+" and
// "-\r" / "-".
#include "controllers/CLuControllerNWLUxBase.h"

#include "api/CLucorAPI.h"
#include "connections/IConnection.h"
#include "platform/TimeCounts.h"

#include <algorithm>

namespace lucor {

namespace {

constexpr double HANDSHAKE_ATTEMPT_TIME = 0.1;
constexpr double LINE_POLL = 0.02;
// Settling the line after an exchange given up: the input counts as quiet
// after this long without a byte, and settling ends after this long at
// most, so that a device that never stops cannot hold every later exchange.
constexpr qint64 SETTLE_QUIET_MS = 500;
constexpr qint64 SETTLE_MOST_MS = 2000;

bool IsReadType(int type)
{
    return type == TRANSACTION_READ_ALL || type == TRANSACTION_READ_PARAMS || type == TRANSACTION_READ_STATUS ||
           type == TRANSACTION_READ_LIGHTHEAD || type == TRANSACTION_READ_TRIGGER_ACTIVE;
}

bool IsWriteType(int type)
{
    return type == TRANSACTION_WRITE_PARAMS || type == TRANSACTION_WRITE_TRIGGER_ACTIVE;
}

// The types the engine exchanges with the device; any other (a combination
// of bits, an unused bit) sends nothing and is finished at once.
bool IsExchangedType(int type)
{
    return IsReadType(type) || IsWriteType(type) || type == TRANSACTION_RAW_SEND;
}

// Handshake attempts of 0.1 s that the remaining time allows.
int Attempts(const QElapsedTimer* clock, double budget)
{
    return TriesIn(CLucorAPI::RemainingTime(clock, budget), HANDSHAKE_ATTEMPT_TIME);
}

bool CloseExchange(IConnection* connection, int attempts)
{
    if (!CLucorAPI::SendAndWait(attempts, HANDSHAKE_ATTEMPT_TIME, connection, CLOSE_COMMAND, CLOSE_REPLY))
        return false;
    connection->ReadAll();
    return true;
}

} // namespace

bool CLuControllerNWLUxBase::StartTransaction(int type, const QElapsedTimer* clock, double budget)
{
    CLuControllerBase::StartTransaction(type, clock, budget);
    ForgetReplyState();
    m_replyScope = ScopeOfTransaction(type);
    if (!IsExchangedType(type))
        return true;
    if (!SettleLine(clock, budget) || !OpeningHandshake(clock, budget))
        return false;

    switch (type) {
    case TRANSACTION_WRITE_PARAMS:
        CheckParams();
        ExportParams(m_exchangeRecord);
        m_workRecord = m_exchangeRecord;
        break;
    case TRANSACTION_RAW_SEND:
        m_rawSendData = RawSendBytes();
        m_rawEndMarker = RawEndMarkerBytes();
        m_rawReply.clear();
        break;
    case TRANSACTION_WRITE_TRIGGER_ACTIVE:
        CheckParams();
        CopyTriggerActiveToRecords();
        break;
    default:
        break;
    }
    // The handshake's answer was only peeked at.
    m_connection->ReadAll();
    if (IsReadType(type)) {
        m_recordBeforeRead = m_workRecord;
        if (type == TRANSACTION_READ_ALL)
            ClearDeviceRecord(m_workRecord);
        m_readCommand = ReadCommand(type);
        AwaitReply(EndLineOf(m_replyScope));
        m_connection->Write(m_readCommand);
    }
    return true;
}

void CLuControllerNWLUxBase::AwaitReply(const QByteArray& end)
{
    m_replyAwaited = true;
    m_awaitedEnd = end;
}

// After an exchange given up, the device may still be answering it, and its
// late lines would be taken for the next exchange's (its "+" for the
// handshake, its end line for the end of the next read). They are dropped
// up to the given-up reply's end, or until the line has been quiet a
// moment; false when the budget ran out first.
bool CLuControllerNWLUxBase::SettleLine(const QElapsedTimer* clock, double budget)
{
    if (!m_lineUnsettled)
        return true;
    QElapsedTimer settling;
    settling.start();
    QElapsedTimer quiet;
    quiet.start();
    QByteArray tail;
    while (m_connection->IsOpen() && settling.elapsed() < SETTLE_MOST_MS) {
        if (CLucorAPI::RemainingTime(clock, budget) <= 0.0)
            return false;
        if (m_connection->BytesAvailable() == 0)
            m_connection->WaitForReadyRead(LINE_POLL);
        const QByteArray bytes = m_connection->ReadAll();
        if (bytes.isEmpty()) {
            if (quiet.elapsed() >= SETTLE_QUIET_MS)
                break;
            continue;
        }
        quiet.restart();
        tail += bytes;
        if (!m_unsettledEnd.isEmpty() && tail.contains(m_unsettledEnd))
            break;
        // Enough to find an end that two reads split.
        tail = tail.right(m_unsettledEnd.size());
    }
    m_lineUnsettled = false;
    m_unsettledEnd.clear();
    return true;
}

bool CLuControllerNWLUxBase::OpeningHandshake(const QElapsedTimer* clock, double budget)
{
    return m_connection && CLucorAPI::SendAndWait(Attempts(clock, budget), HANDSHAKE_ATTEMPT_TIME, m_connection.get(),
                                                  OPEN_COMMAND, OPEN_REPLY);
}

void CLuControllerNWLUxBase::CopyTriggerActiveToRecords()
{
    for (size_t i = 0; i < m_triggerInputs.size(); ++i) {
        const int active = m_triggerInputs[i].active == 1 ? 1 : 0;
        if (i < m_workRecord.triggerEntries.size())
            m_workRecord.triggerEntries[i].active = active;
        if (i < m_exchangeRecord.triggerEntries.size())
            m_exchangeRecord.triggerEntries[i].active = active;
    }
}

bool CLuControllerNWLUxBase::TransactionStep(const QElapsedTimer* clock, double budget)
{
    CLuControllerBase::TransactionStep(clock, budget);
    if (!m_connection || !IsExchangedType(m_transaction))
        return true;
    const int attempts = Attempts(clock, budget);
    const bool firstStep = m_stepCount == 1;

    switch (m_transaction) {
    case TRANSACTION_WRITE_PARAMS:
        if (firstStep) {
            AwaitReply(EndLineOf(m_replyScope));
            WriteAll(WriteParamsCommands());
            return false;
        }
        break;
    case TRANSACTION_WRITE_TRIGGER_ACTIVE:
        if (firstStep) {
            AwaitReply(EndLineOf(m_replyScope));
            WriteAll(WriteTriggerActiveCommands());
            return false;
        }
        break;
    case TRANSACTION_RAW_SEND:
        if (firstStep) {
            AwaitReply(m_rawEndMarker);
            m_connection->Write(m_rawSendData);
            return false;
        }
        return RawSendStep(attempts);
    default:
        break;
    }
    return ReadReplyLines(clock, budget, attempts);
}

void CLuControllerNWLUxBase::WriteAll(const std::vector<QByteArray>& commands)
{
    for (const QByteArray& command : commands)
        m_connection->Write(command);
}

// Takes the pending lines, and once the end line has come and nothing is
// left, closes the exchange (the step ends whether or not it is answered).
bool CLuControllerNWLUxBase::ReadReplyLines(const QElapsedTimer* clock, double budget, int attempts)
{
    QString line;
    QByteArray dropped;
    for (int taken = 0;;) {
        if (taken >= MAX_STEP_LINES || (taken >= LINES_WITHOUT_TIME && CLucorAPI::RemainingTime(clock, budget) <= 0.0))
            return false;
        if (CLucorAPI::ReadUntil(m_connection.get(), line, LINE_TERMINATOR, &dropped)) {
            ++taken;
            TakeReplyLine(line);
            continue;
        }
        if (!dropped.isEmpty()) {
            ++taken;
            TakeDroppedBytes(dropped);
            continue;
        }
        if (m_endLineSeen) {
            m_closeConfirmed = CloseExchange(m_connection.get(), attempts);
            return true;
        }
        // Nothing more comes on a connection the device closed; the owner
        // sees it closed and gives the transaction up.
        if (!m_connection->IsOpen() || CLucorAPI::RemainingTime(clock, budget) <= 0.0)
            return false;
        CLucorAPI::Sleep(LINE_POLL);
    }
}

void CLuControllerNWLUxBase::TakeReplyLine(const QString& line)
{
    const ReplyLine reply = HandleReplyLine(line, m_replyScope);
    if (reply.kind == ReplyLine::DAMAGED)
        NoteDamagedLine(ReplyTag(line));
    if (reply.kind != ReplyLine::END_LINE)
        return;
    // A read-all that finds a lighthead it does not hold reads its pages
    // first, and then ends at their end line only.
    if (reply.section == 'A' && IsNewLightheadInRecord()) {
        m_replyScope = ReplyScope::READ_LIGHTHEAD;
        m_readCommand = READ_LIGHTHEAD_COMMAND;
        AwaitReply(EndLineOf(m_replyScope));
        m_connection->Write(m_readCommand);
        return;
    }
    SeeEndLine();
}

void CLuControllerNWLUxBase::SeeEndLine()
{
    m_endLineSeen = true;
    m_replyAwaited = false;
}

// A damaged end line still ends the read, which fails; waiting on would
// only run into the time-out.
void CLuControllerNWLUxBase::TakeDroppedBytes(const QByteArray& bytes)
{
    const ReplyLine reply = JudgeDroppedBytes(bytes, m_replyScope);
    if (reply.kind != ReplyLine::DAMAGED)
        return;
    NoteDamagedLine(ReplyTag(TextWithoutNul(bytes)));
    if (reply.section != 0)
        SeeEndLine();
}

void CLuControllerNWLUxBase::NoteDamagedLine(const QString& tag)
{
    if (m_replyDamaged)
        return;
    m_replyDamaged = true;
    m_damagedTag = tag;
}

// One pass: take what has arrived; once the end marker is in the reply, the
// exchange must be closed with "-" before it counts as finished.
bool CLuControllerNWLUxBase::RawSendStep(int attempts)
{
    if (m_connection->BytesAvailable() == 0)
        m_connection->WaitForReadyRead(0.0);
    if (m_connection->BytesAvailable() > 0) {
        const QByteArray bytes = m_connection->ReadAll();
        const int room = std::max(RAW_REPLY_LIMIT, m_rawSendBuffers.replySize) - m_rawReply.size();
        if (room > 0)
            m_rawReply += bytes.left(room);
    }
    if (!m_rawEndMarker.isEmpty() && !m_rawReply.contains(m_rawEndMarker))
        return false;
    m_replyAwaited = false;
    return CloseExchange(m_connection.get(), attempts);
}

// A write whose closing "-" never came back is not confirmed: its end line
// may have come before the device took the later commands, and a broken
// connection loses them. A damaged read imports nothing; the reset below
// puts its record back.
bool CLuControllerNWLUxBase::FinishTransaction(const QElapsedTimer* clock, double budget)
{
    const bool unconfirmedWrite = IsWriteType(m_transaction) && !m_closeConfirmed;
    const bool damagedRead = IsReadType(m_transaction) && m_replyDamaged;
    if (IsReadType(m_transaction) && !damagedRead) {
        m_recordBeforeRead.reset();
        m_exchangeRecord = m_workRecord;
        ImportParams(m_exchangeRecord);
    } else if (damagedRead) {
        ReportDamagedReply(m_readCommand, m_damagedTag);
    } else if (m_transaction == TRANSACTION_RAW_SEND) {
        CopyToRawReplyBuffer(m_rawReply);
    }
    return CLuControllerBase::FinishTransaction(clock, budget) && !unconfirmedWrite && !damagedRead;
}

void CLuControllerNWLUxBase::ResetTransaction()
{
    CLuControllerBase::ResetTransaction();
    if (m_replyAwaited) {
        m_lineUnsettled = true;
        m_unsettledEnd = m_awaitedEnd;
    }
    if (m_recordBeforeRead) {
        m_workRecord = std::move(*m_recordBeforeRead);
        m_recordBeforeRead.reset();
    }
    ForgetReplyState();
}

void CLuControllerNWLUxBase::ForgetReplyState()
{
    m_endLineSeen = false;
    m_replyAwaited = false;
    m_awaitedEnd.clear();
    m_closeConfirmed = false;
    m_replyDamaged = false;
    m_damagedTag.clear();
    m_readCommand.clear();
}

} // namespace lucor
