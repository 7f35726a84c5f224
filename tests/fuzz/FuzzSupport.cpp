/*
 * Shared fuzz helpers. CChunkConnection feeds a stream to the engine's readers without any real
 * waiting: its inner device keeps a pending buffer that starts with the first chunk and is topped
 * up by WaitForReadyRead, while everything handed over is also kept in m_delivered.
 * SplitIntoChunks turns fuzz input into those chunks, and ReadLines drains lines through
 * CLucorAPI::ReadUntil. CheckControllerModel walks timing, outputs, the lighthead and the status
 * names, aborting through LUCOR_FUZZ_CHECK at the first broken invariant.
 */
#include "FuzzSupport.h"

#include "FuzzTarget.h"

#include "api/CLucorAPI.h"
#include "api/LucorDefs.h"
#include "controllers/ILuController.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/ILuLighthead.h"
#include "model/ILuLightheadCircuit.h"
#include "model/IRangeValue.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace lucor::fuzz {

namespace {

// Requires a non-null range with finite bounds and value, ordered as min <= value <= max.
void CheckRange(IRangeValue* range)
{
    LUCOR_FUZZ_CHECK(range != nullptr);
    const double min = range->GetMin();
    const double max = range->GetMax();
    const double value = range->GetValue();
    LUCOR_FUZZ_CHECK(std::isfinite(min) && std::isfinite(max) && std::isfinite(value));
    LUCOR_FUZZ_CHECK(min <= max);
    LUCOR_FUZZ_CHECK(min <= value && value <= max);
}

void CheckCircuit(ILuLightheadCircuit* circuit)
{
    LUCOR_FUZZ_CHECK(circuit != nullptr);
    CheckRange(circuit->GetPulseCurrentRange());
    CheckRange(circuit->GetDCCurrentRange());
    CheckRange(circuit->GetVoltageRange());
    CheckRange(circuit->GetOnTimeRange());
    CheckRange(circuit->GetOffTimeRange());
    // The joined channels are only checked for being non-negative, not against the controller's
    // channel count.
    for (const int channel : circuit->GetJoinedChannels())
        LUCOR_FUZZ_CHECK(channel >= 0);
}

} // namespace

// The output buffer is opened and linked before the device, so the very first write is kept. The
// first chunk is pending at once and already counts as delivered.
CChunkConnection::CChunkConnection(const QList<QByteArray>& chunks) : CConnectionBase(&m_device), m_chunks(chunks)
{
    m_output.open(QIODevice::WriteOnly);
    m_device.m_written = &m_output.buffer();
    m_device.open(QIODevice::ReadWrite);
    if (!m_chunks.isEmpty()) {
        m_device.m_pending = m_chunks.takeFirst();
        m_delivered = m_device.m_pending;
    }
}

// The timeout is ignored. Returning false once the chunks run out lets reading loops stop
// immediately instead of waiting.
bool CChunkConnection::WaitForReadyRead(double)
{
    if (m_chunks.isEmpty())
        return false;
    const QByteArray next = m_chunks.takeFirst();
    m_device.m_pending += next;
    m_delivered += next;
    return true;
}

// Hands out pending bytes from the front and returns 0 when nothing is pending.
qint64 CChunkConnection::CDevice::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_pending.size());
    if (n > 0)
        std::memcpy(data, m_pending.constData(), static_cast<size_t>(n));
    m_pending.remove(0, static_cast<int>(n));
    return n;
}

// Every write reports its full size as written.
qint64 CChunkConnection::CDevice::writeData(const char* data, qint64 size)
{
    m_written->append(data, static_cast<int>(size));
    return size;
}

QList<QByteArray> SplitIntoChunks(const QByteArray& input)
{
    if (input.isEmpty())
        return {};
    // The separator is 1 to 3, chosen by the first byte. For example, a first byte of 4 gives
    // separator 2, so "\x04ab\x02cd" splits into "ab" and "cd"; adjacent separators produce empty
    // chunks.
    const char separator = static_cast<char>(1 + static_cast<unsigned char>(input[0]) % 3);
    return input.mid(1).split(separator);
}

QList<QString> ReadLines(CChunkConnection& connection, const QString& terminators)
{
    QList<QString> lines;
    QString line;
    for (;;) {
        // These snapshots reveal whether a failed read still made progress.
        const int delivered = connection.Delivered().size();
        const qint64 before = connection.BytesAvailable();
        if (CLucorAPI::ReadUntil(&connection, line, terminators)) {
            lines.append(line);
            continue;
        }
        // A false read may have dropped what can never become a line, or
        // taken in a chunk; the engine's next poll would try again, as it
        // does once more input arrives.
        const bool moved = connection.BytesAvailable() != before || connection.Delivered().size() != delivered;
        // The loop stops only when a failed read consumed nothing, took in no chunk, and no chunk
        // is left to deliver.
        if (!moved && !connection.WaitForReadyRead(0.0))
            break;
    }
    return lines;
}

void CheckControllerModel(ILuController& controller)
{
    // The timing and output objects are dereferenced without a check, so the controller must
    // provide both.
    ILuTiming& timing = *controller.GetTiming();
    ILuPhysOutput& output = *controller.GetPhysOutput();
    const int inputs = timing.GetTriggerInputCount();
    const int channels = output.GetCurrentOutputsCount();

    const int mode = controller.GetRunningMode();
    // The mode must be off or a subset of the available mode bits. If the available bits are
    // 0b0110, modes 2, 4 and 6 pass but 1 fails.
    LUCOR_FUZZ_CHECK(mode == RUNNING_MODE_OFF || (mode & controller.GetAvailableRunningModes()) == mode);
    LUCOR_FUZZ_CHECK(std::isfinite(controller.GetTemperature()) && std::isfinite(controller.GetInputVoltage()) &&
                     std::isfinite(controller.GetMaxInputPower()));
    const int edge = timing.GetTriggerEdge();
    LUCOR_FUZZ_CHECK(edge == 1 || edge == 2);

    for (int i = 0; i < inputs; ++i) {
        CheckRange(timing.GetTriggerDelayTime(i));
        CheckRange(timing.GetTriggerOnTime(i));
        CheckRange(timing.GetTriggerOffTime(i));
        const int triggerMode = timing.GetTriggerMode(i);
        LUCOR_FUZZ_CHECK(triggerMode == 0 || triggerMode == 1);
        const int active = timing.GetTriggerActive(i);
        LUCOR_FUZZ_CHECK(active == 0 || active == 1);
    }
    for (int i = 0; i < channels; ++i) {
        CheckRange(output.GetCurrentOutputParams(i));
        LUCOR_FUZZ_CHECK(std::isfinite(output.GetLoadCurrentMeasure(i)) &&
                         std::isfinite(output.GetLoadVoltageMeasure(i)));
    }
    for (int i = 0; i < output.GetVoltageOutputsCount(); ++i) {
        CheckRange(output.GetVoltageOutputParams(i));
        LUCOR_FUZZ_CHECK(std::isfinite(output.GetVoltageOutputOptimal(i)) &&
                         std::isfinite(output.GetVoltageOutputMeasure(i)));
    }

    // A lighthead requires its signature to be present as well. Each circuit of the single
    // lighthead is checked range by range.
    LUCOR_FUZZ_CHECK(controller.GetLightheadCount() <= 1 && controller.GetSignatureCount() <= 1);
    if (controller.GetLightheadCount() == 1) {
        LUCOR_FUZZ_CHECK(controller.GetSignatureCount() == 1);
        ILuLighthead* lighthead = controller.GetLighthead(0);
        for (int k = 0; k < lighthead->GetCircuitCount(); ++k)
            CheckCircuit(lighthead->GetCircuit(k));
    }

    // insert returns false as its second value for a name already seen, so any repeated status
    // name aborts.
    std::set<std::string> names;
    for (int i = 0; i < controller.GetStatusInfoCount(); ++i)
        LUCOR_FUZZ_CHECK(names.insert(controller.GetStatusInfoName(i)).second);
}

} // namespace lucor::fuzz
