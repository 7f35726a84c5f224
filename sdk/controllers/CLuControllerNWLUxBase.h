#pragma once

#include "controllers/CLuControllerBase.h"
#include "controllers/DeviceProtocol.h"
#include "controllers/DeviceRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace lucor {

// The network controller model: binds the object model to the controller
// text protocol. Reply lines fill the work record, write commands are built
// from it, and the exchange record carries values to and from the model.
class CLuControllerNWLUxBase : public CLuControllerBase
{
public:
    CLuControllerNWLUxBase(CLucorAPI* owner, IConnection* connection);

    std::string GetControllerVendor() override;
    int GetAvailableRunningModes() override;
    // The controller's own limits first, then the lighthead limits.
    void CheckParams() override;
    int GetAvailableTransactionTypes() override;
    void ResetRanges() override;
    bool ApplyConnectionParams(const QElapsedTimer* clock, double budget) override;
    bool StartTransaction(int type, const QElapsedTimer* clock, double budget) override;
    bool TransactionStep(const QElapsedTimer* clock, double budget) override;
    bool FinishTransaction(const QElapsedTimer* clock, double budget) override;
    // Also forgets how far the reading had come; a read leaves the work
    // record as it found it.
    void ResetTransaction() override;
    // Writes "XT#%u\r" and waits for nothing; true once written.
    bool SendTriggerCommand(int triggerIndex, const QElapsedTimer* clock, double budget) override;

    // Logs a device's error or limit report through the owner (source
    // "Controller") and returns its text.
    virtual std::string ReportDeviceMessage(int priority, int code, int number1, int number2);
    // Record to object model, with the status values, the "Analog ID" status
    // information and the lighthead rebuilt from a complete image.
    virtual void ImportParams(const DeviceRecord& record);
    // Object model to record (parameters only).
    virtual void ExportParams(DeviceRecord& record);

    // Takes one received line into the work record as the scope of a
    // reply understands it; device messages are reported.
    ReplyLine HandleReplyLine(const QString& line, ReplyScope scope);
    // The read-all rule: the work record names a lighthead that signature 0
    // does not hold (or there is no signature yet), so its pages must be read.
    bool IsNewLightheadInRecord() const;
    // The write commands of the work record, one element per write.
    std::vector<QByteArray> WriteParamsCommands() const;
    std::vector<QByteArray> WriteTriggerActiveCommands() const;
    WireUnits Units() const { return WireUnits{m_timeUnit, m_currentUnit}; }

    const DeviceRecord& GetWorkRecord() const { return m_workRecord; }
    const DeviceRecord& GetExchangeRecord() const { return m_exchangeRecord; }

    // Bounds of one transaction step, so that a peer that never stops sending
    // cannot hold the worker: a step takes at most MAX_STEP_LINES lines, and
    // more than LINES_WITHOUT_TIME only while its budget lasts; what is left
    // waits for the next step. The whole reply of the largest device fits
    // in LINES_WITHOUT_TIME, so a controller late in a timer pass, which
    // finds the pass's budget used up, still takes it at once.
    static constexpr int MAX_STEP_LINES = 4096;
    static constexpr int LINES_WITHOUT_TIME = 1024;
    // A raw send keeps at most this much of its reply, or the caller's reply
    // buffer size when that is larger.
    static constexpr int RAW_REPLY_LIMIT = 64 * 1024;

protected:
    // Step 8 of an import: signature and lighthead objects.
    void ImportLighthead(const CEepromSignature& image);
    void ImportAnalogId(const DeviceRecord& record);

    DeviceRecord m_workRecord;
    DeviceRecord m_exchangeRecord;

private:
    // The transaction engine's own steps.
    void SeeEndLine();
    void CopyTriggerActiveToRecords();
    bool ReadReplyLines(const QElapsedTimer* clock, double budget, int attempts);
    void TakeReplyLine(const QString& line);
    void TakeDroppedBytes(const QByteArray& bytes);
    void NoteDamagedLine(const QString& tag);
    // Logs why a read failed (source "Controller", error): its reply was
    // damaged (once per read), or the line did not settle in its time.
    void ReportDamagedRead();
    void ReportUnsettledRead(const QByteArray& command);
    void ReportFailedRead(const std::string& text);
    // How far the reading of a reply had come, for a transaction that starts
    // or ends.
    void ForgetReplyState();
    bool RawSendStep(int attempts);
    void WriteParams();

    // The running read has seen its end line; kept across steps so that a
    // step stopped by its bounds does not lose it.
    bool m_endLineSeen = false;
    // The lines the running exchange understands; a read-all that asks for
    // the lighthead data takes that reply's scope.
    ReplyScope m_replyScope = ReplyScope::READ_ALL;
    // The device echoed the closing "-", so it has taken every line sent
    // before it; a write counts as done only then.
    bool m_closeConfirmed = false;
    // The running read received a line it takes but could not read; it
    // fails rather than report what that line would have set.
    bool m_replyDamaged = false;
    // The tag of its first damaged line, and the command whose reply the
    // read was taking.
    QString m_damagedTag;
    QByteArray m_readCommand;
    // The work record as the running read found it; a read that does not
    // finish whole puts it back, so that the next read (which may not clear
    // the record) takes nothing from it.
    std::optional<DeviceRecord> m_recordBeforeRead;
};

} // namespace lucor
