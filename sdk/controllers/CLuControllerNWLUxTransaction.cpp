// The transaction engine of the network model: the opening exchange, the
// steps that send a write and read the reply, and the hand-over of what was
// read to the object model. Every exchange lies between "+\r" / "+" and
// "-\r" / "-".
#include "controllers/CLuControllerNWLUxBase.h"

#include "api/CLucorAPI.h"
#include "connections/IConnection.h"
#include "controllers/ExchangeOpening.h"

#include <algorithm>

namespace lucor {

namespace {

constexpr double LINE_POLL = 0.02;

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

bool CloseExchange(IConnection* connection, int attempts)
{
    if (!CLucorAPI::SendAndWait(attempts, HANDSHAKE_TRY_TIME, connection, CLOSE_COMMAND, CLOSE_REPLY))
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
    const Opening opening = OpenExchange(m_connection.get(), clock, budget);
    if (opening == Opening::UNSETTLED && IsReadType(type))
        ReportUnsettledRead(ReadCommand(type));
    if (opening != Opening::OPENED)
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
    if (IsReadType(type)) {
        m_recordBeforeRead = m_workRecord;
        if (type == TRANSACTION_READ_ALL)
            ClearDeviceRecord(m_workRecord);
        m_readCommand = ReadCommand(type);
        m_connection->WriteCommand(m_readCommand, EndLineOf(m_replyScope));
    }
    return true;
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
    const int attempts = HandshakeTries(clock, budget);
    const bool firstStep = m_stepCount == 1;

    switch (m_transaction) {
    case TRANSACTION_WRITE_PARAMS:
        if (firstStep) {
            WriteParams();
            return false;
        }
        break;
    case TRANSACTION_WRITE_TRIGGER_ACTIVE:
        if (firstStep) {
            // The device ends the answer to each with the end line.
            for (const QByteArray& command : WriteTriggerActiveCommands())
                m_connection->WriteCommand(command, EndLineOf(m_replyScope));
            return false;
        }
        break;
    case TRANSACTION_RAW_SEND:
        if (firstStep) {
            m_connection->WriteCommand(m_rawSendData, m_rawEndMarker);
            return false;
        }
        return RawSendStep(attempts);
    default:
        break;
    }
    return ReadReplyLines(clock, budget, attempts);
}

// Only the last command, the store, is answered.
void CLuControllerNWLUxBase::WriteParams()
{
    const std::vector<QByteArray> commands = WriteParamsCommands();
    for (size_t i = 0; i + 1 < commands.size(); ++i)
        m_connection->WriteCommandWithoutReply(commands[i]);
    if (!commands.empty())
        m_connection->WriteCommand(commands.back(), EndLineOf(m_replyScope));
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
        m_connection->WriteCommand(m_readCommand, EndLineOf(m_replyScope));
        return;
    }
    SeeEndLine();
}

void CLuControllerNWLUxBase::SeeEndLine()
{
    m_endLineSeen = true;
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

// One pass: take what has arrived (less the late answers of what was sent
// before, such as the handshake's other tries); once the end marker is in
// the reply, the exchange must be closed with "-" before it counts as
// finished.
bool CLuControllerNWLUxBase::RawSendStep(int attempts)
{
    if (m_connection->BytesAvailable() == 0)
        m_connection->WaitForReadyRead(0.0);
    if (m_connection->BytesAvailable() > 0) {
        const QByteArray bytes = m_connection->ReadReply();
        const int room = std::max(RAW_REPLY_LIMIT, m_rawSendBuffers.replySize) - m_rawReply.size();
        if (room > 0)
            m_rawReply += bytes.left(room);
    }
    if (!m_rawEndMarker.isEmpty() && !m_rawReply.contains(m_rawEndMarker))
        return false;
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
        ReportDamagedRead();
    } else if (m_transaction == TRANSACTION_RAW_SEND) {
        CopyToRawReplyBuffer(m_rawReply);
    }
    return CLuControllerBase::FinishTransaction(clock, budget) && !unconfirmedWrite && !damagedRead;
}

// A damaged read given up (out of time, or aborted) fails as one that
// ended does, and says so alike. What it left owed the line settles.
void CLuControllerNWLUxBase::ResetTransaction()
{
    if (IsReadType(m_transaction) && m_replyDamaged)
        ReportDamagedRead();
    CLuControllerBase::ResetTransaction();
    if (m_recordBeforeRead) {
        m_workRecord = std::move(*m_recordBeforeRead);
        m_recordBeforeRead.reset();
    }
    ForgetReplyState();
}

void CLuControllerNWLUxBase::ForgetReplyState()
{
    m_endLineSeen = false;
    m_closeConfirmed = false;
    m_replyDamaged = false;
    m_damagedTag.clear();
    m_readCommand.clear();
}

} // namespace lucor
