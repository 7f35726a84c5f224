#pragma once

#include "controllers/CLuControllerBase.h"
#include "controllers/DeviceProtocol.h"
#include "controllers/DeviceRecord.h"

#include <QByteArray>
#include <QString>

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

    // Takes one received line into the work record as the running
    // transaction type understands it; device messages are reported.
    ReplyLine HandleReplyLine(const QString& line, int transaction);
    // The read-all rule: the work record names a lighthead that signature 0
    // does not hold (or there is no signature yet), so its pages must be read.
    bool IsNewLightheadInRecord() const;
    // The write commands of the work record, one element per write.
    std::vector<QByteArray> WriteParamsCommands() const;
    std::vector<QByteArray> WriteTriggerActiveCommands() const;
    WireUnits Units() const { return WireUnits{m_timeUnit, m_currentUnit}; }

    const DeviceRecord& GetWorkRecord() const { return m_workRecord; }
    const DeviceRecord& GetExchangeRecord() const { return m_exchangeRecord; }

protected:
    // Step 8 of an import: signature and lighthead objects.
    void ImportLighthead(const CEepromSignature& image);
    void ImportAnalogId(const DeviceRecord& record);

    DeviceRecord m_workRecord;
    DeviceRecord m_exchangeRecord;
};

} // namespace lucor
