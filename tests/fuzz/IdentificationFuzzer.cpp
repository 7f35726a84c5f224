// Identification of any bytes: as a network reply datagram, or as the lines
// a serial port sends after "RV\r"; then the controller that the search
// would describe with what they reported.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ControllerSamples.h"

#include "api/IdentificationLines.h"

using namespace lucor;
using namespace lucor::fuzz;

namespace {

std::string Latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// The values a search sets from an identification, in its order.
void Describe(CLuControllerNWLUX& controller, const IdentificationRecord& id)
{
    CLucorAPI& api = test::IdleApi();
    controller.SetUserDefinedGroup(id.hasGroup ? Latin1(id.group) : "0");
    controller.SetControllerModel(Latin1(id.model));
    if (!controller.SetChannelCounts(id.currentOutputs, id.voltageOutputs, id.triggerInputs) ||
        !controller.SetControllerLimits(id.maxContinuousCurrent, id.maxPulseCurrent, id.minOutputVoltage,
                                        id.maxOutputVoltage))
        return;
    controller.SetUniqueAddress(api.MACAddressToString(id.macValue));
    controller.SetSerialNumber(Latin1(id.mac));
    LUCOR_FUZZ_CHECK(api.IPAddressToString(id.address).size() <= 15 && api.IPAddressToString(id.mask).size() <= 15);
    controller.SetVersions(Latin1(id.firmwareVersion), Latin1(id.hardwareVersion));
    controller.SetUserDefinedName(Latin1(id.name));
    if (!id.idCheckMode.isEmpty())
        controller.AddStatusInfo("ID Check Mode", Latin1(id.idCheckMode));
    controller.ResetRanges();
    CheckControllerModel(controller);
    LUCOR_FUZZ_CHECK(controller.GetUniqueAddress().size() == 17);
}

} // namespace

LUCOR_FUZZ_TARGET(Identification)
{
    if (size < 1)
        return;
    const QByteArray input = Bytes(data + 1, size - 1);
    IdentificationRecord id;
    if (data[0] & 1) {
        if (!ReadIdentificationReply(input, id))
            return;
    } else {
        CChunkConnection connection(SplitIntoChunks(input));
        for (const QString& line : ReadLines(connection, "\r\n")) {
            if (TakeIdentificationLine(line.trimmed(), id) == IdentificationTag::END)
                break;
        }
    }
    auto controller = std::make_unique<CLuControllerNWLUX>(&test::IdleApi(), nullptr);
    Describe(*controller, id);
}
