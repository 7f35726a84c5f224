// Reply lines of any bytes, as a transaction of any type takes them into the
// work record, then the import into the object model and the next write
// built from it.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ControllerSamples.h"

#include "api/LucorDefs.h"
#include "controllers/DeviceProtocol.h"

using namespace lucor;
using namespace lucor::fuzz;

namespace {

constexpr int kTypes[] = {TRANSACTION_READ_ALL,
                          TRANSACTION_READ_PARAMS,
                          TRANSACTION_READ_STATUS,
                          TRANSACTION_READ_LIGHTHEAD,
                          TRANSACTION_READ_TRIGGER_ACTIVE,
                          TRANSACTION_WRITE_PARAMS,
                          TRANSACTION_WRITE_TRIGGER_ACTIVE};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

bool IsRecordSized(const DeviceRecord& record, size_t inputs, size_t channels, size_t supplies)
{
    return record.triggerEntries.size() == inputs && record.currentEntries.size() == channels &&
           record.voltageEntries.size() == supplies;
}

// A command the device takes: printable text, each line ended by "\r".
void CheckCommand(const QByteArray& command)
{
    LUCOR_FUZZ_CHECK(command.endsWith('\r'));
    for (const char c : command)
        LUCOR_FUZZ_CHECK(c == '\r' || (c >= ' ' && c <= '~'));
}

} // namespace

LUCOR_FUZZ_TARGET(ReplyLines)
{
    if (size < 2)
        return;
    const int type = kTypes[data[0] % kTypeCount];
    const QByteArray input = Bytes(data + 1, size - 1);

    auto controller = test::MakeNetworkController();
    controller->SetVersions("1.3", "2.0");
    CChunkConnection connection(SplitIntoChunks(input));
    for (const QString& line : ReadLines(connection, LINE_TERMINATOR)) {
        LUCOR_FUZZ_CHECK(line.endsWith('\r'));
        controller->HandleReplyLine(line, ScopeOfTransaction(type));
    }
    LUCOR_FUZZ_CHECK(IsRecordSized(controller->GetWorkRecord(), 4, 4, 1));

    // As a finished read hands the record over, twice: the second import
    // meets the objects that the first one built.
    for (int pass = 0; pass < 2; ++pass) {
        const DeviceRecord record = controller->GetWorkRecord();
        controller->ImportParams(record);
        CheckControllerModel(*controller);
        for (int i = 0; i < 4; ++i) {
            const int trigger = controller->GetTriggerIndex(i);
            LUCOR_FUZZ_CHECK(trigger == -1 || (trigger >= 0 && trigger < 4));
        }
    }

    controller->CheckParams();
    CheckControllerModel(*controller);
    DeviceRecord exported = controller->GetExchangeRecord();
    controller->ExportParams(exported);
    LUCOR_FUZZ_CHECK(IsRecordSized(exported, 4, 4, 1));
    for (const QByteArray& command : WriteParamsCommands(exported, 4, 1, 4, controller->Units()))
        CheckCommand(command);
    for (const QByteArray& command : WriteTriggerActiveCommands(exported, 4))
        CheckCommand(command);
}
